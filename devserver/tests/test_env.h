// The server under test: started in-process on a free port over a fresh copy of a seeded data
// directory, with a cheap PIN hash so sign-ins cost microseconds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/app.h"
#include "http/server.h"
#include "tests/http_client.h"

namespace talvero::test {

// A fresh data directory holding the seeded catalogue (copied from a template that the first
// test process of this build makes once).
std::filesystem::path fresh_data_dir();
AppOptions test_options(const std::filesystem::path& dir);

class TestServer {
 public:
  TestServer();
  ~TestServer();

  App& app() { return *app_; }
  int port() const { return port_; }
  const std::filesystem::path& dir() const { return dir_; }
  HttpClient client() const { return HttpClient(port_); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
  std::unique_ptr<http::HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

// Base fixture: a server per test, and sign-up of customers.
class ServerTest : public ::testing::Test {
 protected:
  TestServer server_;
  HttpClient http_ = server_.client();

  // Registers a customer and answers the token.
  std::string sign_up(const std::string& phone, const std::string& name = "测试客户");
  std::string first_pattern_id();
  Json library();
};

}  // namespace talvero::test
