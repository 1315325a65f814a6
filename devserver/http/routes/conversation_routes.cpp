/*
 * Serves a customer's conversations: listing, creating, reading and posting messages, attaching
 * files and marking as seen. Each handler first requires a signed-in customer and hands that
 * customer, or its id, to the service together with any id from the path. Bodies are checked field
 * by field before the service is called, and the first failure becomes the answer. Text messages
 * and attachments share message_input and the service's post call, and differ in whether text is
 * required and what is returned.
 */
#include "core/cursor.h"
#include "core/fields.h"
#include "core/texts.h"
#include "core/validate.h"
#include "http/paging_params.h"
#include "http/reply.h"
#include "http/routes/routes.h"
#include "service/conversation_service.h"

namespace talvero::http {
namespace {

// Base64 of a 12 MB PDF plus the JSON around it.
constexpr size_t kAttachmentBody = 17u << 20;

// list_params is used for the limit alone, but its other checks still apply: a malformed "cursor"
// or an overlong "q" gives 400 here too.
Result<service::MessageCursor> message_cursor(const Request& q) {
  auto params = list_params(q);
  if (!params) return params.failure();
  service::MessageCursor out{params->page.limit, std::nullopt, std::nullopt};
  // Each key is paired with the address of its field in out, so one loop body fills both. An empty
  // value counts as absent.
  for (auto [key, target] : {std::pair{"before", &out.before}, std::pair{"after", &out.after}}) {
    std::string text = q.param(key);
    if (text.empty()) continue;
    auto cursor = decode_cursor(text);
    if (!cursor) return fail(400, text::kBadCursor);
    *target = *cursor;
  }
  // A page runs in one direction, so giving both keys is refused even when each is valid.
  if (out.before && out.after) return fail(400, text::kBadCursor);
  return out;
}

// There are three outcomes: a failure, success without a card, and success with one. Callers must
// test the result first and then the optional inside it.
Result<std::optional<Json>> card_of(const Json& body) {
  auto card = optional_object_field(body, field::kCard);
  if (!card) return card.failure();
  if (!*card) return std::optional<Json>();
  const Json& c = **card;
  // max counts bytes, not characters, so a title in a script with two-byte letters reaches 200
  // after 100 letters.
  auto text_at = [&](const char* key, size_t max) {
    auto it = c.find(key);
    return it != c.end() && it->is_string() && !it->get<std::string>().empty() &&
           it->get<std::string>().size() <= max;
  };
  // text_at("type") has to come before c["type"]: on a const Json, operator[] with a missing key
  // is undefined, and the short circuit prevents that.
  if (!text_at("type", 40) || c["type"] != "surface" || !text_at("id", 100) ||
      !text_at("title", 200))
    return fail(400, text::kBadCard);
  auto title = free_text(c["title"].get<std::string>());
  if (!title) return fail(400, text::kControlCharacters);
  // The card is rebuilt from these three keys, so anything else the client put in it is dropped.
  // The title is the one free_text returned, not the raw one.
  return std::optional<Json>(Json{{"type", c["type"]}, {"id", c["id"]}, {"title", *title}});
}

// text_optional lets an attachment go without words. The client message id is required in both
// cases.
Result<service::MessageInput> message_input(const Json& body, bool text_optional) {
  auto text =
      text_optional ? optional_text_field(body, field::kText) : text_field(body, field::kText);
  if (!text) return text.failure();
  auto stored_text = free_text(*text);
  if (!stored_text) return fail(400, text::kControlCharacters);
  auto client_id = text_field(body, field::kClientMessageId);
  if (!client_id) return client_id.failure();
  auto card = card_of(body);
  if (!card) return card.failure();
  return service::MessageInput{*stored_text, *client_id, *card};
}

}  // namespace

void add_conversation_routes(Router& router, const Services& s) {
  router.add("GET", "/conversations", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return reply(list_params(q, {"all", "open", "closed"}), [&](const ListParams& p) {
        return json_reply(s.conversations.list(c.id, p.status, p.page));
      });
    });
  });

  router.add("POST", "/conversations", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      auto body = parse_object(q.body);
      if (!body) return failure_reply(body.failure());
      auto title = text_field(*body, field::kTitle);
      if (!title) return failure_reply(title.failure());
      return reply(s.conversations.create(c, *title), [&](const Json& conversation) {
        if (q.summary()) return json_reply({{"item", {{"id", conversation["id"]}}}}, 201);
        return json_reply({{"item", conversation}}, 201);
      });
    });
  });

  // No GET route here captures the second segment alone. If "/conversations/{id}" is ever added,
  // it must come after this one, or it would take "unread" as an id.
  router.add("GET", "/conversations/unread", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return json_reply({{"count", s.conversations.unread(c.id)}});
    });
  });

  router.add("GET", "/conversations/{id}/messages", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return reply(message_cursor(q), [&](const service::MessageCursor& cursor) {
        return reply(s.conversations.messages(c.id, q.capture(0), cursor),
                     [](const Json& page) { return json_reply(page); });
      });
    });
  });

  router.add("POST", "/conversations/{id}/messages", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      auto body = parse_object(q.body);
      if (!body) return failure_reply(body.failure());
      // A plain message must have text, hence false.
      auto input = message_input(*body, false);
      if (!input) return failure_reply(input.failure());
      return reply(
          s.conversations.post(c, q.capture(0), *input, std::nullopt),
          [&](const service::Posted& p) {
            // 201 is kept for a message this call created; otherwise the message is returned with
            // 200.
            int status = p.created ? 201 : 200;
            if (q.summary())
              return json_reply(
                  {{"item", {{"id", p.message["id"]}, {"conversationId", p.conversation["id"]}}}},
                  status);
            return json_reply({{"item", p.message}}, status);
          });
    });
  });

  // The larger limit makes room for the encoded file: 12 MiB becomes 16 MiB in Base64, which
  // leaves 1 MiB of the 17 for the other fields.
  router.add(
      "POST", "/conversations/{id}/attachments",
      [&s](const Request& q) {
        return as_customer(s, q, [&](const store::Customer& c) {
          auto body = parse_object(q.body);
          if (!body) return failure_reply(body.failure());
          auto input = message_input(*body, true);
          if (!input) return failure_reply(input.failure());
          auto name = text_field(*body, field::kName);
          if (!name) return failure_reply(name.failure());
          auto mime = text_field(*body, field::kMime);
          if (!mime) return failure_reply(mime.failure());
          auto data = text_field(*body, field::kDataBase64);
          if (!data) return failure_reply(data.failure());
          // The name, type and data are checked together before anything is posted. The checked
          // file is then moved into post, so it must not be used after that call.
          auto file = service::check_attachment(*name, *mime, *data);
          if (!file) return failure_reply(file.failure());
          return reply(
              s.conversations.post(c, q.capture(0), *input, std::move(*file)),
              [&](const service::Posted& p) {
                int status = p.created ? 201 : 200;
                // Here "id" is the conversation's and the message has its own key, the reverse of
                // the text route, where "id" is the message's. The full form differs likewise: it
                // returns the conversation, not the message.
                if (q.summary())
                  return json_reply(
                      {{"item", {{"id", p.conversation["id"]}, {"messageId", p.message["id"]}}}},
                      status);
                return json_reply({{"item", p.conversation}}, status);
              });
        });
      },
      kAttachmentBody);

  router.add("POST", "/conversations/{id}/seen", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return reply(s.conversations.seen(c.id, q.capture(0)),
                   [](const Json& body) { return json_reply(body); });
    });
  });

  // The answer is the service's JSON, not a streamed file, so it carries no tag and is marked
  // no-store.
  router.add("GET", "/files/{id}", [&s](const Request& q) {
    return as_customer(s, q, [&](const store::Customer& c) {
      return reply(s.conversations.file(c.id, q.capture(0)),
                   [](const Json& body) { return json_reply(body); });
    });
  });
}

}  // namespace talvero::http
