// A pattern file as staff import it from a folder: any bytes under any of the taken names end
// as one pattern or as one file skipped with its reason, never as a failed import.
#include <filesystem>
#include <fstream>
#include <string>

#include "check.h"
#include "fuzz_app.h"
#include "seed/catalog_growth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvero;
  namespace fs = std::filesystem;
  if (size == 0) return 0;
  static const char* const kNames[] = {".png", ".jpg", ".JPEG", ".webp"};
  static int imports = 0;
  auto& app = fuzz::app();
  // A folder of its own for each file, and a code of its own: a second import of one code is
  // skipped as imported already before its file is read.
  auto dir = fs::temp_directory_path() / ("talvero-fuzz-import-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / ("F" + std::to_string(++imports) + kNames[data[0] & 3]), std::ios::binary)
      .write(reinterpret_cast<const char*>(data) + 1, std::streamsize(size - 1));

  auto outcomes = seed::import_patterns(app.db(), app.blobs(), dir, "");
  FUZZ_CHECK(outcomes.size() == 1);
  FUZZ_CHECK(outcomes[0].id.empty() != outcomes[0].note.empty());
  fs::remove_all(dir);
  return 0;
}
