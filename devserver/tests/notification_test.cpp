/*
 * Drives the customer's notification endpoints over HTTP and checks unread counts, marking as
 * read, filters and separation between accounts. Notifications are created by the staff console's
 * notify command, run in-process on the same app that serves the HTTP client. Each test therefore
 * calls notify first and then reads the effect back with a customer's token.
 */
#include <sstream>

#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class Notifications : public ServerTest {
 protected:
  std::string token_ = sign_up("13866660000");
  // The default phone is the one token_ signed up with, so the n notifications land in that
  // customer's list.
  void notify(int n, const std::string& phone = "13866660000") {
    for (int i = 0; i < n; ++i) {
      std::ostringstream out, err;
      staff::run_command(server_.app(),
                         {"notify", phone, "客服回复了你的会话", "请在「客服」页查看最新回复。"},
                         out, err);
    }
  }
};

TEST_F(Notifications, MarkOneAndMarkAllUpdateTheUnreadCount) {
  notify(12);
  auto page = http_.get("/me/notifications?limit=50&q=&status=unread", token_).json();
  EXPECT_EQ(page["unread"], 12);
  EXPECT_EQ(page["page"]["total"], 12);
  std::string first = page["items"][0]["id"];
  auto one = http_.post_raw("/me/notifications/" + first + "/read?response=summary", "{}", token_);
  // One of 12 is now read, so 11 stay unread, and the two filters below must split the same 12
  // into 1 and 11.
  EXPECT_EQ(one.json(), (Json{{"unread", 11}}));
  EXPECT_EQ(http_.get("/me/notifications?status=read", token_).json()["page"]["total"], 1);
  EXPECT_EQ(http_.get("/me/notifications?status=unread", token_).json()["page"]["total"], 11);
  auto all = http_.post_raw("/me/notifications/seen?response=summary", "{}", token_);
  EXPECT_EQ(all.json(), (Json{{"unread", 0}}));
  // Marking everything seen changes state but deletes nothing, so all 12 are still listed.
  EXPECT_EQ(http_.get("/me/notifications?status=all", token_).json()["page"]["total"], 12);
}

TEST_F(Notifications, QueryFilterAndRefusals) {
  notify(3);
  // The query is 客服 in percent-encoded UTF-8, which occurs in the text that notify sends.
  EXPECT_EQ(http_.get("/me/notifications?q=%E5%AE%A2%E6%9C%8D", token_).json()["page"]["total"], 3);
  EXPECT_EQ(http_.get("/me/notifications?q=nothing", token_).json()["page"]["total"], 0);
  EXPECT_EQ(http_.get("/me/notifications?status=new", token_).status, 400);
  EXPECT_EQ(http_.post_raw("/me/notifications/notice-nope/read", "{}", token_).status, 404);
}

TEST_F(Notifications, AnotherCustomerCanNeitherReadNorMarkThem) {
  notify(2);
  std::string other = sign_up("13866661111");
  std::string id = http_.get("/me/notifications", token_).json()["items"][0]["id"];
  EXPECT_EQ(http_.get("/me/notifications", other).json()["page"]["total"], 0);
  auto r = http_.post_raw("/me/notifications/" + id + "/read", "{}", other);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json()["message"], "通知不存在");
  // This succeeds or fails only for the other account; the owner's count of 2 below shows that it
  // reached nothing of theirs.
  http_.post_raw("/me/notifications/seen", "{}", other);
  EXPECT_EQ(http_.get("/me/notifications", token_).json()["unread"], 2);
}

}  // namespace
}  // namespace talvero::test
