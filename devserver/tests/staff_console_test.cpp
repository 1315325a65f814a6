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

TEST_F(StaffConsole, UsageErrorsExitTwo) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"no-such-command"}), 2);
  EXPECT_EQ(run({"revoke-tokens"}), 2);
  EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  EXPECT_EQ(run({"hide-pattern", "nope"}), 1);
}

}  // namespace
}  // namespace talvero::test
