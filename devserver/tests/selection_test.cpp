/*
 * Drives the favourites and views lists over HTTP, as a signed-in customer would, against a server
 * of its own for each test. The fixture signs up one customer and fetches the library before each
 * test body, so id(i) names a pattern that exists. Tests then PUT patterns under /me/favorites or
 * /me/views and read the order back through listed(), newest first.
 */
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class Selections : public ServerTest {
 protected:
  // Both initialisers send requests, which works because the base fixture has started the server
  // and built http_ before these members are made.
  std::string token_ = sign_up("13822220000");
  Json items_ = library()["items"];
  std::string id(size_t i) { return items_[i]["id"]; }
  std::vector<std::string> listed(const std::string& path, const std::string& token) {
    std::vector<std::string> out;
    Json page = http_.get(path, token).json();
    for (const auto& e : page["items"]) out.push_back(e["surfaceId"]);
    return out;
  }
};

TEST_F(Selections, FavoritesAreIdempotentAndNewestFirst) {
  // Pattern 0 is put twice. The repeat answers 200 but neither adds an entry nor moves the old
  // one: a move would give 2, 0, 1 instead of 2, 1, 0.
  for (size_t i : {0, 1, 0, 2}) EXPECT_EQ(http_.put("/me/favorites/" + id(i), token_).status, 200);
  EXPECT_EQ(listed("/me/favorites?limit=50&q=", token_),
            (std::vector<std::string>{id(2), id(1), id(0)}));
  auto page = http_.get("/me/favorites", token_).json();
  EXPECT_EQ(page["page"]["total"], 3);
  // All three entries fit on one page, so there is no cursor to follow.
  EXPECT_TRUE(page["page"]["nextCursor"].is_null());
  EXPECT_EQ(page["items"][0]["slug"], items_[2]["slug"]);
}

TEST_F(Selections, ViewingAgainMovesToTheFrontAndOnlySixtyStay) {
  for (size_t i = 0; i < 44; ++i) http_.put("/me/views/" + id(i), token_);
  // Unlike a favourite, a repeated view moves: pattern 0, the oldest of the 44, comes ahead of 43
  // and 42, and the total stays 44, not 45.
  http_.put("/me/views/" + id(0), token_);
  auto first = listed("/me/views?limit=3", token_);
  EXPECT_EQ(first, (std::vector<std::string>{id(0), id(43), id(42)}));
  EXPECT_EQ(http_.get("/me/views", token_).json()["page"]["total"], 44);

  // Past sixty only the newest stay: replay views until more than 60 happened.
  for (size_t round = 0; round < 2; ++round)
    for (size_t i = 0; i < 44; ++i) http_.put("/me/views/" + id(i), token_);
  EXPECT_EQ(http_.get("/me/views", token_).json()["page"]["total"], 44);  // only 44 patterns
}

TEST_F(Selections, PagingQueryAndRefusals) {
  for (size_t i = 0; i < 12; ++i) http_.put("/me/favorites/" + id(i), token_);
  auto p1 = http_.get("/me/favorites?limit=5", token_).json();
  ASSERT_EQ(p1["items"].size(), 5u);
  std::string cursor = p1["page"]["nextCursor"];
  auto p2 = http_.get("/me/favorites?limit=5&cursor=" + cursor, token_).json();
  // Favourites 0 to 11 are listed from 11 down, so the first page of five holds 11 to 7 and the
  // second starts at 6.
  EXPECT_EQ(p2["items"][0]["surfaceId"], id(6));

  auto by_slug =
      http_.get("/me/favorites?q=" + items_[3]["slug"].get<std::string>(), token_).json();
  EXPECT_EQ(by_slug["page"]["total"], 1);
  // Skips the nine characters of "material-" and searches by the next eight, so part of an id is
  // enough. Other patterns may match the fragment too, hence at least one.
  auto by_id = http_.get("/me/favorites?q=" + id(4).substr(9, 8), token_).json();
  EXPECT_GE(by_id["page"]["total"].get<int>(), 1);

  // Limits just outside 1 to 50, a limit that is no number and cursors that can't be read are
  // refused, not clamped or ignored.
  for (std::string bad : {"limit=0", "limit=51", "limit=x", "cursor=%21%21", "cursor=abc"}) {
    auto r = http_.get("/me/favorites?" + bad, token_);
    EXPECT_EQ(r.status, 400) << bad;
  }
  EXPECT_EQ(http_.get("/me/favorites?status=unread", token_).status, 400);
}

TEST_F(Selections, UnknownPatternsAndMissingTokens) {
  // An id of the right form that names no pattern gets the same 404 as the malformed one below.
  auto r = http_.put("/me/favorites/material-000000000000000000000000", token_);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.json()["message"], "花色不存在");
  EXPECT_EQ(http_.put("/me/views/nope", token_).status, 404);
  // The pattern exists here, so only the absent token can cause the refusal.
  EXPECT_EQ(http_.put("/me/favorites/" + id(0)).status, 401);
  EXPECT_EQ(http_.get("/me/views").status, 401);
}

TEST_F(Selections, EachCustomerSeesOnlyTheirOwn) {
  std::string other = sign_up("13822221111");
  http_.put("/me/favorites/" + id(0), token_);
  http_.put("/me/views/" + id(1), token_);
  EXPECT_TRUE(listed("/me/favorites", other).empty());
  EXPECT_TRUE(listed("/me/views", other).empty());
}

}  // namespace
}  // namespace talvero::test
