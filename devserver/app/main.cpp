// talvero-core-dev: the local development core API (serve) and its staff console (staff).
#include <sodium.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/model_source.h"
#include "app/stop_signals.h"
#include "core/memory.h"
#include "http/server.h"
#include "staff/console.h"
#include "store/db.h"

namespace {

using talvero::App;
using talvero::AppOptions;

constexpr const char* kUsage =
    "usage: talvero-core-dev serve [--port N] [--data-dir DIR] [MODEL]\n"
    "       talvero-core-dev staff [--data-dir DIR] [MODEL] <command> [args]   (staff help: "
    "list)\n"
    "MODEL, the visual search's pretrained model: --model HUB_ID (default "
    "facebook/dinov2-small, from the model hub's cache), --model-dir DIR, or --no-model\n";

// Starts from the defaults, so parse only overwrites what the command line names. `rest` must stay
// empty for serve. For staff it holds the command and its arguments.
struct Args {
  int port = 4000;
  std::filesystem::path data_dir = talvero::default_data_dir();
  talvero::ModelChoice model;
  std::vector<std::string> rest;
};

// Reads the options anywhere before the command; the rest is kept in order.
bool parse(int argc, char** argv, Args& args) {
  // argv[0] is the program and argv[1] the mode, which main has already checked.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-model") {
      args.model.disabled = true;
    } else if ((a == "--port" || a == "--data-dir" || a == "--model" || a == "--model-dir") &&
               i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--data-dir") {
        args.data_dir = v;
        continue;
      }
      if (a == "--model") {
        args.model.hub_id = v;
        continue;
      }
      if (a == "--model-dir") {
        args.model.folder = v;
        continue;
      }
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), args.port);
      // from_chars stops at the first character that is not a digit, so the end is checked too:
      // "80x" reads as 80 but is refused. So are "0" and "70000", which fit an int but are no
      // usable port.
      if (ec != std::errc() || end != v.data() + v.size() || args.port < 1 || args.port > 65535)
        return false;
    } else if (a.starts_with("--") && args.rest.empty()) {
      // An unknown option, or a known one with its value missing, is refused only while no command
      // word has been seen. After that it goes into `rest`, so a staff command can have options of
      // its own.
      return false;
    } else {
      args.rest.push_back(a);
    }
  }
  return true;
}

// Room for many connections: the soft limit on open files is often 1,024.
void raise_open_file_limit() {
  rlimit limit{};
  // A process may raise its soft limit up to the hard one without privileges. A failure here is
  // ignored and the server runs with the limit it had.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The visual search with its model, or, saying why in one line, without it.
talvero::service::RecognitionOptions recognition_options(const Args& args) {
  talvero::service::RecognitionOptions options;
  auto model = talvero::load_model(args.model);
  if (!model.problem.empty()) std::cerr << "talvero-core-dev: " << model.problem << std::endl;
  options.embedder = std::move(model.embedder);
  options.model = model.name;
  return options;
}

// Locals are destroyed in reverse order, and the order here relies on it: server, then app, then
// the directory lock, then the signals. Returns 2 for bad usage, 1 for a failed start and 0 after
// a requested stop.
int serve(const Args& args) {
  if (!args.rest.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  talvero::StopSignals signals;
  raise_open_file_limit();
  talvero::keep_freed_memory();
  std::filesystem::create_directories(args.data_dir);
  // Taken before App opens the database, and held until serve returns. The directory has to exist
  // by now, hence the call above.
  auto lock = talvero::store::DirectoryLock::acquire(args.data_dir);
  if (!lock) {
    std::cerr << "talvero-core-dev: " << lock.failure().message << "\n";
    return 1;
  }
  // The empty braces leave the hash cost and the seed options at their defaults.
  App app(AppOptions{args.data_dir, {}, {}, recognition_options(args)});
  talvero::http::HttpServer server(app.router());
  auto port = server.bind(args.port);
  if (!port) {
    std::cerr << "talvero-core-dev: " << port.failure().message << "\n";
    return 1;
  }
  // False means a signal came during the start. That is a requested stop, so the exit code is 0
  // and the server never runs.
  if (!signals.attach(server)) return 0;
  std::cout << "talvero-core-dev listening on http://127.0.0.1:" << *port << "/api/v1 (data "
            << args.data_dir.string() << ")" << std::endl;
  server.run();
  // From here a late signal finds no server to stop, so it cannot touch `server` once that is
  // destroyed.
  signals.detach();
  return 0;
}

// Help is answered before App is built, so it needs neither data nor model. A missing command
// prints the same text but returns 2.
int staff(const Args& args) {
  if (args.rest.empty() || args.rest[0] == "help") {
    std::cout << talvero::staff::usage();
    return args.rest.empty() ? 2 : 0;
  }
  talvero::keep_freed_memory();
  App app(AppOptions{args.data_dir, {}, {}, recognition_options(args)});
  return talvero::staff::run_command(app, args.rest, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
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
  // Exceptions from the start, such as a data directory that cannot be created, end as one line
  // and exit code 1.
  try {
    return mode == "serve" ? serve(args) : staff(args);
  } catch (const std::exception& e) {
    std::cerr << "talvero-core-dev: " << e.what() << "\n";
    return 1;
  }
}
