/*
 * Lists, reads, decides and creates quotes and answers in JSON. Reads run inside db_.read and
 * changes inside db_.write, and the replies share quote_json for the quote itself. A quote that
 * becomes accepted, by the customer's decision or by being created so, passes through
 * accept_into_order, which has OrderService write the order within the transaction already open.
 * Status changes are also kept as versions, which form the history shown with a single quote.
 */
#include "service/quote_service.h"

#include <algorithm>

#include "core/clock.h"
#include "core/ids.h"
#include "core/texts.h"
#include "core/validate.h"
#include "service/notification_service.h"
#include "service/page_json.h"

namespace talvero::service {

// product_ids is stored as JSON text and parsed back into an array here. The versions come from
// the store, not from the row, so a caller that adds some must do so before calling this.
Json QuoteService::quote_json(const store::Customer& customer, const store::QuoteRow& row,
                              bool versions) {
  Json out{{"id", row.public_id},
           {"clientId", customer.public_id},
           {"company", row.company},
           {"email", row.email},
           {"message", row.message},
           {"status", row.status},
           {"productIds", Json::parse(row.product_ids)},
           {"createdAt", iso_time(row.created_at)}};
  if (versions) {
    Json list = Json::array();
    for (auto& v : quotes_.versions(row.id))
      list.push_back({{"status", v.status}, {"at", iso_time(v.at)}, {"note", v.note}});
    out["versions"] = std::move(list);
  }
  return out;
}

Json QuoteService::list(const store::Customer& customer, const std::string& q,
                        const std::string& status, const store::PageQuery& query) {
  return db_.read([&] {
    auto page = quotes_.page(customer.id, ascii_lower(q), status, query);
    Json items = Json::array();
    // The list leaves the versions out, which saves a further query for each row.
    for (auto& row : page.items) items.push_back(quote_json(customer, row, false));
    return Json{{"items", std::move(items)}, {"page", page_json(page, query.limit)}};
  });
}

Result<Json> QuoteService::detail(const store::Customer& customer, const std::string& id) {
  return db_.read([&]() -> Result<Json> {
    auto row = quotes_.find(customer.id, id);
    if (!row) return fail(404, text::kQuoteNotFound);
    return quote_json(customer, *row, true);
  });
}

std::string QuoteService::accept_into_order(const store::Customer& customer,
                                            const store::QuoteRow& quote, int64_t at) {
  // Each product id becomes its own line of one A4 sample, so three ids give three lines.
  Json items = Json::array();
  for (const auto& id : Json::parse(quote.product_ids))
    items.push_back({{"productId", id}, {"sampleSize", "A4"}, {"quantity", 1}});
  std::string name = customer.display_name.empty() ? quote.company : customer.display_name;
  Json contact{{"name", name}, {"phone", customer.phone}, {"address", ""}, {"note", ""}};
  // Calls create rather than place because create is meant to run inside the caller's write
  // transaction.
  return orders_.create(customer, items, contact, text::kQuoteOrderNote, quote.id, at).public_id;
}

Result<Json> QuoteService::decide(const store::Customer& customer, const std::string& id,
                                  const std::string& decision) {
  if (decision != "accepted" && decision != "rejected") return fail(400, text::kBadDecision);
  return db_.write([&]() -> Result<Json> {
    auto row = quotes_.find(customer.id, id);
    if (!row) return fail(404, text::kQuoteNotFound);
    // Only a quoted quote can be decided. After the first decision the row reads accepted or
    // rejected, so repeating even the same decision gets 409.
    if (row->status != "quoted") return fail(409, text::kQuoteNotDecidable);
    // One clock reading dates both the version and the order.
    int64_t now = now_ms();
    quotes_.set_status(row->id, decision);
    quotes_.add_version(row->id, {decision, now, std::string(text::kQuoteCustomerNote)});
    // The row is a copy in memory that set_status does not touch; without this line the reply
    // would still say quoted.
    row->status = decision;
    Json out{{"item", quote_json(customer, *row, true)}};
    if (decision == "accepted") out["order"] = {{"id", accept_into_order(customer, *row, now)}};
    return out;
  });
}

Result<Json> QuoteService::create(const store::Customer& customer, const std::string& status,
                                  const std::vector<std::string>& product_ids,
                                  const std::string& message, int64_t at) {
  if (std::find(kQuoteStatuses.begin(), kQuoteStatuses.end(), status) == kQuoteStatuses.end())
    return fail(400, text::kBadStatusFilter);
  return db_.write([&]() -> Result<Json> {
    Json ids = product_ids;
    // The row takes its final status at once, and the steps below only fill in the history. Its id
    // is 0 until insert returns the real one, which the versions and the order need.
    store::QuoteRow row{
        0,      new_id("quote"), customer.id, customer.company, customer.email, message,
        status, ids.dump(),      at};
    row.id = quotes_.insert(row);
    // The history that leads to the status, a minute per step.
    std::vector<std::pair<std::string, std::string_view>> steps{{"draft", text::kQuoteDraftNote}};
    // An accepted quote gets draft, in_review, quoted and accepted; a cancelled one goes straight
    // from draft to cancelled.
    if (status != "draft" && status != "cancelled")
      steps.push_back({"in_review", text::kQuoteStaffNote});
    if (status == "quoted" || status == "accepted" || status == "rejected")
      steps.push_back({"quoted", text::kQuoteStaffNote});
    if (status == "accepted" || status == "rejected")
      steps.push_back({status, text::kQuoteCustomerNote});
    if (status == "cancelled") steps.push_back({status, text::kQuoteStaffNote});
    int64_t step_at = at;
    for (auto& [s, note] : steps) {
      quotes_.add_version(row.id, {s, step_at, std::string(note)});
      // Accepted and rejected quotes also pass through this step, so they notify too, dated at the
      // step's time.
      if (s == "quoted")
        notify(notes_, customer.id, text::kQuoteSentTitle, text::kQuoteSentBody, std::nullopt,
               step_at);
      step_at += 60'000;
    }
    Json out = quote_json(customer, row, true);
    // step_at has already moved past the last step: accepted has four, so the order is dated
    // 240,000 ms after at, a minute after the acceptance.
    if (status == "accepted") out["orderId"] = accept_into_order(customer, row, step_at);
    return out;
  });
}

}  // namespace talvero::service
