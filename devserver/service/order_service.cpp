/*
 * Creates orders, lists them, and moves them through stages and shipping. place checks the contact
 * and lines, then hands over to create, which stores the order with its first timeline entry.
 * move_to_stage and set_logistics follow one pattern: find the order, change it, add a timeline
 * entry and notify the customer, all in one write. Answers are built by order_json, which takes
 * the fields from the row in hand but reads the timeline from the store.
 */
#include "service/order_service.h"

#include "core/clock.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/texts.h"
#include "core/validate.h"
#include "service/cart_lines.h"
#include "service/notification_service.h"
#include "service/page_json.h"

namespace talvero::service {
namespace {

// Contact fields as typed; only their sizes are bounded.
Result<Json> check_contact(const Json& contact) {
  if (!contact.is_object()) return wrong_type(field::kContact);
  auto name = text_field(contact, field::kContactName);
  if (!name) return name.failure();
  auto phone = text_field(contact, field::kContactPhone);
  if (!phone) return phone.failure();
  auto address = optional_text_field(contact, field::kContactAddress);
  if (!address) return address.failure();
  auto note = optional_text_field(contact, field::kContactNote);
  if (!note) return note.failure();
  if (trim(*name).empty()) return fail(400, text::kContactNameRequired);
  // Counts digits and ignores the rest: "+86 12-345" has seven and passes, "555-12" has five and
  // fails.
  if (digit_count(*phone) < 7) return fail(400, text::kContactPhoneInvalid);
  if (utf8_length(*name) > 40 || utf8_length(*phone) > 40 || utf8_length(*address) > 200 ||
      utf8_length(*note) > 1000)
    return fail(400, text::kContactTooLong);
  // Built from the four checked fields, so further fields in the contact are dropped.
  return Json{{"name", *name}, {"phone", *phone}, {"address", *address}, {"note", *note}};
}

}  // namespace

Json OrderService::order_json(const store::OrderRow& row) {
  // A code without a known stage gives null, and the label falls back to the code itself.
  const Stage* stage = stage_by_code(row.stage);
  Json timeline = Json::array();
  for (auto& t : orders_.timeline(row.id))
    timeline.push_back({{"at", iso_time(t.at)}, {"actorName", t.actor}, {"note", t.note}});
  Json out{{"id", row.public_id},
           {"company", row.company},
           {"status", row.stage},
           {"stageLabel", stage ? stage->label : row.stage},
           {"createdAt", iso_time(row.created_at)},
           {"items", Json::parse(row.items)},
           {"contact", Json::parse(row.contact)},
           {"timeline", std::move(timeline)}};
  // The carrier decides whether logistics appear; a missing tracking number is then sent as an
  // empty string.
  if (row.carrier)
    out["logistics"] = {{"carrier", *row.carrier}, {"trackingNo", row.tracking_no.value_or("")}};
  return out;
}

store::OrderRow OrderService::create(const store::Customer& customer, const Json& items,
                                     const Json& contact, std::string_view note,
                                     std::optional<int64_t> quote_id, int64_t at) {
  // The id is 0 until the insert below supplies it for the timeline entry, and an order begins in
  // the first stage with no carrier or tracking number.
  store::OrderRow row{0,
                      new_id("order"),
                      customer.id,
                      customer.company,
                      std::string(stages()[0].code),
                      items.dump(),
                      contact.dump(),
                      std::nullopt,
                      std::nullopt,
                      at};
  row.id = orders_.insert(row, quote_id);
  orders_.add_timeline(row.id, at, text::kActorCustomer, note);
  return row;
}

Result<Json> OrderService::place(const store::Customer& customer, const Json& items,
                                 const Json& contact) {
  // Gives an empty cart its own message. Input that is no array passes on to check_cart_lines,
  // which refuses it.
  if (items.is_array() && items.empty()) return fail(400, text::kCartEmpty);
  auto checked_contact = check_contact(contact);
  if (!checked_contact) return checked_contact.failure();
  // The lines are checked inside the write because the check reads the catalogue, which could
  // otherwise change before the order is stored.
  return db_.write([&]() -> Result<Json> {
    auto lines = check_cart_lines(items, catalog_);
    if (!lines) return lines.failure();
    auto row =
        create(customer, *lines, *checked_contact, text::kOrderPlacedNote, std::nullopt, now_ms());
    return order_json(row);
  });
}

Json OrderService::list(int64_t customer_id, const std::string& status,
                        const store::PageQuery& query) {
  return db_.read([&] {
    auto page = orders_.page(customer_id, status, query);
    Json items = Json::array();
    for (auto& row : page.items) items.push_back(order_json(row));
    return Json{{"items", std::move(items)}, {"page", page_json(page, query.limit)}};
  });
}

Result<Json> OrderService::move_to_stage(const std::string& order_id, const Stage& stage) {
  return db_.write([&]() -> Result<Json> {
    auto row = orders_.find_any(order_id);
    if (!row) return fail(404, text::kOrderNotFound);
    int64_t now = now_ms();
    orders_.set_stage(row->id, stage.code);
    orders_.add_timeline(row->id, now, text::kActorService, stage.note);
    notify(notes_, row->customer_id, order_title(stage.title, row->public_id), text::kStageBody,
           row->public_id, now);
    // row was read before the change, so the new stage is copied in for order_json; the timeline
    // needs no such step.
    row->stage = stage.code;
    return order_json(*row);
  });
}

Result<Json> OrderService::set_logistics(const std::string& order_id, const std::string& carrier,
                                         const std::string& tracking_no) {
  return db_.write([&]() -> Result<Json> {
    auto row = orders_.find_any(order_id);
    if (!row) return fail(404, text::kOrderNotFound);
    int64_t now = now_ms();
    orders_.set_logistics(row->id, carrier, tracking_no);
    orders_.add_timeline(row->id, now, text::kActorService, text::kLogisticsNote);
    notify(notes_, row->customer_id, order_title(kLogisticsTitle, row->public_id),
           text::kLogisticsBody, row->public_id, now);
    // Copied into the row for the answer, as order_json would otherwise leave logistics out when a
    // carrier is set for the first time.
    row->carrier = carrier;
    row->tracking_no = tracking_no;
    return order_json(*row);
  });
}

}  // namespace talvero::service
