// Messages of the script bridge with any command, document address and notice arguments: only
// known commands are read, only the private origin's documents may send them, and a notice is
// made only for a whole count from 1 to its bound, which it shows.
#include <cmath>
#include <cstring>
#include <string>

#include "check.h"
#include "core/bridge_protocol.h"
#include "core/unread_notice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  double count = 0;
  size_t head = std::min(size, sizeof count);
  std::memcpy(&count, data, head);
  std::string_view input(reinterpret_cast<const char*>(data) + head, size - head);
  auto split = input.find('\xff');
  auto first = input.substr(0, split);
  auto rest = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  if (is_private_origin_document(first)) FUZZ_CHECK(first.starts_with("talvero://localhost/"));
  if (auto command = parse_bridge_command(first)) (void)required_capability(*command);

  if (auto notice = unread_notice(count, rest)) {
    FUZZ_CHECK(count >= 1 && count <= kMaxNoticeCount && std::floor(count) == count);
    FUZZ_CHECK(notice->body.find(std::to_string(int(count))) != std::string::npos ||
               notice->summary.find(std::to_string(int(count))) != std::string::npos);
  }
  return 0;
}
