// Sign-in lockout holds however the guesses are timed: wrong PINs sent at the same moment are
// checked at most as often as the lockout allows.
#include <latch>

#include "service/auth_service.h"
#include "tests/serving.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

TEST(Lockout, ParallelWrongPinsAreCheckedAtMostTheLockoutsNumberOfTimes) {
  // A PIN hash that takes a few milliseconds, as a real one does, so the guesses overlap.
  auto options = test_options(fresh_data_dir());
  options.hash_cost = {2, 4u << 20};
  {
    App app(options);
    Serving serving(app.router());
    auto http = serving.client();
    ASSERT_EQ(http.post("/auth/register", Json{{"phone", "13877770000"}, {"pin", "1234"}}).status,
              201);

    constexpr int kGuesses = 24;
    std::vector<int> statuses(kGuesses);
    std::latch ready(kGuesses);
    std::vector<std::thread> guessers;
    for (int i = 0; i < kGuesses; ++i)
      guessers.emplace_back([&, i] {
        auto client = serving.client();
        client.get("/health");  // connected before the moment
        ready.arrive_and_wait();
        statuses[i] =
            client.post("/auth/login", Json{{"phone", "13877770000"}, {"pin", "9999"}}).status;
      });
    for (auto& t : guessers) t.join();

    auto checked = std::count(statuses.begin(), statuses.end(), 401);
    EXPECT_LE(checked, service::AuthService::kMaxFailures);
    EXPECT_EQ(checked + std::count(statuses.begin(), statuses.end(), 429), kGuesses);
    // Locked now, even for the right PIN.
    EXPECT_EQ(http.post("/auth/login", Json{{"phone", "13877770000"}, {"pin", "1234"}}).status,
              429);
  }
  std::filesystem::remove_all(options.data_dir);
}

}  // namespace
}  // namespace talvero::test
