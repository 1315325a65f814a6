/*
 * Tests the sample cart endpoints: a write replaces the whole cart, a refused write leaves the
 * stored one alone, and each customer sees their own. The fixture signs up a customer and loads
 * the catalogue, and its helpers turn real pattern ids into lines and request bodies. Refusals are
 * tested by spoiling one part of an otherwise valid body and comparing the exact message.
 */
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class Cart : public ServerTest {
 protected:
  // Members initialize in declaration order. id() and line() index into items_, so the catalogue
  // must be loaded before either is used.
  std::string token_ = sign_up("13833330000");
  Json items_ = library()["items"];
  std::string id(size_t i) { return items_[i]["id"]; }
  Json line(size_t i, int quantity = 1) {
    return {{"productId", id(i)}, {"sampleSize", "A4"}, {"quantity", quantity}};
  }
  // Derives productIds from the lines because the server refuses a body whose two lists disagree.
  // Tests of that rule build their bodies by hand.
  static Json body_of(const Json& lines) {
    Json ids = Json::array();
    for (const auto& l : lines) ids.push_back(l["productId"]);
    return {{"productIds", ids}, {"items", lines}};
  }
};

TEST_F(Cart, EmptyUntilWrittenThenReplacedWholeKeepingExtraFields) {
  // A cart that was never written reads as a null item, while one written with no lines, as
  // further down, reads as an item with an empty array.
  EXPECT_EQ(http_.get("/sample-carts/current", token_).json(), (Json{{"item", nullptr}}));
  Json lines = Json::array({line(0), line(1, 3)});
  // The fields note and extra are not part of the basic line; comparing the whole array below
  // proves that they come back unchanged.
  lines[1]["note"] = "加急";
  lines[1]["extra"] = {{"k", 1}};
  auto w = http_.post("/sample-carts", body_of(lines), token_);
  ASSERT_EQ(w.status, 200) << w.body;
  auto cart = http_.get("/sample-carts/current", token_).json()["item"];
  EXPECT_EQ(cart["items"], lines);
  EXPECT_TRUE(cart["status"].is_string());
  EXPECT_TRUE(cart["updatedAt"].is_string());

  ASSERT_EQ(http_.post("/sample-carts", body_of(Json::array()), token_).status, 200);
  EXPECT_EQ(http_.get("/sample-carts/current", token_).json()["item"]["items"], Json::array());

  // The summary form returns the number of lines and leaves the lines out.
  auto summary =
      http_.post("/sample-carts?response=summary", body_of(Json::array({line(2)})), token_);
  EXPECT_EQ(summary.json()["item"]["itemCount"], 1);
  EXPECT_FALSE(summary.json()["item"].contains("items"));
}

TEST_F(Cart, RefusesBadCartsAndKeepsTheStoredOne) {
  ASSERT_EQ(http_.post("/sample-carts", body_of(Json::array({line(0)})), token_).status, 200);
  Json unknown = line(0);
  // Has the form of a real id, so the refusal concerns existence and not format.
  unknown["productId"] = "material-000000000000000000000000";
  Json many = Json::array();
  // One line over the limit of 100. The lines are also duplicates, so the message expected below
  // shows that the size limit is reported before the duplicate rule.
  for (int i = 0; i < 101; ++i) many.push_back(line(0));
  struct Case {
    Json body;
    std::string message;
  };
  // Takes the line by value, so each case changes its own copy.
  auto with = [&](Json l, const char* key, Json v) {
    l[key] = v;
    return body_of(Json::array({l}));
  };
  // Values of the right type but out of range, such as quantity 0 or 11, get the range message.
  // Wrong types, such as 2.5 or "2", get the field message instead. Some rows break two rules and
  // so fix the order: a null productId is reported as a type error although the id lists disagree
  // as well.
  std::vector<Case> cases{
      {body_of(Json::array({line(0), line(0)})), "同一花色在购物车里只能出现一次"},
      {body_of(Json::array({unknown})), "购物车里有不存在的花色"},
      {body_of(many), "购物车最多 100 款"},
      {with(line(0), "quantity", 0), "样块数量应为 1–10 的整数"},
      {with(line(0), "quantity", 11), "样块数量应为 1–10 的整数"},
      {with(line(0), "quantity", 2.5), "字段 items[].quantity 缺失或类型不正确"},
      {with(line(0), "quantity", "2"), "字段 items[].quantity 缺失或类型不正确"},
      {with(line(0), "sampleSize", ""), "样块规格应为 1–32 个字"},
      {with(line(0), "sampleSize", std::string(33, 'x')), "样块规格应为 1–32 个字"},
      {with(line(0), "sampleSize", 4), "字段 items[].sampleSize 缺失或类型不正确"},
      {{{"productIds", Json::array({"x"})}, {"items", Json::array({{{"productId", nullptr}}})}},
       "字段 items[].productId 缺失或类型不正确"},
      {{{"productIds", Json::array({id(1)})}, {"items", Json::array({line(0)})}},
       "productIds 与购物车条目不一致"},
      {{{"productIds", Json::array()}, {"items", Json::array({line(0)})}},
       "productIds 与购物车条目不一致"},
      {{{"items", Json::array()}}, "字段 productIds 缺失或类型不正确"},
      {{{"productIds", Json::array()}, {"items", "x"}}, "字段 items 缺失或类型不正确"},
      {{{"productIds", Json::array({1})}, {"items", Json::array({line(0)})}},
       "字段 productIds 缺失或类型不正确"},
      {{{"productIds", Json::array({"x"})}, {"items", Json::array({"x"})}},
       "字段 items 缺失或类型不正确"},
  };
  for (auto& c : cases) {
    auto r = http_.post("/sample-carts", c.body, token_);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.json()["message"], c.message) << c.body;
  }
  // After all the refusals the cart still holds the single line written at the start, so no
  // refused body was stored even in part.
  EXPECT_EQ(http_.get("/sample-carts/current", token_).json()["item"]["items"],
            Json::array({line(0)}));
}

TEST_F(Cart, EachCustomerHasTheirOwnCart) {
  std::string other = sign_up("13833331111");
  http_.post("/sample-carts", body_of(Json::array({line(0)})), token_);
  EXPECT_EQ(http_.get("/sample-carts/current", other).json()["item"], nullptr);
  // Without a token both reading and writing are refused, so no cart exists for anonymous
  // visitors.
  EXPECT_EQ(http_.get("/sample-carts/current").status, 401);
  EXPECT_EQ(http_.post("/sample-carts", body_of(Json::array())).status, 401);
}

}  // namespace
}  // namespace talvero::test
