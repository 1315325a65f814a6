// A server killed in the middle of writes keeps every write it acknowledged.
#include <signal.h>

#include <chrono>
#include <thread>

#include "store/conversations_store.h"
#include "tests/process_util.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

TEST(Durability, AcknowledgedMessagesSurviveAKill) {
  auto dir = fresh_data_dir();
  int port = free_port();
  CoreProcess server(port, dir);
  ASSERT_TRUE(server.wait_ready(std::chrono::seconds(10))) << server.err();
  HttpClient http(port);
  auto reg = http.post("/auth/register", Json{{"phone", "13900009999"}, {"pin", "1234"}});
  std::string token = reg.json()["token"];
  std::string conv = http.post("/conversations?response=summary", Json{{"title", "t"}}, token)
                         .json()["item"]["id"];

  // A second client keeps writing while the server is killed; only acknowledged writes count.
  std::atomic<int> acknowledged{0};
  std::thread writer([&] {
    HttpClient w(port);
    for (int i = 0;; ++i) {
      auto r = w.post("/conversations/" + conv + "/messages?response=summary",
                      Json{{"text", "m"}, {"clientMessageId", "k" + std::to_string(i)}}, token);
      if (r.status != 201) break;
      acknowledged = i + 1;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(server.pid(), SIGKILL);
  writer.join();
  ASSERT_TRUE(server.wait_exit(std::chrono::seconds(5)));
  ASSERT_GT(acknowledged.load(), 0);

  App app(test_options(dir));
  store::ConversationsStore conversations(app.db());
  auto customer = store::AccountsStore(app.db()).by_phone("13900009999");
  ASSERT_TRUE(customer);
  auto row = conversations.find(customer->id, conv);
  ASSERT_TRUE(row);
  // The system message plus every acknowledged one (a last unacknowledged one may be there too).
  EXPECT_GE(conversations.message_count(row->id), acknowledged.load() + 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace talvero::test
