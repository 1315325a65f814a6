/*
 * Gives one customer a made-up past: orders, quotes, a conversation, favorites and views, all
 * built on patterns already in the catalogue. Orders and messages are created through the app's
 * services with times set in the past, and the steps after an order's creation are written
 * straight to the stores. Orders, conversation and selections each have a write transaction of
 * their own. The orders come first, because their notifications are marked read before the later
 * steps run.
 */
#include "seed/demo_history.h"

#include <nlohmann/json.hpp>

#include "app/app_parts.h"
#include "core/clock.h"
#include "core/stages.h"
#include "core/texts.h"
#include "seed/codec.h"
#include "seed/texgen.h"
#include "service/notification_service.h"
#include "store/catalog_store.h"
#include "store/notifications_store.h"
#include "store/orders_store.h"
#include "store/selections_store.h"

namespace talvero::seed {
namespace {

using Json = nlohmann::json;
constexpr int64_t kHour = 3600 * 1000;

// A one-page PDF, as small as a valid one gets.
std::string demo_pdf() {
  std::string body = "BT /F1 18 Tf 40 120 Td (TALVERO sample list) Tj ET";
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  // Notes the object's byte offset before appending it, and numbers objects by call order. The
  // references between them, such as "3 0 R" for the page, rely on that order.
  auto object = [&](const std::string& text) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + text + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>");
  object("<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  size_t xref = pdf.size();
  // Six entries: the free entry 0 that the format requires, and the five objects.
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    // Each entry must be exactly 20 bytes, hence the space before the newline. The first object
    // follows the 9-byte header, so its entry begins with 0000000009.
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::vector<std::string> pattern_ids(App& app) {
  store::CatalogStore catalog(app.db());
  std::vector<std::string> out;
  for (auto& row : catalog.listing()) out.push_back(row.public_id);
  return out;
}

}  // namespace

DemoSummary fill_demo_history(App& app, const store::Customer& customer) {
  auto& parts = app.parts();
  // The catalogue must be filled already: the picks below wrap around by the length of this list.
  auto ids = pattern_ids(app);
  DemoSummary summary;
  // The six plans take 22 stage steps of 5 hours and six gaps of a day, 254 hours in all, so the
  // last order still lies about 19 days back.
  const int64_t start = now_ms() - 30 * 24 * kHour;

  // Orders, oldest first, each walked up to its stage.
  struct OrderPlan {
    int stage;  // index into stages()
    std::string_view carrier, tracking;
  };
  std::vector<OrderPlan> plans{{7, text::kDemoCarrierSf, "SF1402938475610"},
                               {6, text::kDemoCarrierDeppon, "DPK7730019284"},
                               {5, text::kDemoCarrierSf, ""},
                               {3, "", ""},
                               {1, "", ""},
                               {0, "", ""}};
  app.db().write([&] {
    store::OrdersStore orders(app.db());
    store::NotificationsStore notes(app.db());
    int64_t at = start;
    for (size_t i = 0; i < plans.size(); ++i) {
      Json items = Json::array();
      // With ten patterns, the order at index 3 gets patterns 9 and 0, in quantities 1 and 2.
      for (size_t k = 0; k < 2; ++k)
        items.push_back({{"productId", ids[(i * 3 + k) % ids.size()]},
                         {"sampleSize", "A4"},
                         {"quantity", static_cast<int>(k + 1)}});
      Json contact{{"name", customer.display_name.empty() ? "Demo" : customer.display_name},
                   {"phone", customer.phone},
                   {"address", "Shanghai, Demo Road 88"},
                   {"note", ""}};
      auto row =
          parts.orders.create(customer, items, contact, text::kOrderPlacedNote, std::nullopt, at);
      // Passes through each stage in turn rather than jumping to the last, so the timeline and
      // notifications show the whole way. Stage 0 is the state after creation and skips the loop.
      for (int s = 1; s <= plans[i].stage; ++s) {
        at += 5 * kHour;
        const Stage& stage = stages()[static_cast<size_t>(s)];
        orders.set_stage(row.id, stage.code);
        orders.add_timeline(row.id, at, text::kActorService, stage.note);
        service::notify(notes, customer.id, order_title(stage.title, row.public_id),
                        text::kStageBody, row.public_id, at);
        // Logistics are added once, on reaching this stage, and only for plans with a carrier. A
        // plan may name a carrier and leave the tracking number empty.
        if (!plans[i].carrier.empty() && stage.code == "to_ship") {
          orders.set_logistics(row.id, std::string(plans[i].carrier),
                               std::string(plans[i].tracking));
          orders.add_timeline(row.id, at, text::kActorService, text::kLogisticsNote);
          service::notify(notes, customer.id, order_title(kLogisticsTitle, row.public_id),
                          text::kLogisticsBody, row.public_id, at);
        }
      }
      at += 24 * kHour;
      ++summary.orders;
    }
    // Everything so far has been read; what follows stays unread.
    notes.mark_all_read(customer.id);
  });

  // One quote per status, a day apart: the first is dated ten days back, the second nine.
  for (size_t i = 0; i < service::kQuoteStatuses.size(); ++i) {
    auto status = std::string(service::kQuoteStatuses[i]);
    auto quote = parts.quotes.create(customer, status, {ids[i], ids[(i + 7) % ids.size()]},
                                     std::string(text::kDefaultQuoteMessage),
                                     now_ms() - static_cast<int64_t>(10 - i) * 24 * kHour);
    if (quote) ++summary.quotes;
  }

  // A long conversation with pictures and a PDF.
  Image swatch = render_texture(
      {Family::kWood, 9, {0.55f, 0.4f, 0.28f}, {0.3f, 0.2f, 0.12f}, 8, 90}, 120, 160);
  service::Attachment photo{"swatch.png", "image/png", encode_png(swatch)};
  service::Attachment scan{"sample-photo.jpg", "image/jpeg", encode_jpeg(swatch, 80)};
  service::Attachment list{"sample-list.pdf", "application/pdf", demo_pdf()};
  static const char* kCustomerLines[] = {"请问这款花色可以寄样吗？", "板幅 1220×2440 有现货吗？",
                                         "好的，谢谢。", "能否再发一张整板照片？"};
  static const char* kStaffLines[] = {"可以的，今天安排寄出。", "有现货，下周可发货。",
                                      "收到，稍后回复您。", "已发您整板照片，请查看。"};
  app.db().write([&] {
    int64_t at = now_ms() - 7 * 24 * kHour;
    int64_t conv =
        parts.conversations.open(customer, std::string(text::kDefaultConversationTitle), at);
    std::string author =
        customer.display_name.empty() ? std::string(text::kActorCustomer) : customer.display_name;
    // 249 messages 20 minutes apart span 83 hours, so a conversation begun seven days ago ends
    // about three and a half days ago.
    for (int i = 0; i < 249; ++i) {
      at += 20 * 60 * 1000;
      // Even numbers are the customer's, odd ones the staff's. Halving the index pairs a question
      // with its answer: 0 and 1 use the first lines, 8 and 9 use them again.
      bool staff = i % 2 == 1;
      std::optional<service::Attachment> file;
      if (i == 40) file = photo;
      if (i == 121) file = list;
      if (i == 200) file = scan;
      service::MessageInput input{staff ? kStaffLines[i / 2 % 4] : kCustomerLines[i / 2 % 4],
                                  staff ? "" : "demo-" + std::to_string(i), std::nullopt};
      parts.conversations.add_message(conv, staff ? "staff" : "customer",
                                      staff ? std::string(text::kDefaultStaffName) : author, input,
                                      file, at);
    }
    summary.messages = 250;
  });

  app.db().write([&] {
    store::SelectionsStore selections(app.db());
    store::CatalogStore catalog(app.db());
    // With 24 or more patterns this makes 24 views and 8 favorites, at indexes 0, 3 and so on up
    // to 21.
    for (size_t i = 0; i < ids.size() && i < 24; ++i) {
      // The selection rows take the store's own id of the pattern, not the public one, hence the
      // lookup.
      auto pattern = catalog.visible(ids[i]);
      if (i % 3 == 0) selections.add_favorite(customer.id, pattern->id), ++summary.favorites;
      selections.touch_view(customer.id, pattern->id), ++summary.views;
    }
  });
  return summary;
}

}  // namespace talvero::seed
