/*
 * Keeps the message threads between a customer and staff, and builds the JSON for them. Messages
 * from both sides go through add_message inside a write transaction, and a conversation is opened
 * by create or by a staff reply that finds none. Store rows become JSON through messages_json and
 * conversation_json, so pages and post answers share one shape. Unread flags come from looking for
 * messages of the other side after the last id this side has seen.
 */
#include "service/conversation_service.h"

#include "core/base64.h"
#include "core/clock.h"
#include "core/cursor.h"
#include "core/ids.h"
#include "core/texts.h"
#include "core/validate.h"
#include "service/notification_service.h"
#include "service/page_json.h"

namespace talvero::service {

// Optional fields are left out rather than sent as null: card, clientMessageId and attachments
// appear just where there is something to show.
Json ConversationService::message_json(const store::MessageRow& row,
                                       const std::vector<store::FileRow>& files) {
  Json m{{"id", row.public_id},
         {"authorType", row.author_type},
         {"authorName", row.author_name},
         {"text", row.text},
         {"createdAt", iso_time(row.created_at)}};
  if (row.card) m["card"] = Json::parse(*row.card);
  if (row.client_message_id) m["clientMessageId"] = *row.client_message_id;
  Json attachments = Json::array();
  // files covers all the rows being rendered, so each message picks its own by internal id.
  for (auto& f : files)
    if (f.message_id == row.id)
      attachments.push_back(
          {{"id", f.public_id}, {"name", f.name}, {"mime", f.mime}, {"bytes", f.bytes}});
  if (!attachments.empty()) m["attachments"] = std::move(attachments);
  return m;
}

Json ConversationService::messages_json(int64_t conversation_id,
                                        const std::vector<store::MessageRow>& rows) {
  std::vector<int64_t> ids;
  for (auto& r : rows) ids.push_back(r.id);
  auto files = conversations_.files_of(conversation_id, ids);
  Json out = Json::array();
  for (auto& r : rows) out.push_back(message_json(r, files));
  return out;
}

Json ConversationService::conversation_json(const store::ConversationRow& row) {
  return Json{
      {"id", row.public_id},
      {"title", row.title},
      {"status", row.status},
      {"createdAt", iso_time(row.created_at)},
      {"unreadForCustomer", conversations_.any_from_after(row.id, "staff", row.customer_seen_id)},
      {"unreadForStaff", conversations_.any_from_after(row.id, "customer", row.staff_seen_id)}};
}

Json ConversationService::list(int64_t customer_id, const std::string& status,
                               const store::PageQuery& query) {
  return db_.read([&] {
    auto page = conversations_.page(customer_id, status, query);
    Json items = Json::array();
    for (auto& row : page.items) {
      Json item = conversation_json(row);
      // updatedAt is the time of the last message; without such a message the field is absent.
      if (auto last = conversations_.message(row.last_message_id))
        item["updatedAt"] = iso_time(last->created_at);
      items.push_back(std::move(item));
    }
    return Json{{"items", std::move(items)}, {"page", page_json(page, query.limit)}};
  });
}

int64_t ConversationService::open(const store::Customer& customer, const std::string& title,
                                  int64_t at) {
  int64_t id = conversations_.create(customer.id, new_id("conv"), title, at);
  // The conversation starts with a system message, so a newly opened one is not empty.
  add_message(id, "system", std::string(text::kSystemAuthor),
              MessageInput{std::string(text::kConversationCreated), "", std::nullopt}, std::nullopt,
              at);
  return id;
}

int64_t ConversationService::add_message(int64_t conversation_id, const std::string& author_type,
                                         const std::string& author_name, const MessageInput& input,
                                         const std::optional<Attachment>& file, int64_t at) {
  // The id is 0 because insert_message hands out the real one. An empty client id becomes nullopt,
  // so system and staff messages carry none.
  store::MessageRow row{
      0,
      new_id("msg"),
      author_type,
      author_name,
      input.text,
      input.card ? std::optional(input.card->dump()) : std::nullopt,
      input.client_message_id.empty() ? std::nullopt : std::optional(input.client_message_id),
      at};
  int64_t id = conversations_.insert_message(conversation_id, row);
  // The file row refers to the message, so the message has to be inserted first.
  if (file)
    conversations_.add_file(id,
                            store::FileRow{id, new_id("file"), file->name, file->mime,
                                           static_cast<int64_t>(file->bytes.size())},
                            file->bytes);
  return id;
}

Result<Json> ConversationService::create(const store::Customer& customer,
                                         const std::string& title) {
  std::string trimmed = trim(title);
  // Tested and stored in trimmed form, so outer spaces do not count towards the 60.
  if (trimmed.empty() || utf8_length(trimmed) > 60 || has_control_chars(trimmed))
    return fail(400, text::kBadConversationTitle);
  return db_.write([&]() -> Result<Json> {
    int64_t id = open(customer, trimmed, now_ms());
    // open returns the internal id alone; the conversation just opened is expected to be the
    // customer's latest.
    auto row = conversations_.latest_of(customer.id);
    Json out = conversation_json(*row);
    out["messages"] = messages_json(id, conversations_.before(id, std::nullopt, 50));
    return out;
  });
}

Result<Json> ConversationService::messages(int64_t customer_id, const std::string& id,
                                           const MessageCursor& cursor) {
  return db_.read([&]() -> Result<Json> {
    auto conv = conversations_.find(customer_id, id);
    if (!conv) return fail(404, text::kConversationNotFound);
    // after wins when both cursors are given; with neither, before gets nullopt and sets no
    // boundary.
    auto rows = cursor.after ? conversations_.after(conv->id, *cursor.after, cursor.limit)
                             : conversations_.before(conv->id, cursor.before, cursor.limit);
    Json before = nullptr, after = nullptr;
    bool more_after = false;
    if (!rows.empty()) {
      // Rows run from oldest to newest. For a page with ids 11 and 12 where 10 and 13 exist,
      // beforeCursor encodes 11, afterCursor encodes 12 and hasMoreAfter is true; without 10,
      // beforeCursor stays null.
      if (conversations_.any_before(conv->id, rows.front().id))
        before = encode_cursor(rows.front().id);
      // Set even when nothing newer exists, so the client can ask again from the last message it
      // has.
      after = encode_cursor(rows.back().id);
      more_after = conversations_.any_after(conv->id, rows.back().id);
    } else if (cursor.after) {
      after = encode_cursor(*cursor.after);  // nothing new yet: stay where the reader is
    }
    Json item = conversation_json(*conv);
    item["messages"] = messages_json(conv->id, rows);
    return Json{{"item", std::move(item)},
                {"page",
                 {{"limit", cursor.limit},
                  {"total", conversations_.message_count(conv->id)},
                  {"beforeCursor", before},
                  {"afterCursor", after},
                  {"hasMoreAfter", more_after}}}};
  });
}

Result<Posted> ConversationService::post(const store::Customer& customer, const std::string& id,
                                         const MessageInput& input,
                                         std::optional<Attachment> file) {
  // Required, because a retry is recognised by this id. The limit of 64 counts bytes, while the
  // text limit below goes through utf8_length.
  if (input.client_message_id.empty() || input.client_message_id.size() > 64 ||
      has_control_chars(input.client_message_id))
    return fail(400, text::kBadClientMessageId);
  if (utf8_length(input.text) > 4000) return fail(400, text::kMessageTooLong);
  // A file alone is enough; blank text without one is refused.
  if (!file && trim(input.text).empty()) return fail(400, text::kMessageEmpty);
  return db_.write([&]() -> Result<Posted> {
    auto conv = conversations_.find(customer.id, id);
    if (!conv) return fail(404, text::kConversationNotFound);
    // A retry of a message already stored answers that message and stores nothing.
    bool created = false;
    // If "m1" arrives twice, the first call stores it and answers created true; the second finds
    // it and answers created false, ignoring its own text and file. Lookup and insert share one
    // write transaction, so that a retry arriving at the same moment does not store a second copy.
    auto existing = conversations_.by_client_id(conv->id, input.client_message_id);
    if (!existing) {
      std::string author =
          customer.display_name.empty() ? std::string(text::kActorCustomer) : customer.display_name;
      int64_t message = add_message(conv->id, "customer", author, input, file, now_ms());
      existing = conversations_.message(message);
      created = true;
    }
    // Read again because conv dates from before the insert.
    auto row = conversations_.find(customer.id, id);
    Json messages = messages_json(conv->id, {*existing});
    Json out = conversation_json(*row);
    out["messages"] = messages;
    return Posted{std::move(out), messages[0], created};
  });
}

Result<Json> ConversationService::seen(int64_t customer_id, const std::string& id) {
  return db_.write([&]() -> Result<Json> {
    auto conv = conversations_.find(customer_id, id);
    if (!conv) return fail(404, text::kConversationNotFound);
    // Marked before the count, so that the number returned already reflects it.
    conversations_.mark_seen_by_customer(conv->id);
    return Json{{"id", conv->public_id},
                {"unread", conversations_.unread_for_customer(customer_id)}};
  });
}

int64_t ConversationService::unread(int64_t customer_id) {
  return conversations_.unread_for_customer(customer_id);
}

Result<Json> ConversationService::file(int64_t customer_id, const std::string& file_id) {
  // Looked up by customer and file id together, so a file of another customer answers 404 like a
  // missing one.
  auto content = conversations_.file_of_customer(customer_id, file_id);
  if (!content) return fail(404, text::kFileNotFound);
  return Json{{"id", file_id},
              {"name", content->name},
              {"mime", content->mime},
              {"bytes", content->data.size()},
              {"dataBase64", base64_encode(content->data)}};
}

Result<Posted> ConversationService::staff_reply(const store::Customer& customer,
                                                const std::string& text,
                                                std::optional<Attachment> file, int64_t at) {
  if (trim(text).empty() && !file) return fail(400, text::kMessageEmpty);
  return db_.write([&]() -> Result<Posted> {
    auto conv = conversations_.latest_of(customer.id);
    // A customer without a conversation gets one here, in the same transaction as the reply; it
    // then holds the system message followed by the reply.
    int64_t conv_id =
        conv ? conv->id : open(customer, std::string(text::kDefaultConversationTitle), at);
    int64_t message = add_message(conv_id, "staff", std::string(text::kDefaultStaffName),
                                  MessageInput{text, "", std::nullopt}, file, at);
    // Replying counts as having read the conversation up to this point.
    conversations_.mark_seen_by_staff(conv_id);
    notify(notes_, customer.id, text::kReplyTitle, text::kReplyBody, std::nullopt, at);
    auto row = conversations_.latest_of(customer.id);
    Json messages = messages_json(conv_id, {*conversations_.message(message)});
    Json out = conversation_json(*row);
    out["messages"] = messages;
    // A staff reply has no client id to match against, so it is a new message each time.
    return Posted{std::move(out), messages[0], true};
  });
}

}  // namespace talvero::service
