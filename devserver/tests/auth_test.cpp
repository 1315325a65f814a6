/*
 * Exercises registration, sign-in, session lookup and sign-out over HTTP, checking status codes
 * and the exact Chinese messages. Tests that need an existing account create it with sign_up, and
 * the sign-ins that follow rely on its PIN being 1234. Failed sign-ins are counted per phone, so
 * the tests use separate numbers to keep one scenario from locking another.
 */
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using Accounts = ServerTest;

// Serves both register and login. The empty displayName is accepted by both, so a refusal comes
// from the phone or the PIN.
Json credentials(const std::string& phone, const std::string& pin) {
  return {{"phone", phone}, {"pin", pin}, {"displayName", ""}};
}

TEST_F(Accounts, RegisterSignInSessionAndSignOut) {
  // The dashes and the spaces around the name are deliberate: the checks below expect a trimmed
  // name and a sign-in with the bare digits 13800001111.
  auto reg =
      http_.post("/auth/register",
                 Json{{"phone", "138-0000-1111"}, {"pin", "1234"}, {"displayName", "  王五 "}});
  ASSERT_EQ(reg.status, 201);
  std::string token = reg.json()["token"];
  // 256 bits at 6 bits per character come to 42.67, hence 43 characters without padding; a padded
  // form would have 44.
  EXPECT_EQ(token.size(), 43u);  // 32 random bytes, base64url

  auto me = http_.get("/me/session", token).json();
  EXPECT_EQ(me["displayName"], "王五");
  auto session = http_.get("/auth/session", token).json();
  EXPECT_EQ(session["authenticated"], true);
  EXPECT_EQ(session["principal"]["type"], "customer");
  EXPECT_EQ(session["principal"]["id"], me["id"]);

  auto login = http_.post("/auth/login", credentials("13800001111", "1234"));
  ASSERT_EQ(login.status, 200);
  std::string second = login.json()["token"];
  // Signing in again issues another token and leaves the first valid, which the sign-out checks
  // below depend on.
  EXPECT_NE(second, token);

  EXPECT_EQ(http_.post_raw("/auth/logout", "{}", token).status, 200);
  // The two session endpoints treat an ended token differently: this one answers normally with
  // authenticated false, while /me/session refuses with 401.
  EXPECT_EQ(http_.get("/auth/session", token).json(), (Json{{"authenticated", false}}));
  EXPECT_EQ(http_.get("/me/session", token).status, 401);
  EXPECT_EQ(http_.get("/me/session", second).status, 200);  // only the carried token ends
}

TEST_F(Accounts, RegisterRefusals) {
  sign_up("13900002222");
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  // The first two rows are the same number with and without dashes, so both collide with the
  // account above. 13900003333 can be reused from row to row because each of those registrations
  // is refused. A numeric phone is a type error and is not converted, and 41 letters is one over
  // the name limit.
  for (auto& c : std::vector<Case>{
           {credentials("13900002222", "5678"), 409, "该手机号已有本地账号，请直接登录"},
           {credentials("139-0000-2222", "5678"), 409, "该手机号已有本地账号，请直接登录"},
           {credentials("123456", "1234"), 400, "手机号应为 7–15 位数字"},
           {credentials("13900003333", "123"), 400, "请设置 4–12 位数字本地口令"},
           {credentials("13900003333", "12ab"), 400, "请设置 4–12 位数字本地口令"},
           {{{"phone", 13900003333}, {"pin", "1234"}}, 400, "字段 phone 缺失或类型不正确"},
           {{{"phone", "13900003333"}}, 400, "字段 pin 缺失或类型不正确"},
           {{{"phone", "13900003333"}, {"pin", "1234"}, {"displayName", 5}},
            400,
            "字段 displayName 缺失或类型不正确"},
           {{{"phone", "13900003333"}, {"pin", "1234"}, {"displayName", std::string(41, 'x')}},
            400,
            "称呼最多 40 个字，且不能含控制字符"}}) {
    auto r = http_.post("/auth/register", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.json()["message"], c.message) << c.body;
  }
  // A complete array or string gets the same answer as broken JSON, since the body has to be an
  // object.
  for (std::string bad : {"{", "[]", "\"x\"", "{\"phone\":}"}) {
    auto r = http_.post_raw("/auth/register", bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(r.json()["message"], "请求内容不是有效的 JSON 对象");
  }
}

TEST_F(Accounts, UnknownPhoneAndWrongPinAnswerAlike) {
  sign_up("13700004444");
  auto wrong = http_.post("/auth/login", credentials("13700004444", "0000"));
  auto unknown = http_.post("/auth/login", credentials("13700005555", "1234"));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  // Comparing the whole bodies ensures that nothing in the reply tells a registered phone from an
  // unregistered one.
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(wrong.json()["message"], "手机号或本地口令不正确");
}

TEST_F(Accounts, FiveFailuresLockThePhoneEvenForTheRightPin) {
  sign_up("13600006666");
  // The fifth failure is still answered with 401; the lock shows from the sixth attempt on, even
  // with the right PIN.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(http_.post("/auth/login", credentials("13600006666", "9999")).status, 401);
  auto locked = http_.post("/auth/login", credentials("13600006666", "1234"));
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.json()["message"], "登录失败次数过多，请 15 分钟后再试");
  // Unknown phones lock the same way.
  for (int i = 0; i < 5; ++i) http_.post("/auth/login", credentials("13600007777", "9999"));
  EXPECT_EQ(http_.post("/auth/login", credentials("13600007777", "9999")).status, 429);
  // Other phones are not affected.
  EXPECT_EQ(http_.post("/auth/login", credentials("13600008888", "9999")).status, 401);
}

TEST_F(Accounts, ASuccessClearsEarlierFailures) {
  sign_up("13500009999");
  // Each round stops one short of the limit. If the success did not reset the count, the first
  // failure of round two would be the fifth and the sign-in ending that round would get 429.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) http_.post("/auth/login", credentials("13500009999", "0000"));
    EXPECT_EQ(http_.post("/auth/login", credentials("13500009999", "1234")).status, 200);
  }
}

TEST_F(Accounts, MissingMalformedOrRevokedTokensAre401) {
  std::string token = sign_up("13400001234");
  // The last value is a live token with one character added, so a match on the prefix alone would
  // be caught.
  for (std::string t : {std::string(""), std::string("nonsense"), token + "x"}) {
    auto r = http_.get("/me/session", t);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()["message"], "请先登录（本地测试账号）");
  }
  // The header is written by hand to vary the scheme: Basic is refused even with a live token,
  // while bearer is accepted in lower case.
  EXPECT_EQ(http_.get("/me/session", "", {{"Authorization", "Basic " + token}}).status, 401);
  EXPECT_EQ(http_.get("/me/session", "", {{"Authorization", "bearer " + token}}).status, 200);
  EXPECT_EQ(http_.post_raw("/auth/logout", "{}", "").status, 401);
}

}  // namespace
}  // namespace talvero::test
