// The Range header against files of any size: an answer never reaches past the file, a partial
// answer is never empty, and its Content-Range says what it holds.
#include <cstring>
#include <string>

#include "check.h"
#include "http/byte_range.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  // The first eight bytes are the file's size, the rest the header.
  uint64_t file_size = 0;
  size_t head = std::min<size_t>(size, sizeof file_size);
  std::memcpy(&file_size, data, head);
  if (file_size >> 62) file_size >>= 2;  // sizes up to an exabyte, beside the small ones
  std::string_view header(reinterpret_cast<const char*>(data) + head, size - head);

  auto answer = http::answer_range(header, file_size);
  FUZZ_CHECK(answer.status == 200 || answer.status == 206 || answer.status == 416);
  if (answer.status == 206) {
    FUZZ_CHECK(answer.length > 0);
    FUZZ_CHECK(answer.offset < file_size && answer.length <= file_size - answer.offset);
    FUZZ_CHECK(answer.content_range == "bytes " + std::to_string(answer.offset) + "-" +
                                           std::to_string(answer.offset + answer.length - 1) + "/" +
                                           std::to_string(file_size));
  } else if (answer.status == 416) {
    FUZZ_CHECK(answer.content_range == "bytes */" + std::to_string(file_size));
  }
  return 0;
}
