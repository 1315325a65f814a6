/*
 * Keeps conversations, messages and files, with the message id serving as the clock: it orders
 * messages, ranks conversations through last_message_id, and marks how far each side has read.
 * Inserting a message updates last_message_id, the mark_seen methods copy it into a seen column,
 * and the unread count compares message ids with that. Queries taking a customer id return only
 * that customer's data, while those taking a conversation or message row id check no owner.
 */
#include "store/conversations_store.h"

#include <algorithm>

namespace talvero::store {
namespace {

// The columns the readers below take, in their order; every query selects exactly these.
#define CONVERSATION_COLUMNS                                                                  \
  "id, public_id, customer_id, title, status, created_at, last_message_id, customer_seen_id," \
  " staff_seen_id"
// The names carry no table prefix, so joining a table that also has an id column would make them
// ambiguous.
#define MESSAGE_COLUMNS \
  "id, public_id, author_type, author_name, text, card, client_message_id, created_at"

// Reads by position while the statement stands on a row. Swapping two text columns still compiles
// but fills the wrong fields, so the macro, these indexes and the struct's field order must change
// together.
ConversationRow read_conversation(const Stmt& s) {
  return ConversationRow{s.i64(0), s.text(1), s.i64(2), s.text(3), s.text(4),
                         s.i64(5), s.i64(6),  s.i64(7), s.i64(8)};
}

MessageRow read_message(const Stmt& s) {
  return MessageRow{s.i64(0),  s.text(1),     s.text(2),     s.text(3),
                    s.text(4), s.opt_text(5), s.opt_text(6), s.i64(7)};
}

}  // namespace

// Leaves status, last_message_id and both seen ids to the table defaults. The result is the
// internal row id that the message methods take, not the public id.
int64_t ConversationsStore::create(int64_t customer_id, const std::string& public_id,
                                   const std::string& title, int64_t now) {
  auto& c = db_.conn();
  c.prepare(
       "INSERT INTO conversations(public_id, customer_id, title, created_at)"
       " VALUES(?1, ?2, ?3, ?4)")
      .bind(1, public_id)
      .bind(2, customer_id)
      .bind(3, title)
      .bind(4, now)
      .run();
  return c.last_insert_id();
}

std::optional<ConversationRow> ConversationsStore::find(int64_t customer_id,
                                                        const std::string& public_id) {
  auto s = db_.conn().prepare("SELECT " CONVERSATION_COLUMNS
                              " FROM conversations"
                              " WHERE public_id = ?1 AND customer_id = ?2");
  if (!s.bind(1, public_id).bind(2, customer_id).step()) return std::nullopt;
  return read_conversation(s);
}

std::optional<ConversationRow> ConversationsStore::latest_of(int64_t customer_id) {
  auto s = db_.conn().prepare("SELECT " CONVERSATION_COLUMNS
                              " FROM conversations WHERE customer_id = ?1"
                              " ORDER BY last_message_id DESC LIMIT 1");
  if (!s.bind(1, customer_id).step()) return std::nullopt;
  return read_conversation(s);
}

// With a cursor, only conversations whose last_message_id lies below it are read. The rows and the
// total come from two SELECTs, so under concurrent writes they agree only inside one transaction,
// such as Database::read.
Page<ConversationRow> ConversationsStore::page(int64_t customer_id, const std::string& status,
                                               const PageQuery& query) {
  auto& c = db_.conn();
  auto s =
      query.after
          ? c.prepare("SELECT " CONVERSATION_COLUMNS
                      " FROM conversations"
                      " WHERE customer_id = ?1 AND last_message_id < ?4"
                      " AND (?2 = 'all' OR status = ?2) ORDER BY last_message_id DESC LIMIT ?3")
          : c.prepare("SELECT " CONVERSATION_COLUMNS
                      " FROM conversations"
                      " WHERE customer_id = ?1 AND (?2 = 'all' OR status = ?2)"
                      " ORDER BY last_message_id DESC LIMIT ?3");
  // Asks for one row beyond the limit, up to 21 for a limit of 20, before finish_page gets the
  // rows and the limit.
  s.bind(1, customer_id).bind(2, status).bind(3, query.limit + 1);
  // Only the cursor query has a ?4; binding it on the other would give a range error and throw.
  if (query.after) s.bind(4, *query.after);
  Page<ConversationRow> page;
  while (s.step()) page.items.push_back(read_conversation(s));
  finish_page(page, query.limit, [](const ConversationRow& r) { return r.last_message_id; });
  auto total = c.prepare(
      "SELECT count(*) FROM conversations WHERE customer_id = ?1 AND (?2 = 'all' OR status = ?2)");
  total.bind(1, customer_id).bind(2, status).step();
  page.total = total.i64(0);
  return page;
}

// Stores the message and makes its conversation the most recent one. The two statements hold
// together only inside a caller's transaction; if the second failed alone, the message would exist
// but ordering and the mark_seen methods would miss it.
int64_t ConversationsStore::insert_message(int64_t conversation_id, const MessageRow& row) {
  auto& c = db_.conn();
  c.prepare(
       "INSERT INTO messages(public_id, conversation_id, author_type, author_name, text, card,"
       " client_message_id, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, row.public_id)
      .bind(2, conversation_id)
      .bind(3, row.author_type)
      .bind(4, row.author_name)
      .bind(5, row.text)
      .bind(6, row.card)
      .bind(7, row.client_message_id)
      .bind(8, row.created_at)
      .run();
  int64_t id = c.last_insert_id();
  c.prepare("UPDATE conversations SET last_message_id = ?2 WHERE id = ?1")
      .bind(1, conversation_id)
      .bind(2, id)
      .run();
  return id;
}

// A row whose client_message_id is NULL doesn't match any client_id, and the same client id in
// another conversation is not found.
std::optional<MessageRow> ConversationsStore::by_client_id(int64_t conversation_id,
                                                           const std::string& client_id) {
  auto s =
      db_.conn().prepare("SELECT " MESSAGE_COLUMNS
                         " FROM messages WHERE conversation_id = ?1 AND client_message_id = ?2");
  if (!s.bind(1, conversation_id).bind(2, client_id).step()) return std::nullopt;
  return read_message(s);
}

std::optional<MessageRow> ConversationsStore::message(int64_t id) {
  auto s = db_.conn().prepare("SELECT " MESSAGE_COLUMNS " FROM messages WHERE id = ?1");
  if (!s.bind(1, id).step()) return std::nullopt;
  return read_message(s);
}

std::vector<MessageRow> ConversationsStore::before(int64_t conversation_id,
                                                   std::optional<int64_t> before, int limit) {
  auto& c = db_.conn();
  // Reads downward so that LIMIT keeps the messages nearest the cursor, then reverses them. With
  // ids 1 to 10, before 8 and limit 3, the query yields 7, 6, 5 and the result is 5, 6, 7; an
  // ascending query would have kept 1, 2, 3.
  auto s = before ? c.prepare("SELECT " MESSAGE_COLUMNS
                              " FROM messages"
                              " WHERE conversation_id = ?1 AND id < ?3 ORDER BY id DESC LIMIT ?2")
                  : c.prepare("SELECT " MESSAGE_COLUMNS
                              " FROM messages"
                              " WHERE conversation_id = ?1 ORDER BY id DESC LIMIT ?2");
  s.bind(1, conversation_id).bind(2, limit);
  if (before) s.bind(3, *before);
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(read_message(s));
  std::reverse(out.begin(), out.end());
  return out;
}

// Reads upward, so no reversal is needed: ids 1 to 10 with after 5 and limit 3 give 6, 7, 8.
std::vector<MessageRow> ConversationsStore::after(int64_t conversation_id, int64_t after,
                                                  int limit) {
  auto s = db_.conn().prepare(
      "SELECT " MESSAGE_COLUMNS
      " FROM messages WHERE conversation_id = ?1 AND id > ?2 ORDER BY id LIMIT ?3");
  s.bind(1, conversation_id).bind(2, after).bind(3, limit);
  std::vector<MessageRow> out;
  while (s.step()) out.push_back(read_message(s));
  return out;
}

bool ConversationsStore::any_before(int64_t conversation_id, int64_t id) {
  auto s =
      db_.conn().prepare("SELECT 1 FROM messages WHERE conversation_id = ?1 AND id < ?2 LIMIT 1");
  return s.bind(1, conversation_id).bind(2, id).step();
}

bool ConversationsStore::any_from_after(int64_t conversation_id, std::string_view author_type,
                                        int64_t id) {
  auto s = db_.conn().prepare(
      "SELECT 1 FROM messages WHERE conversation_id = ?1 AND id > ?2 AND author_type = ?3"
      " LIMIT 1");
  return s.bind(1, conversation_id).bind(2, id).bind(3, author_type).step();
}

bool ConversationsStore::any_after(int64_t conversation_id, int64_t id) {
  auto s =
      db_.conn().prepare("SELECT 1 FROM messages WHERE conversation_id = ?1 AND id > ?2 LIMIT 1");
  return s.bind(1, conversation_id).bind(2, id).step();
}

int64_t ConversationsStore::message_count(int64_t conversation_id) {
  auto s = db_.conn().prepare("SELECT count(*) FROM messages WHERE conversation_id = ?1");
  s.bind(1, conversation_id).step();
  return s.i64(0);
}

// The link comes from the message_id argument; row.message_id is ignored, and row.bytes is stored
// as given, not measured from data.
void ConversationsStore::add_file(int64_t message_id, const FileRow& row, std::string_view data) {
  db_.conn()
      .prepare(
          "INSERT INTO files(public_id, message_id, name, mime, bytes, data)"
          " VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
      .bind(1, row.public_id)
      .bind(2, message_id)
      .bind(3, row.name)
      .bind(4, row.mime)
      .bind(5, row.bytes)
      .bind_blob(6, data)
      .run();
}

std::vector<FileRow> ConversationsStore::files_of(int64_t conversation_id,
                                                  const std::vector<int64_t>& message_ids) {
  std::vector<FileRow> out;
  // On an empty vector minmax_element returns end iterators, and dereferencing them below would be
  // undefined.
  if (message_ids.empty()) return out;
  // Messages of a page are contiguous in id order: one range read.
  auto [lo, hi] = std::minmax_element(message_ids.begin(), message_ids.end());
  // Ids are shared by all conversations, so the range can span foreign messages: for 12, 15 and 19
  // it also covers a message 17 of another conversation, which the join filters out. Files come in
  // their own id order, so callers match them by message_id.
  auto s = db_.conn().prepare(
      "SELECT f.message_id, f.public_id, f.name, f.mime, f.bytes FROM files f"
      " JOIN messages m ON m.id = f.message_id"
      " WHERE f.message_id BETWEEN ?1 AND ?2 AND m.conversation_id = ?3 ORDER BY f.id");
  s.bind(1, *lo).bind(2, *hi).bind(3, conversation_id);
  while (s.step()) out.push_back(FileRow{s.i64(0), s.text(1), s.text(2), s.text(3), s.i64(4)});
  return out;
}

// Reaches the owner through message and conversation, so a file's public id alone isn't enough.
std::optional<FileContent> ConversationsStore::file_of_customer(int64_t customer_id,
                                                                const std::string& public_id) {
  auto s = db_.conn().prepare(
      "SELECT f.name, f.mime, f.data FROM files f JOIN messages m ON m.id = f.message_id"
      " JOIN conversations c ON c.id = m.conversation_id"
      " WHERE f.public_id = ?1 AND c.customer_id = ?2");
  if (!s.bind(1, public_id).bind(2, customer_id).step()) return std::nullopt;
  // text copies by byte length, so binary data containing zero bytes arrives whole.
  return FileContent{s.text(0), s.text(1), s.text(2)};
}

// Copies whatever last_message_id is when the UPDATE runs, including a message that arrived after
// the caller last read.
void ConversationsStore::mark_seen_by_customer(int64_t conversation_id) {
  db_.conn()
      .prepare("UPDATE conversations SET customer_seen_id = last_message_id WHERE id = ?1")
      .bind(1, conversation_id)
      .run();
}

void ConversationsStore::mark_seen_by_staff(int64_t conversation_id) {
  db_.conn()
      .prepare("UPDATE conversations SET staff_seen_id = last_message_id WHERE id = ?1")
      .bind(1, conversation_id)
      .run();
}

// Each conversation is compared with its own seen id. If that is 40 and the conversation holds
// staff messages 38, 41 and 43 and customer message 42, it adds 2.
int64_t ConversationsStore::unread_for_customer(int64_t customer_id) {
  auto s = db_.conn().prepare(
      "SELECT count(*) FROM conversations c JOIN messages m ON m.conversation_id = c.id"
      " AND m.id > c.customer_seen_id WHERE c.customer_id = ?1 AND m.author_type = 'staff'");
  s.bind(1, customer_id).step();
  return s.i64(0);
}

// Counts cards from any author, in open and closed conversations alike.
int64_t ConversationsStore::messages_with_card(int64_t customer_id) {
  auto s = db_.conn().prepare(
      "SELECT count(*) FROM conversations c JOIN messages m ON m.conversation_id = c.id"
      " WHERE c.customer_id = ?1 AND m.card IS NOT NULL");
  s.bind(1, customer_id).step();
  return s.i64(0);
}

}  // namespace talvero::store
