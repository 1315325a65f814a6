// The customer's conversations with service: gap-free message pages, retry-safe posts (one
// message per clientMessageId), attachments, seen marks and unread counts; staff replies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_fields.h"
#include "core/result.h"
#include "service/attachment_check.h"
#include "store/accounts_store.h"
#include "store/conversations_store.h"
#include "store/notifications_store.h"

namespace talvero::service {

struct MessageCursor {
  int limit = 50;
  std::optional<int64_t> before, after;
};

struct MessageInput {
  std::string text;
  std::string client_message_id;
  std::optional<Json> card;
};

// The stored message and whether this call created it (false for a repeated clientMessageId).
struct Posted {
  Json conversation;  // with `messages` holding the posted message
  Json message;
  bool created = false;
};

class ConversationService {
 public:
  explicit ConversationService(store::Database& db) : db_(db), conversations_(db), notes_(db) {}

  Json list(int64_t customer_id, const std::string& status, const store::PageQuery& page);
  Result<Json> create(const store::Customer& customer, const std::string& title);
  Result<Json> messages(int64_t customer_id, const std::string& id, const MessageCursor& cursor);
  Result<Posted> post(const store::Customer& customer, const std::string& id,
                      const MessageInput& input, std::optional<Attachment> file);
  Result<Json> seen(int64_t customer_id, const std::string& id);
  int64_t unread(int64_t customer_id);
  Result<Json> file(int64_t customer_id, const std::string& file_id);

  // Staff side: a reply in the customer's latest conversation (opened when there is none).
  Result<Posted> staff_reply(const store::Customer& customer, const std::string& text,
                             std::optional<Attachment> file, int64_t at);
  // Inside the caller's write transaction.
  int64_t open(const store::Customer& customer, const std::string& title, int64_t at);
  int64_t add_message(int64_t conversation_id, const std::string& author_type,
                      const std::string& author_name, const MessageInput& input,
                      const std::optional<Attachment>& file, int64_t at);

 private:
  Json conversation_json(const store::ConversationRow& row);
  Json message_json(const store::MessageRow& row, const std::vector<store::FileRow>& files);
  Json messages_json(int64_t conversation_id, const std::vector<store::MessageRow>& rows);

  store::Database& db_;
  store::ConversationsStore conversations_;
  store::NotificationsStore notes_;
};

}  // namespace talvero::service
