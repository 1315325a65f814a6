#include "fuzz_app.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "core/json_fields.h"

namespace talvero::fuzz {
namespace {

namespace fs = std::filesystem;

fs::path& data_dir() {
  static fs::path dir;
  return dir;
}

void remove_data_dir() {
  std::error_code ignored;
  fs::remove_all(data_dir(), ignored);
}

}  // namespace

App& app() {
  static App* made = [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    data_dir() = fs::temp_directory_path() / ("talvero-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(data_dir());
    AppOptions options;
    options.data_dir = data_dir();
    // Sign-ins cost microseconds and the demo pictures are small: the target's time goes to
    // the inputs, not to hashing PINs and painting pictures.
    options.hash_cost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    options.seed.picture_scale = 0.25;
    std::atexit(remove_data_dir);
    // Never destroyed: targets may still use it from the fuzzer's exit handlers.
    return new App(options);
  }();
  return *made;
}

const std::string& customer_token() {
  static const std::string token = [] {
    http::Request request;
    request.method = "POST";
    request.path = "/auth/register";
    request.body = R"({"phone":"13800009999","pin":"1234","displayName":"模糊测试"})";
    auto response = app().router().dispatch(request);
    auto body = Json::parse(response.body, nullptr, false);
    if (response.status != 201 || !body.contains("token"))
      throw std::runtime_error("cannot register the fuzzing customer: " + response.body);
    return body["token"].get<std::string>();
  }();
  return token;
}

std::string_view take_part(std::string_view& input) {
  auto end = input.find('\xff');
  auto part = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return part;
}

}  // namespace talvero::fuzz
