// Orders with their production stage, logistics and timeline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"
#include "store/page.h"

namespace talvero::store {

// Fields are filled by position when a row is read, so their order matters. insert does not use
// id.
struct OrderRow {
  int64_t id = 0;
  std::string public_id;
  int64_t customer_id = 0;
  std::string company;
  std::string stage;    // stage code
  std::string items;    // JSON array text
  std::string contact;  // JSON object text
  // Empty until set_logistics has been called for the order.
  std::optional<std::string> carrier, tracking_no;
  int64_t created_at = 0;
};

// Built by position from the columns at, actor, note.
struct TimelineRow {
  int64_t at = 0;
  std::string actor, note;
};

class OrdersStore {
 public:
  // Keeps a reference only, so the Database must outlive the store.
  explicit OrdersStore(Database& db) : db_(db) {}

  // Returns the new row id, which the timeline and update methods take, unlike the lookups that
  // take a public_id.
  int64_t insert(const OrderRow& row, std::optional<int64_t> quote_id);
  void add_timeline(int64_t order_id, int64_t at, std::string_view actor, std::string_view note);
  // status: "all" or a stage code.
  Page<OrderRow> page(int64_t customer_id, const std::string& status, const PageQuery& query);
  std::optional<OrderRow> find(int64_t customer_id, const std::string& public_id);
  std::optional<OrderRow> find_any(const std::string& public_id);  // staff
  std::optional<OrderRow> latest(int64_t customer_id);
  std::vector<TimelineRow> timeline(int64_t order_id);
  // Adds no timeline entry.
  void set_stage(int64_t order_id, std::string_view stage);
  void set_logistics(int64_t order_id, const std::string& carrier, const std::string& tracking_no);
  int64_t count(int64_t customer_id);

 private:
  Database& db_;
};

}  // namespace talvero::store
