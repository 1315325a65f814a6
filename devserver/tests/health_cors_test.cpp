/*
 * Sends requests through the fixture's client and checks the answers that do not depend on a
 * route's own work: health, unknown routes, oversize bodies and cross-origin headers. The
 * cross-origin test runs once per listed origin, first as a preflight and then as a plain GET, so
 * both paths must agree on who is allowed.
 */
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using HealthAndRouting = ServerTest;

TEST_F(HealthAndRouting, HealthNamesTheLocalCoreApi) {
  auto r = http_.get("/health");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json(), (Json{{"service", "talvero-core-api"}, {"ok", true}, {"mode", "local"}}));
}

TEST_F(HealthAndRouting, UnknownRoutesAndWrongMethodsAnswer404InTheErrorForm) {
  // A known path with the wrong method answers 404 like an unknown one, not 405. The path with two
  // slashes leaves out the API prefix and so tests routing at the origin.
  for (auto r : {http_.get("/nope"), http_.post("/health", Json::object()),
                 http_.get("//favicon.ico"), http_.get("/catalog/library/x/y/z")}) {
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.json()["message"], "接口不存在");
  }
}

TEST_F(HealthAndRouting, BodyOverTheRouteLimitIs413) {
  // The body is well-formed JSON of a little over 70 KiB, so its size is the only reason to refuse
  // it before the fields are looked at.
  std::string big = R"({"phone":")" + std::string(70 * 1024, '1') + R"(","pin":"1234"})";
  auto r = http_.post_raw("/auth/register", big);
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.json()["message"], "请求内容过大");
}

TEST_F(HealthAndRouting, BodyOverEveryLimitIs413) {
  // 20 << 20 is 20 MiB of spaces; the size must be refused before the text is parsed as JSON.
  auto r = http_.post_raw("/sample-carts", std::string(20 << 20, ' '));
  EXPECT_EQ(r.status, 413);
}

struct PreflightCase {
  const char* origin;
  bool allowed;
};

class Cors : public ServerTest, public ::testing::WithParamInterface<PreflightCase> {};

TEST_P(Cors, PreflightAllowsExactlyTheListedOrigins) {
  auto [origin, allowed] = GetParam();
  auto r = http_.options("/me/favorites/x", {{"Origin", origin},
                                             {"Access-Control-Request-Method", "PUT"},
                                             {"Access-Control-Request-Headers", "authorization"}});
  // Expected for refused origins too: the answer depends on Origin, and a cache must not hand one
  // origin's answer to another.
  EXPECT_EQ(r.header("Vary"), "Origin");
  if (allowed) {
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(r.header("Access-Control-Allow-Methods"), "GET, POST, PUT, OPTIONS");
    EXPECT_EQ(r.header("Access-Control-Allow-Headers"), "Authorization, Content-Type");
  } else {
    EXPECT_NE(r.status, 204);
    EXPECT_FALSE(r.has_header("Access-Control-Allow-Origin"));
    EXPECT_FALSE(r.has_header("Access-Control-Allow-Methods"));
  }
  // A refused origin still gets its answer with status 200. Only the header is missing, and that
  // is what makes a browser withhold the answer from the page.
  auto get = http_.get("/health", "", {{"Origin", origin}});
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.has_header("Access-Control-Allow-Origin"), allowed);
  if (allowed) {
    // Scripts on another origin cannot read ETag unless it is exposed by name.
    EXPECT_NE(get.header("Access-Control-Expose-Headers").find("ETag"), std::string::npos);
  }
}

// The refused origins include near misses: an allowed host as the prefix of a longer name, and a
// port above 65535. They fail if matching is done by prefix alone.
INSTANTIATE_TEST_SUITE_P(Origins, Cors,
                         ::testing::Values(PreflightCase{"talvero://localhost", true},
                                           PreflightCase{"http://127.0.0.1:5173", true},
                                           PreflightCase{"http://localhost:4173", true},
                                           PreflightCase{"https://evil.example", false},
                                           PreflightCase{"http://127.0.0.1.evil.example", false},
                                           PreflightCase{"http://localhost:99999", false},
                                           PreflightCase{"talvero://localhost.evil", false},
                                           PreflightCase{"null", false}),
                         [](const auto& info) {
                           // Test names must be unique and may hold only letters and digits here,
                           // so the origin itself cannot serve; the index gives Allowed0 or
                           // Refused3.
                           return (info.param.allowed ? "Allowed" : "Refused") +
                                  std::to_string(info.index);
                         });

}  // namespace
}  // namespace talvero::test
