#include "service/library_index.h"

#include <sstream>

#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using service::fold_search_text;
using service::LibraryIndex;

TEST(LibrarySearchText, FoldsCaseAndFullWidthFormsOnly) {
  struct Case {
    std::string text, folded;
  };
  for (auto& c : std::vector<Case>{
           {"TV-MF-101", "tv-mf-101"},
           {"ＴＶ－ＭＦ－１０１", "tv-mf-101"},    // full-width letters, digits and hyphen
           {"木纹　ＷＡＬＮＵＴ", "木纹 walnut"},  // the ideographic space
           {"！～", "!~"},                         // the ends of the full-width block
           {"直纹白橡 Ｏak", "直纹白橡 oak"},
           {"ÄÖ ｶﾀｶﾅ", "ÄÖ ｶﾀｶﾅ"},  // neither ASCII nor its full-width forms
           {"", ""},
       })
    EXPECT_EQ(fold_search_text(c.text), c.folded) << c.text;
}

// Every query answers what a plain substring search of every text answers, in catalogue order,
// whether the index serves it (three bytes and more) or the short query's scan.
TEST(LibraryIndex, AnswersWhatASubstringSearchAnswers) {
  std::vector<std::string> texts = {
      "tv-mf-101 直纹白橡 straight white oak 同纹地板 matched floor",
      "tv-mh-201 直纹胡桃 straight walnut 同纹家居 matched home",
      "tv-st-301 岩境灰 rock grey 岩境 stone",
      "tv-gc-000011 木纹 000011 wood 000011 generated 扩展测试系列",
      "tv-gc-000012 石纹 000012 stone 000012 generated 扩展测试系列",
      "tv-gc-000110 木纹 000110 wood 000110 generated 扩展测试系列",
  };
  struct Case {
    std::string query;
    std::vector<uint32_t> want;
  };
  for (auto& c : std::vector<Case>{
           {"tv-gc-0000", {3, 4}},  // a code's prefix
           {"tv-mf-101", {0}},      // a whole code
           {"直纹", {0, 1}},        // a Chinese name's part
           {"岩境", {2}},           // a series label
           {"木纹 000", {3, 5}},    // name and number across a space
           {"matched", {0, 1}},     // a series key
           {"stone", {2, 4}},
           {"11", {3, 5}},            // shorter than a trigram
           {"纹", {0, 1, 3, 4, 5}},   // one character: three bytes
           {"", {0, 1, 2, 3, 4, 5}},  // everything
           {"oak walnut", {}},        // trigrams all present, not in this order
           {"no-such-pattern", {}},
           {std::string(160, 'a'), {}},  // the longest query the client sends
           {"tv-gc-000011 木纹 000011 wood 000011 generated 扩展测试系列", {3}},
       }) {
    EXPECT_EQ(LibraryIndex(texts).find(c.query), c.want) << c.query;
    std::vector<uint32_t> scanned;
    for (uint32_t i = 0; i < texts.size(); ++i)
      if (texts[i].find(c.query) != std::string::npos) scanned.push_back(i);
    EXPECT_EQ(c.want, scanned) << c.query;
  }
}

using LibrarySearch = ServerTest;

std::vector<std::string> codes_of(const Json& library) {
  std::vector<std::string> out;
  for (const auto& it : library["items"]) out.push_back(it["code"]);
  return out;
}

// Queries as the client sends them, through the route: case, full-width forms and white space
// around the text change nothing, and the order is the catalogue's.
TEST_F(LibrarySearch, QueriesWrittenDifferentlyAnswerTheSamePatterns) {
  struct Case {
    std::string query, same_as;
  };
  for (auto& c : std::vector<Case>{
           {"search=TV-MF", "search=tv-mf"},
           {"search=%EF%BC%B4%EF%BC%B6%EF%BC%8D%EF%BC%AD%EF%BC%A6", "search=tv-mf"},  // ＴＶ－ＭＦ
           {"search=+WalNut+", "search=walnut"},
           {"search=%E3%80%80oak%E3%80%80", "search=oak"},  // ideographic spaces around
           {"search=%E5%B2%A9%E5%A2%83", "series=stone"},   // 岩境, the stone series' label
           {"search=", ""},
           {"search=+++", ""},
       }) {
    auto got = http_.get("/catalog/library?" + c.query).json();
    auto want = http_.get("/catalog/library?" + c.same_as).json();
    EXPECT_FALSE(codes_of(want).empty()) << c.same_as;
    EXPECT_EQ(codes_of(got), codes_of(want)) << c.query;
    EXPECT_EQ(got["categories"], want["categories"]) << c.query;
  }
  auto all = codes_of(library());
  auto some = codes_of(http_.get("/catalog/library?search=tv-").json());
  EXPECT_TRUE(std::is_sorted(some.begin(), some.end(), [&](auto& a, auto& b) {
    return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
  }));
  EXPECT_TRUE(
      codes_of(http_.get("/catalog/library?search=" + std::string(160, 'x')).json()).empty());
}

// The next query after a change of the catalogue, also one the staff console makes, sees it.
TEST_F(LibrarySearch, TheNextQueryAfterAChangeSeesIt) {
  auto staff = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    EXPECT_EQ(staff::run_command(server_.app(), args, out, err), 0) << err.str();
  };
  auto codes = [&](const std::string& q) {
    return codes_of(http_.get("/catalog/library?" + q).json());
  };
  auto steel_count = [&] { return http_.get("/catalog/steel-reference").json()["items"].size(); };
  ASSERT_EQ(codes("search=tv-mf-101"), std::vector<std::string>{"TV-MF-101"});
  size_t steel = steel_count();
  auto id = http_.get("/catalog/library?search=tv-mf-101").json()["items"][0]["id"];

  staff({"hide-pattern", id});
  EXPECT_TRUE(codes("search=tv-mf-101").empty());
  EXPECT_EQ(steel_count(), steel - 1);
  staff({"show-pattern", id});
  EXPECT_EQ(codes("search=tv-mf-101"), std::vector<std::string>{"TV-MF-101"});

  EXPECT_TRUE(codes("search=tv-gc-000").empty());
  staff({"grow-catalog", "3"});
  EXPECT_EQ(codes("search=tv-gc-000").size(), 3u);
  EXPECT_EQ(steel_count(), steel + 3);
  auto categories = http_.get("/catalog/library").json()["categories"];
  EXPECT_EQ(categories.back()["id"], "generated");
}

}  // namespace
}  // namespace talvero::test
