#include <sstream>

#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class StaffConsole : public ServerTest {
 protected:
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return staff::run_command(server_.app(), args, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(StaffConsole, ListsCustomers) {
  sign_up("13844440000", "赵六");
  EXPECT_EQ(run({"customers"}), 0);
  EXPECT_NE(out_.str().find("13844440000"), std::string::npos);
  EXPECT_NE(out_.str().find("1 customers"), std::string::npos);
}

TEST_F(StaffConsole, RevokingTokensEndsEverySession) {
  std::string a = sign_up("13844441111");
  auto login = http_.post("/auth/login", Json{{"phone", "13844441111"}, {"pin", "1234"}});
  std::string b = login.json()["token"];
  EXPECT_EQ(run({"revoke-tokens", "138-4444-1111"}), 0);
  EXPECT_EQ(out_.str(), "revoked 2 sessions of 138-4444-1111\n");
  EXPECT_EQ(http_.get("/me/session", a).status, 401);
  EXPECT_EQ(http_.get("/me/session", b).status, 401);
  EXPECT_EQ(run({"revoke-tokens", "13844449999"}), 1);
}

TEST_F(StaffConsole, BigAccountFillsLongPagedLists) {
  EXPECT_EQ(run({"big-account", "13844442222"}), 1);  // no such account and no --pin
  ASSERT_EQ(run({"big-account", "13844442222", "--pin", "1234"}), 0);
  EXPECT_EQ(out_.str(), "big account 13844442222: 2000 orders, 5000 notifications, 300 quotes\n");
  auto login = http_.post("/auth/login", Json{{"phone", "13844442222"}, {"pin", "1234"}});
  std::string token = login.json()["token"];
  auto overview = http_.get("/me/overview?summary=true", token).json();
  EXPECT_EQ(overview["orderCount"], 2000);
  EXPECT_EQ(overview["quoteCount"], 300);
  auto notes = http_.get("/me/notifications?limit=50", token).json();
  EXPECT_EQ(notes["page"]["total"], 5000);
  EXPECT_EQ(notes["unread"], 200);
  EXPECT_EQ(notes["items"].size(), 50u);
  auto orders = http_.get("/orders?limit=50", token).json();
  EXPECT_EQ(orders["page"]["total"], 2000);
  EXPECT_EQ(overview["latestOrder"]["id"], orders["items"][0]["id"]);  // newest first
  EXPECT_EQ(http_.get("/quotes/mine?limit=50", token).json()["page"]["total"], 300);
}

TEST_F(StaffConsole, UsageErrorsExitTwo) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"no-such-command"}), 2);
  EXPECT_EQ(run({"revoke-tokens"}), 2);
  EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  EXPECT_EQ(run({"hide-pattern", "nope"}), 1);
}

}  // namespace
}  // namespace talvero::test
