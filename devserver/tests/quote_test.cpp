/*
 * Creates quotes in a chosen status through the staff console and then reads, lists and decides
 * them over HTTP as the customer. The checks cover which statuses allow a decision, what accepting
 * or rejecting leads to, and that other customers are kept out. One test sends four acceptances at
 * once to show that a quote turns into a single order.
 */
#include <sstream>
#include <thread>

#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class Quotes : public ServerTest {
 protected:
  std::string token_ = sign_up("13888880000");
  // Creates a quote and returns its id. The console's output is not parsed; the id is the first
  // entry of the customer's list, so this relies on the newest quote being listed first.
  std::string quote(const std::string& status) {
    std::ostringstream out, err;
    EXPECT_EQ(staff::run_command(server_.app(),
                                 {"quote", "13888880000", status, first_pattern_id()}, out, err),
              0)
        << err.str();
    auto list = http_.get("/quotes/mine?limit=1", token_).json();
    return list["items"][0]["id"];
  }
  HttpResult decide(const std::string& id, const std::string& decision, const std::string& token) {
    return http_.post("/quotes/drafts/" + id + "/decision", Json{{"decision", decision}}, token);
  }
};

TEST_F(Quotes, DetailHoldsEveryFieldAndItsHistoryOldestFirst) {
  std::string id = quote("quoted");
  auto item = http_.get("/quotes/mine/" + id, token_).json()["item"];
  for (auto key : {"id", "clientId", "company", "email", "message", "status"})
    EXPECT_TRUE(item[key].is_string()) << key;
  EXPECT_EQ(item["status"], "quoted");
  std::vector<std::string> history;
  for (const auto& v : item["versions"]) history.push_back(v["status"]);
  // A quote created as quoted also gets the earlier steps in its history, ending with its current
  // status.
  EXPECT_EQ(history, (std::vector<std::string>{"draft", "in_review", "quoted"}));
  EXPECT_EQ(item["clientId"], http_.get("/me/session", token_).json()["id"]);
}

TEST_F(Quotes, OnlyAQuotedQuoteCanBeDecided) {
  // Each round makes a new quote in that status. Already accepted or rejected ones are refused as
  // well, so a decision is final.
  for (auto status : {"draft", "in_review", "accepted", "rejected", "cancelled"}) {
    auto r = decide(quote(status), "accepted", token_);
    EXPECT_EQ(r.status, 409) << status;
    EXPECT_EQ(r.json()["message"], "这份报价当前不能确认或拒绝");
  }
  std::string id = quote("quoted");
  // An unknown decision is refused as bad input and leaves the quote open, which is why the
  // rejection below still works.
  EXPECT_EQ(decide(id, "maybe", token_).status, 400);
  auto rejected = decide(id, "rejected", token_);
  ASSERT_EQ(rejected.status, 200);
  EXPECT_EQ(rejected.json()["item"]["status"], "rejected");
  // Only an acceptance creates an order, so a rejection's answer carries none.
  EXPECT_FALSE(rejected.json().contains("order"));
  EXPECT_EQ(rejected.json()["item"]["versions"].back()["status"], "rejected");
  EXPECT_EQ(decide(id, "accepted", token_).status, 409);
}

TEST_F(Quotes, RacingAcceptancesCreateExactlyOneOrder) {
  std::string id = quote("quoted");
  int before = http_.get("/orders", token_).json()["page"]["total"];
  // Sized before the threads start and never resized, so each racer can write its own element
  // without a lock. The results are read only after the joins.
  std::vector<int> statuses(4);
  std::vector<std::thread> racers;
  for (size_t i = 0; i < statuses.size(); ++i)
    racers.emplace_back([&, i] {
      // Each racer has its own client and so its own connection; sharing http_ would put the
      // requests on one client instead of letting them compete.
      statuses[i] =
          HttpClient(server_.port())
              .post("/quotes/drafts/" + id + "/decision", Json{{"decision", "accepted"}}, token_)
              .status;
    });
  for (auto& t : racers) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  // The losers find the quote already decided and get the same status as any late decision; a
  // second 200 would mean a second order.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), 3);
  auto orders = http_.get("/orders", token_).json();
  EXPECT_EQ(orders["page"]["total"].get<int>(), before + 1);
  EXPECT_EQ(orders["items"][0]["timeline"][0]["note"], "客户确认报价，订单已建立，等待排产");
}

TEST_F(Quotes, ListFiltersAndAnotherCustomerIsRefused) {
  quote("draft");
  std::string id = quote("quoted");
  EXPECT_EQ(http_.get("/quotes/mine?status=quoted", token_).json()["page"]["total"], 1);
  // Six characters from inside the id are enough for the search to match, and they must not match
  // the draft created above.
  EXPECT_EQ(http_.get("/quotes/mine?q=" + id.substr(6, 6), token_).json()["page"]["total"], 1);
  EXPECT_EQ(http_.get("/quotes/mine?status=open", token_).status, 400);
  std::string other = sign_up("13888881111");
  EXPECT_EQ(http_.get("/quotes/mine", other).json()["page"]["total"], 0);
  // Another customer gets the same answer as for a quote that does not exist, so the status does
  // not reveal that it does.
  EXPECT_EQ(http_.get("/quotes/mine/" + id, other).status, 404);
  EXPECT_EQ(decide(id, "accepted", other).status, 404);
  // The refused decision must have changed nothing: the owner still sees the quote as open.
  EXPECT_EQ(http_.get("/quotes/mine/" + id, token_).json()["item"]["status"], "quoted");
}

}  // namespace
}  // namespace talvero::test
