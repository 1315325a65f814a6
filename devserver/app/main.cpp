// talvero-core-dev: the local development core API (serve) and its staff console (staff).
#include <signal.h>
#include <sodium.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "http/server.h"
#include "staff/console.h"

namespace {

using talvero::App;
using talvero::AppOptions;

constexpr const char* kUsage =
    "usage: talvero-core-dev serve [--port N] [--data-dir DIR]\n"
    "       talvero-core-dev staff [--data-dir DIR] <command> [args]   (staff help: list)\n";

struct Args {
  int port = 4000;
  std::filesystem::path data_dir = talvero::default_data_dir();
  std::vector<std::string> rest;
};

// Reads --port and --data-dir anywhere before the command; the rest is kept in order.
bool parse(int argc, char** argv, Args& args) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--port" || a == "--data-dir") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--data-dir") {
        args.data_dir = v;
        continue;
      }
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), args.port);
      if (ec != std::errc() || end != v.data() + v.size() || args.port < 1 || args.port > 65535)
        return false;
    } else if (a.starts_with("--") && args.rest.empty()) {
      return false;
    } else {
      args.rest.push_back(a);
    }
  }
  return true;
}

int serve(const Args& args) {
  if (!args.rest.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Signals go to one waiting thread, which stops the server cleanly.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  App app(AppOptions{args.data_dir, {}, {}});
  talvero::http::HttpServer server(app.router());
  auto port = server.bind(args.port);
  if (!port) {
    std::cerr << "talvero-core-dev: " << port.failure().message << "\n";
    return 1;
  }
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.stop();
  });
  std::cout << "talvero-core-dev listening on http://127.0.0.1:" << *port << "/api/v1 (data "
            << args.data_dir.string() << ")" << std::endl;
  server.run();
  // run() also returns if the server failed; wake the stopper so it can be joined.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}

int staff(const Args& args) {
  if (args.rest.empty() || args.rest[0] == "help") {
    std::cout << talvero::staff::usage();
    return args.rest.empty() ? 2 : 0;
  }
  App app(AppOptions{args.data_dir, {}, {}});
  return talvero::staff::run_command(app, args.rest, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::cerr << "talvero-core-dev: libsodium failed to start\n";
    return 1;
  }
  Args args;
  std::string mode = argc > 1 ? argv[1] : "";
  if ((mode != "serve" && mode != "staff") || !parse(argc, argv, args)) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    return mode == "serve" ? serve(args) : staff(args);
  } catch (const std::exception& e) {
    std::cerr << "talvero-core-dev: " << e.what() << "\n";
    return 1;
  }
}
