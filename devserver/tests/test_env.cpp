#include "tests/test_env.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>

namespace talvero::test {
namespace {

namespace fs = std::filesystem;

fs::path self_binary() {
  return fs::read_symlink("/proc/self/exe");
}

fs::path unique_temp_dir(const std::string& stem) {
  // Tests make data directories from several threads at once.
  static std::atomic<int> counter = 0;
  auto dir = fs::temp_directory_path() /
             (stem + std::to_string(getpid()) + "-" + std::to_string(++counter));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One seeded template per build of the test binary, shared by its test processes.
fs::path template_dir() {
  auto bin = self_binary();
  auto stamp = fs::last_write_time(bin).time_since_epoch().count();
  fs::path dir = bin.parent_path() / ("devserver-test-template-" + std::to_string(stamp));
  fs::path ready = dir / ".ready";
  if (fs::exists(ready)) return dir;
  int lock = open((bin.string() + ".template-lock").c_str(), O_CREAT | O_RDWR, 0644);
  flock(lock, LOCK_EX);
  if (!fs::exists(ready)) {
    // Templates of earlier builds of this binary are of no further use.
    for (const auto& entry : fs::directory_iterator(bin.parent_path()))
      if (entry.path().filename().string().starts_with("devserver-test-template-"))
        fs::remove_all(entry.path());
    // Seeded on its own thread, whose SQLite connection closes (and checkpoints) as it ends.
    std::thread([&] { App app(test_options(dir)); }).join();
    std::ofstream(ready).put('\n');
  }
  flock(lock, LOCK_UN);
  close(lock);
  return dir;
}

}  // namespace

AppOptions test_options(const fs::path& dir) {
  AppOptions o;
  o.data_dir = dir;
  o.hash_cost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
  o.seed.picture_scale = 0.25;
  return o;
}

fs::path fresh_data_dir() {
  auto from = template_dir();
  auto dir = unique_temp_dir("talvero-devserver-test-");
  // Pictures and originals are written once and never changed: linked, not copied, since the
  // largest original alone is tens of megabytes.
  for (const auto& entry : fs::directory_iterator(from)) {
    auto to = dir / entry.path().filename();
    if (entry.path().filename() == "blobs") {
      fs::copy(entry.path(), to, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    } else if (entry.path().filename() != ".ready") {
      fs::copy(entry.path(), to,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  }
  return dir;
}

TestServer::TestServer() : dir_(fresh_data_dir()) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed");
  app_ = std::make_unique<App>(test_options(dir_));
  server_ = std::make_unique<http::HttpServer>(app_->router());
  auto port = server_->bind(0);
  if (!port) throw std::runtime_error(port.failure().message);
  port_ = *port;
  thread_ = std::thread([this] { server_->run(); });
  // Ready when it answers.
  HttpClient probe(port_);
  for (int i = 0; i < 200 && probe.get("/health").status != 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TestServer::~TestServer() {
  server_->stop();
  thread_.join();
  server_.reset();
  app_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string ServerTest::sign_up(const std::string& phone, const std::string& name) {
  auto r =
      http_.post("/auth/register", Json{{"phone", phone}, {"pin", "1234"}, {"displayName", name}});
  EXPECT_EQ(r.status, 201) << r.body;
  return r.json().value("token", "");
}

Json ServerTest::library() {
  return http_.get("/catalog/library?").json();
}

std::string ServerTest::first_pattern_id() {
  return library()["items"][0]["id"];
}

}  // namespace talvero::test
