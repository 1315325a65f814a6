/*
 * Places orders over HTTP as a customer and moves them along with staff console commands run
 * against the same app. The fixture signs a customer up and loads the library, and its helpers
 * build a valid body that single tests then spoil or repeat. Results are read back through the
 * order list and the notification list, so a staff command is judged by what the customer sees.
 * The last test walks the list by cursor to check the page sizes.
 */
#include <sstream>

#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class Orders : public ServerTest {
 protected:
  std::string token_ = sign_up("13855550000");
  Json items_ = library()["items"];
  Json lines() {
    // One line for the first library item, enough for a valid order; items_ must be loaded before
    // this is called.
    return Json::array({{{"productId", items_[0]["id"]}, {"sampleSize", "A4"}, {"quantity", 2}}});
  }
  Json contact(const std::string& name = "张三", const std::string& phone = "138-0000-1111") {
    return {{"name", name}, {"phone", phone}, {"address", "上海"}, {"note", ""}};
  }
  HttpResult place(const Json& body, const std::string& token) {
    return http_.post("/orders", body, token);
  }
  int staff(std::vector<std::string> args) {
    std::ostringstream out, err;
    // Hands back the console's exit code: in these tests 0 for done, 1 for an unknown order and 2
    // for a stage it does not accept.
    return staff::run_command(server_.app(), args, out, err);
  }
};

TEST_F(Orders, PlacedOrderStartsInTheFirstStageWithItsTimeline) {
  auto r = place({{"items", lines()}, {"contact", contact()}}, token_);
  ASSERT_EQ(r.status, 201) << r.body;
  auto order = r.json()["item"];
  EXPECT_TRUE(order["id"].get<std::string>().starts_with("order-"));
  EXPECT_EQ(order["stageLabel"], "待排产");
  EXPECT_FALSE(order.contains("logistics"));
  ASSERT_EQ(order["timeline"].size(), 1u);
  EXPECT_EQ(order["timeline"][0]["note"], "客户从购物车下单，等待客服确认排产");
  EXPECT_TRUE(order["createdAt"].is_string());
  EXPECT_TRUE(order["company"].is_string());
  auto summary = http_.post("/orders?response=summary",
                            Json{{"items", lines()}, {"contact", contact()}}, token_);
  EXPECT_EQ(summary.json()["item"].size(), 2u);  // id and stageLabel only
}

TEST_F(Orders, Refusals) {
  struct Case {
    Json body;
    std::string message;
  };
  // Each body breaks one rule. A name of two spaces counts as missing, and "12-34 5" is seven
  // characters long but holds only five digits, so the phone rule must count digits and not
  // characters. The last two leave out a whole object and then one field inside it, and the
  // message names the full path.
  for (auto& c : std::vector<Case>{
           {{{"items", Json::array()}, {"contact", contact()}}, "购物车是空的，先加入花色"},
           {{{"items", lines()}, {"contact", contact("  ")}}, "请填写联系人"},
           {{{"items", lines()}, {"contact", contact("张三", "12-34 5")}},
            "联系电话至少需要 7 位数字"},
           {{{"items", lines()}}, "字段 contact 缺失或类型不正确"},
           {{{"items", lines()}, {"contact", {{"name", "张三"}}}},
            "字段 contact.phone 缺失或类型不正确"}}) {
    auto r = place(c.body, token_);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.json()["message"], c.message);
  }
  // A refusal must leave nothing behind, so after all five the customer still has no order.
  EXPECT_EQ(http_.get("/orders", token_).json()["page"]["total"], 0);
}

TEST_F(Orders, StaffMoveStagesAndSetLogisticsWithNotifications) {
  std::string id = place({{"items", lines()}, {"contact", contact()}}, token_).json()["item"]["id"];
  // A stage can be given by its label or by its number; 7 is the one labelled 已发货, as the check
  // below shows.
  EXPECT_EQ(staff({"stage", id, "已排产"}), 0);
  EXPECT_EQ(staff({"stage", id, "7"}), 0);
  EXPECT_EQ(staff({"logistics", id, "顺丰速运"}), 0);
  EXPECT_EQ(staff({"stage", "order-unknown", "2"}), 1);
  EXPECT_EQ(staff({"stage", id, "9"}), 2);
  auto order = http_.get("/orders", token_).json()["items"][0];
  EXPECT_EQ(order["stageLabel"], "已发货");
  EXPECT_EQ(order["status"], "shipped");
  EXPECT_EQ(order["logistics"], (Json{{"carrier", "顺丰速运"}, {"trackingNo", ""}}));
  // The entry from placing the order plus one for each of the three commands that succeeded; the
  // two refused commands add none.
  EXPECT_EQ(order["timeline"].size(), 4u);
  auto notes = http_.get("/me/notifications", token_).json();
  EXPECT_EQ(notes["unread"], 3);
  // Newest first: index 0 is the logistics notice, 1 the move to stage 7, and 2 the move to 已排产.
  EXPECT_EQ(notes["items"][1]["title"], "订单 " + id + " 已发货");
  EXPECT_EQ(notes["items"][1]["orderId"], id);
}

TEST_F(Orders, AnotherCustomersOrdersAreNeverShown) {
  place({{"items", lines()}, {"contact", contact()}}, token_);
  std::string other = sign_up("13855551111");
  auto page = http_.get("/orders", other).json();
  EXPECT_EQ(page["items"].size(), 0u);
  EXPECT_EQ(page["page"]["total"], 0);
  // Without a token the list is refused outright, not answered as empty.
  EXPECT_EQ(http_.get("/orders").status, 401);
}

TEST_F(Orders, OneHundredTwentyOrdersPageFiftyFiftyTwenty) {
  for (int i = 0; i < 120; ++i)
    ASSERT_EQ(place({{"items", lines()}, {"contact", contact()}}, token_).status, 201);
  std::vector<size_t> sizes;
  std::set<std::string> seen;
  std::string cursor;
  // The first request has no cursor; each later one sends the nextCursor of the page before, and
  // null marks the last page. The total must stay 120 on each page, since it counts the whole list
  // and not what is left.
  for (;;) {
    auto page =
        http_
            .get("/orders?limit=50&status=all" + (cursor.empty() ? "" : "&cursor=" + cursor),
                 token_)
            .json();
    EXPECT_EQ(page["page"]["total"], 120);
    sizes.push_back(page["items"].size());
    for (const auto& o : page["items"]) seen.insert(o["id"]);
    if (page["page"]["nextCursor"].is_null()) break;
    cursor = page["page"]["nextCursor"];
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 20}));
  // The sizes alone could hide a repeated order that displaced another; 120 distinct ids rule that
  // out.
  EXPECT_EQ(seen.size(), 120u);
}

}  // namespace
}  // namespace talvero::test
