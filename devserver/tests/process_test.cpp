// The server as a process: every stop signal stops it, whenever it arrives; a second server on
// the same port or data directory is refused; so is a data directory it cannot write.
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <future>

#include "tests/model_fixture.h"
#include "tests/process_util.h"
#include "tests/raw_connection.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// How long a start or a stop may take: under the sanitizers, on a loaded machine, a start that
// loads the libraries and reads a model took a minute.
constexpr auto kLimit = 120s;

bool exited_with_zero(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Until serve has put its handler in place (while the program is still being loaded, say) the
// default action ends the process: that is a stop too. From then on only exit status 0 is.
bool stopped_cleanly(const std::optional<int>& status, bool handled = true) {
  return exited_with_zero(status) ||
         (!handled && status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

// Whether the process catches SIGTERM now (its SigCgt mask in /proc).
bool catches_sigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigCgt:"))
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

int exit_code(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(Process, SigtermAtAnyMomentOfTheStartStopsTheServer) {
  // From process start to well after the ready line; -1 waits for the ready line first, -2
  // only for the handler (the data directory is still being made ready then).
  std::vector<int> delays_ms{0, 1, 3, 10, 30, 100, 300, -2, -1};
  std::vector<std::future<std::string>> runs;
  std::atomic<bool> handled_any = false;
  for (int delay : delays_ms)
    runs.push_back(std::async(std::launch::async, [delay, &handled_any] {
      auto dir = fresh_data_dir();
      std::optional<int> status;
      std::string err;
      {
        CoreProcess p(free_port(), dir);
        if (delay == -1) {
          p.wait_ready(kLimit);
        } else if (delay == -2) {
          for (int i = 0; i < 3000 && !catches_sigterm(p.pid()); ++i)
            std::this_thread::sleep_for(1ms);
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        }
        bool handled = catches_sigterm(p.pid());
        ::kill(p.pid(), SIGTERM);
        status = p.wait_exit(kLimit);
        err = p.err();
        handled_any = handled_any || handled;
        if (!stopped_cleanly(status, handled))
          err = "delay " + std::to_string(delay) + " ms: " +
                (status ? "bad exit"
                        : "still running after " + std::to_string(kLimit.count()) + " s") +
                ": " + err;
        else
          err.clear();
      }
      fs::remove_all(dir);
      return err;
    }));
  for (auto& run : runs) EXPECT_EQ(run.get(), "");
  EXPECT_TRUE(handled_any);  // else the cases above tried only the program's loading
}

// A request whose body is still arriving when SIGTERM comes is answered; then the server ends
// with status 0, as a supervisor expects of a clean stop.
TEST(Process, SigtermWhileARequestIsInFlightAnswersItThenExitsWithZero) {
  auto dir = fresh_data_dir();
  int port = free_port();
  {
    CoreProcess p(port, dir);
    ASSERT_TRUE(p.wait_ready(kLimit)) << p.err();
    std::string body = R"({"image":")" + std::string(2000, 'A') + R"(","mode":"whole"})";
    RawConnection c(port);
    ASSERT_TRUE(
        c.send("POST /api/v1/recognition/search HTTP/1.1\r\nHost: x\r\n"
               "Content-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1000)));
    std::this_thread::sleep_for(200ms);  // the head is read and the body begun
    ::kill(p.pid(), SIGTERM);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(c.send(body.substr(1000)));
    auto reply = c.read_until("\r\n\r\n", 10s);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 ")) << reply;
    EXPECT_TRUE(exited_with_zero(p.wait_exit(kLimit))) << p.err();
  }
  fs::remove_all(dir);
}

TEST(Process, ASecondServerOnThePortOrTheDataDirectoryIsRefused) {
  auto dir = fresh_data_dir(), other = fresh_data_dir();
  int port = free_port();
  CoreProcess first(port, dir);
  ASSERT_TRUE(first.wait_ready(kLimit)) << first.err();

  CoreProcess same_port(port, other);
  EXPECT_EQ(exit_code(same_port.wait_exit(kLimit)), 1);
  EXPECT_NE(same_port.err().find("cannot listen on 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << same_port.err();
  CoreProcess same_dir(free_port(), dir);
  EXPECT_EQ(exit_code(same_dir.wait_exit(kLimit)), 1);
  EXPECT_NE(same_dir.err().find("already serves the data directory"), std::string::npos)
      << same_dir.err();

  // The first one still serves every request alone.
  HttpClient http(port);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(http.get("/health").status, 200);
  ::kill(first.pid(), SIGTERM);
  EXPECT_TRUE(stopped_cleanly(first.wait_exit(kLimit)));
  fs::remove_all(dir);
  fs::remove_all(other);
}

void make_read_only(const fs::path& path, bool read_only) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write,
                  read_only ? fs::perm_options::remove : fs::perm_options::add);
}

TEST(Process, AReadOnlyDataDirectoryOrDatabaseIsRefused) {
  for (bool whole_directory : {true, false}) {
    auto dir = fresh_data_dir();
    std::vector<fs::path> read_only{dir / "core.sqlite"};
    if (whole_directory) {
      for (const auto& entry : fs::recursive_directory_iterator(dir))
        read_only.push_back(entry.path());
      read_only.push_back(dir);
    }
    for (const auto& path : read_only) make_read_only(path, true);
    {
      CoreProcess p(free_port(), dir, /*without_override=*/true);
      EXPECT_EQ(exit_code(p.wait_exit(kLimit)), 1);
      EXPECT_NE(p.err().find("cannot be written"), std::string::npos) << p.err();
      EXPECT_EQ(p.out(), "");  // no ready line
    }
    for (const auto& path : read_only) make_read_only(path, false);
    fs::remove_all(dir);
  }
}

// Without a usable model the server still starts, says in one line what is missing, and
// searches with the classical engine: a missing folder, weights cut short, and garbage.
TEST(Process, AMissingOrBrokenModelLeavesTheClassicalEngine) {
  auto root = fs::temp_directory_path() / ("talvero-models-" + std::to_string(::getpid()));
  write_tiny_model(root / "partial");
  fs::resize_file(root / "partial" / "model.safetensors",
                  fs::file_size(root / "partial" / "model.safetensors") / 2);
  write_tiny_model(root / "garbage");
  std::ofstream(root / "garbage" / "model.safetensors", std::ios::trunc) << "not weights";
  for (auto* model : {"absent", "partial", "garbage"}) {
    auto dir = fresh_data_dir();
    {
      CoreProcess p(free_port(), dir, false, {"--model-dir", (root / model).string()});
      ASSERT_TRUE(p.wait_ready(kLimit)) << model << ": " << p.err();
      auto err = p.err();
      EXPECT_NE(err.find("visual search model unusable"), std::string::npos) << model << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << model << ": " << err;
      auto port = std::stoi(p.out().substr(p.out().find("127.0.0.1:") + 10));
      Json status = HttpClient(port).get("/recognition/status").json();
      EXPECT_EQ(status["engine"], "classical") << model;
      ::kill(p.pid(), SIGTERM);
      EXPECT_TRUE(stopped_cleanly(p.wait_exit(kLimit))) << model;
    }
    fs::remove_all(dir);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace talvero::test
