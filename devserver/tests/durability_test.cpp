// A server killed in the middle of writes keeps every write it acknowledged.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "store/conversations_store.h"
#include "tests/process_util.h"
#include "tests/test_env.h"

extern char** environ;

namespace talvero::test {
namespace {

TEST(Durability, AcknowledgedMessagesSurviveAKill) {
  auto dir = fresh_data_dir();
  int port = free_port();
  std::string port_text = std::to_string(port), dir_text = dir.string();
  const char* argv[] = {TALVERO_CORE_DEV_BINARY, "serve", "--port", port_text.c_str(), "--data-dir",
                        dir_text.c_str(),        nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, TALVERO_CORE_DEV_BINARY, nullptr, nullptr,
                        const_cast<char* const*>(argv), environ),
            0);
  HttpClient http(port);
  for (int i = 0; i < 1000 && http.get("/health").status != 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
  kill(pid, SIGKILL);
  writer.join();
  int status = 0;
  waitpid(pid, &status, 0);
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
