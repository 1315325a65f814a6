// Service conversations, their messages (ordered by an ever-growing id) and attached files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/page.h"

namespace talvero::store {

struct ConversationRow {
  int64_t id = 0;
  std::string public_id;
  int64_t customer_id = 0;
  std::string title, status;
  int64_t created_at = 0, last_message_id = 0, customer_seen_id = 0, staff_seen_id = 0;
};

struct MessageRow {
  int64_t id = 0;
  std::string public_id, author_type, author_name, text;
  std::optional<std::string> card;  // JSON object text
  std::optional<std::string> client_message_id;
  int64_t created_at = 0;
};

struct FileRow {
  int64_t message_id = 0;
  std::string public_id, name, mime;
  int64_t bytes = 0;
};

struct FileContent {
  std::string name, mime, data;
};

class ConversationsStore {
 public:
  explicit ConversationsStore(Database& db) : db_(db) {}

  int64_t create(int64_t customer_id, const std::string& public_id, const std::string& title,
                 int64_t now);
  std::optional<ConversationRow> find(int64_t customer_id, const std::string& public_id);
  std::optional<ConversationRow> latest_of(int64_t customer_id);
  // status: all, open or closed; most recent activity first.
  Page<ConversationRow> page(int64_t customer_id, const std::string& status,
                             const PageQuery& query);

  int64_t insert_message(int64_t conversation_id, const MessageRow& row);
  std::optional<MessageRow> by_client_id(int64_t conversation_id, const std::string& client_id);
  std::optional<MessageRow> message(int64_t id);
  // The newest `limit` messages (before = nullopt) or those just before `before`; oldest first.
  std::vector<MessageRow> before(int64_t conversation_id, std::optional<int64_t> before, int limit);
  // The oldest `limit` messages after `after`; oldest first.
  std::vector<MessageRow> after(int64_t conversation_id, int64_t after, int limit);
  bool any_before(int64_t conversation_id, int64_t id);
  // A message of that author type after message `id`.
  bool any_from_after(int64_t conversation_id, std::string_view author_type, int64_t id);
  bool any_after(int64_t conversation_id, int64_t id);
  int64_t message_count(int64_t conversation_id);

  void add_file(int64_t message_id, const FileRow& row, std::string_view data);
  std::vector<FileRow> files_of(int64_t conversation_id, const std::vector<int64_t>& message_ids);
  std::optional<FileContent> file_of_customer(int64_t customer_id, const std::string& public_id);

  void mark_seen_by_customer(int64_t conversation_id);
  void mark_seen_by_staff(int64_t conversation_id);
  // Staff messages the customer has not seen, over all their conversations.
  int64_t unread_for_customer(int64_t customer_id);
  int64_t messages_with_card(int64_t customer_id);

 private:
  Database& db_;
};

}  // namespace talvero::store
