/*
 * Checks how suggested names are cleaned and shortened, and how taken names are numbered. A set of
 * paths stands in for the disk, so no file is touched.
 */
#include "core/download_target.h"

#include <gtest/gtest.h>

#include <set>

namespace talvero {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  std::string suggested;
  std::string saved;
};

class SafeFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeFileNames, StayASingleNameInsideTheFolder) {
  EXPECT_EQ(safe_file_name(GetParam().suggested), GetParam().saved);
}

// Both kinds of slash separate components on any platform, "dir/" leaves an empty last component
// and so the fallback, and inner dots, quotes and non-ASCII text survive.
INSTANTIATE_TEST_SUITE_P(
    WhateverThePageSuggests, SafeFileNames,
    ::testing::Values(NameCase{"烟熏木纹-original.png", "烟熏木纹-original.png"},
                      NameCase{"../../.bashrc", "bashrc"}, NameCase{"/etc/passwd", "passwd"},
                      NameCase{"..\\..\\boot.ini", "boot.ini"}, NameCase{"a/../../b.pdf", "b.pdf"},
                      NameCase{"..", "download"}, NameCase{"", "download"},
                      NameCase{"dir/", "download"}, NameCase{"  .hidden  ", "hidden"},
                      NameCase{"report.pdf.", "report.pdf"},
                      NameCase{"tab\there\nnew.txt", "tabherenew.txt"},
                      NameCase{"quote \"x\".pdf", "quote \"x\".pdf"}));

TEST(SafeFileNames, LongNamesKeepTheirExtensionAndWholeCharacters) {
  std::string stem;
  for (int i = 0; i < 100; ++i) stem += "岚";  // 300 bytes
  auto name = safe_file_name(stem + ".png");
  EXPECT_LE(name.size(), 255u);
  EXPECT_TRUE(name.ends_with(".png"));
  // The extension takes 4 of the 255 bytes, leaving 251 for the stem; whole three-byte characters
  // fill 249, so the name has 253 bytes.
  EXPECT_EQ((name.size() - 4) % 3, 0u);  // no cut character
}

TEST(DownloadTarget, NeverOverwritesAnExistingFile) {
  std::set<fs::path> taken{"/home/u/Downloads/a.pdf", "/home/u/Downloads/a (1).pdf",
                           "/home/u/Downloads/notes"};
  auto exists = [&](const fs::path& p) { return taken.count(p) > 0; };
  EXPECT_EQ(download_target("/home/u/Downloads", "a.pdf", exists), "/home/u/Downloads/a (2).pdf");
  EXPECT_EQ(download_target("/home/u/Downloads", "b.pdf", exists), "/home/u/Downloads/b.pdf");
  // Without an extension the number goes at the very end.
  EXPECT_EQ(download_target("/home/u/Downloads", "notes", exists), "/home/u/Downloads/notes (1)");
  // The folder part is stripped before the lookup, so this collides with the same two files as
  // plain "a.pdf".
  EXPECT_EQ(download_target("/home/u/Downloads", "../a.pdf", exists),
            "/home/u/Downloads/a (2).pdf");
}

}  // namespace
}  // namespace talvero
