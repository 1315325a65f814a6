/*
 * Compares the account overview with the endpoints it summarises. One test pins the exact answer
 * for a new account; the other fills an account with the console's demo command and checks the
 * counts and the latest order against the full lists. Values are mostly compared with those lists
 * and not with constants, so the demo data can change without breaking them.
 */
#include <sstream>

#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using Overview = ServerTest;

TEST_F(Overview, EmptyAccountHasZeroCountsAndNulls) {
  std::string token = sign_up("13899990000");
  auto o = http_.get("/me/overview?summary=true", token).json();
  // The whole object is compared, so an extra or missing key fails too: a new account must have
  // explicit nulls for its cart and latest order, not absent keys.
  EXPECT_EQ(o, (Json{{"summary", true},
                     {"clientId", http_.get("/me/session", token).json()["id"]},
                     {"orderCount", 0},
                     {"sampleRequestCount", 0},
                     {"quoteCount", 0},
                     {"favoriteCount", 0},
                     {"viewCount", 0},
                     {"sampleCartSummary", nullptr},
                     {"latestOrder", nullptr}}));
}

TEST_F(Overview, DemoHistoryCountsMatchTheLists) {
  std::string token = sign_up("13899991111");
  std::ostringstream out, err;
  // Everything below depends on the demo data, so a failure here ends the test and prints the
  // console's error text.
  ASSERT_EQ(staff::run_command(server_.app(), {"demo", "13899991111"}, out, err), 0) << err.str();
  auto o = http_.get("/me/overview?summary=true", token).json();
  EXPECT_EQ(o["orderCount"], http_.get("/orders", token).json()["page"]["total"]);
  EXPECT_EQ(o["quoteCount"], 6);
  EXPECT_EQ(o["favoriteCount"], http_.get("/me/favorites", token).json()["page"]["total"]);
  EXPECT_EQ(o["viewCount"], http_.get("/me/views", token).json()["page"]["total"]);
  auto latest = http_.get("/orders?limit=1", token).json()["items"][0];
  for (auto key : {"id", "company", "status", "stageLabel", "createdAt"})
    EXPECT_EQ(o["latestOrder"][key], latest[key]) << key;
  // With the five keys compared above, a size of 5 proves that latestOrder carries nothing more.
  // Likewise 9 is the number of keys in the new account's answer.
  EXPECT_EQ(o["latestOrder"].size(), 5u);
  EXPECT_EQ(o.size(), 9u);

  // The demo conversation: 250 messages with image and PDF attachments, some unread.
  std::string conv = http_.get("/conversations?limit=1&status=all", token).json()["items"][0]["id"];
  auto page = http_.get("/conversations/" + conv + "/messages?limit=50", token).json();
  EXPECT_EQ(page["page"]["total"], 250);
  EXPECT_GT(http_.get("/conversations/unread", token).json()["count"].get<int>(), 0);
  auto notes = http_.get("/me/notifications", token).json();
  EXPECT_GT(notes["unread"].get<int>(), 0);
  // Fewer unread than the total means that some notifications are already read, so the demo covers
  // both states.
  EXPECT_LT(notes["unread"].get<int>(), notes["page"]["total"].get<int>());

  http_.post("/sample-carts", Json{{"productIds", Json::array()}, {"items", Json::array()}}, token);
  auto cart = http_.get("/me/overview?summary=true", token).json()["sampleCartSummary"];
  // A saved cart without items gives an object with itemCount 0, whereas a new account gets null.
  EXPECT_EQ(cart["itemCount"], 0);
  EXPECT_TRUE(cart["status"].is_string() && cart["updatedAt"].is_string());
}

}  // namespace
}  // namespace talvero::test
