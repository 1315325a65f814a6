/*
 * Checks the public catalogue and media endpoints against the demo data: the library and its
 * filters, single patterns, steel references, product media and spaces. Several tests insist that
 * the data contains awkward entries, such as an empty thumbnail or an unmatched steel source, so
 * that clients meet those cases. Two tests reach past HTTP into the server's database, one to
 * break it and one to read a query plan.
 */
#include <algorithm>
#include <regex>
#include <set>

#include "tests/test_env.h"

namespace talvero::test {
namespace {

using Catalog = ServerTest;

TEST_F(Catalog, LibraryHoldsTheDemoCatalogueWithEveryField) {
  auto lib = library();
  EXPECT_EQ(lib["sourceReadable"], true);
  const auto& items = lib["items"];
  ASSERT_GE(items.size(), 40u);
  // Collects across all items what no single item can show; ids is compared with the item count at
  // the end, so a duplicate id makes the set smaller and fails the test.
  std::set<std::string> series, ids, match;
  int originals = 0, tiffs = 0, no_thumbnail = 0, full_sheet = 0, empty_steel = 0;
  for (const auto& it : items) {
    EXPECT_TRUE(std::regex_match(it["id"].get<std::string>(), std::regex("material-[a-f0-9]{24}")));
    ids.insert(it["id"]);
    series.insert(it["series"]);
    for (auto key : {"slug", "code", "seriesLabel", "seriesLabelEn", "category", "categoryLabel",
                     "colorFamily", "colorFamilyLabel", "shade", "texture", "textureLabel",
                     "finish", "thumbnail", "verificationStatus"})
      EXPECT_TRUE(it[key].is_string()) << key;
    for (auto key :
         {"materials", "applications", "thickness", "sheetSizes", "steelOptions", "needsReview"})
      EXPECT_TRUE(it[key].is_array()) << key;
    EXPECT_TRUE(it["name"]["zh"].is_string() && it["name"]["en"].is_string());
    EXPECT_TRUE(it["sourceVerified"].is_boolean());
    // originals, matchStatus and fullSheetImage may be absent. The contains() checks are needed
    // because operator[] on a const JSON object must not be given a missing key.
    if (it.contains("originals")) {
      ++originals;
      for (const auto& o : it["originals"]) {
        EXPECT_TRUE(std::regex_match(o["sha256"].get<std::string>(), std::regex("[a-f0-9]{64}")));
        if (o["name"].get<std::string>().ends_with(".tif")) ++tiffs;
      }
    }
    if (it.contains("matchStatus")) match.insert(it["matchStatus"]);
    if (it["thumbnail"] == "") ++no_thumbnail;
    if (it.contains("fullSheetImage")) ++full_sheet;
    // An empty string is a legal steel option here, and the demo data must contain at least one.
    for (const auto& s : it["steelOptions"])
      if (s == "") ++empty_steel;
  }
  EXPECT_EQ(ids.size(), items.size());
  EXPECT_EQ(series, (std::set<std::string>{"matched-floor", "matched-home", "solid", "stone",
                                           "metal", "urban"}));
  EXPECT_GE(originals, 10);
  EXPECT_EQ(tiffs, 1);
  // Requires the missing-model status and at least one other, so the catalogue shows more than one
  // match result.
  EXPECT_TRUE(match.count("missing-model") && match.size() >= 2);
  EXPECT_EQ(no_thumbnail, 1);
  // Strictly more than half: with 40 items at least 21 need a full sheet image.
  EXPECT_GT(full_sheet, static_cast<int>(items.size()) / 2);
  EXPECT_GT(empty_steel, 0);
}

TEST_F(Catalog, LibraryNamesItsSeriesAndOneOriginalLargeEnoughToShowProgress) {
  auto lib = library();
  // Vectors and not sets, because order is part of the check: categories must list the series in
  // the order in which the items first mention them.
  std::vector<std::string> ids, first_seen;
  for (const auto& c : lib["categories"]) {
    ids.push_back(c["id"]);
    EXPECT_TRUE(c["name"]["zh"].is_string() && c["name"]["en"].is_string()) << c.dump();
  }
  int64_t largest = 0;
  for (const auto& it : lib["items"]) {
    std::string series = it["series"];
    if (std::find(first_seen.begin(), first_seen.end(), series) == first_seen.end())
      first_seen.push_back(series);
    // value() supplies an empty array for items without originals, so the loop passes over them.
    for (const auto& o : it.value("originals", Json::array()))
      largest = std::max(largest, o["bytes"].get<int64_t>());
  }
  EXPECT_EQ(ids, first_seen);
  // 30 << 20 is 31,457,280 bytes, or 30 MiB.
  EXPECT_GE(largest, 30 << 20);
}

TEST_F(Catalog, ACatalogueThatCannotBeReadIsSaidSoNotShownEmpty) {
  // Renaming the table makes reads of patterns fail while the connection stays open. The library
  // must then report sourceReadable as false and name the database path, which sets a failed read
  // apart from an empty catalogue.
  server_.app().db().conn().exec("ALTER TABLE patterns RENAME TO patterns_gone");
  auto lib = library();
  EXPECT_EQ(lib["sourceReadable"], false);
  EXPECT_EQ(lib["items"].size(), 0u);
  EXPECT_EQ(lib["sourcePath"], server_.app().db().path());
}

TEST_F(Catalog, SearchAndSeriesFilter) {
  struct Case {
    std::string query;
    size_t at_least;
    std::string every_series;  // empty: any
  };
  // The counts are lower bounds, so patterns can be added without touching this table. tv-mf-101
  // finds a code stored in capitals and WALNUT is sent in capitals, so case must not matter. The
  // last row sends both parameters, and its hits must belong to the given series as well as match
  // the text.
  for (auto& c :
       std::vector<Case>{{"series=solid", 10, "solid"},
                         {"search=tv-mf-101", 1, "matched-floor"},
                         {"search=WALNUT", 4, ""},
                         {"search=%E7%9B%B4%E7%BA%B9%E7%99%BD%E6%A9%A1", 3, ""},  // 直纹白橡
                         {"search=%E5%B2%A9%E5%A2%83", 6, "stone"},  // 岩境: series label
                         {"search=oak&series=matched-home", 2, "matched-home"}}) {
    auto items = http_.get("/catalog/library?" + c.query).json()["items"];
    EXPECT_GE(items.size(), c.at_least) << c.query;
    for (const auto& it : items)
      if (!c.every_series.empty()) {
        EXPECT_EQ(it["series"], c.every_series) << c.query;
      }
  }
  EXPECT_EQ(http_.get("/catalog/library?search=zzzz").json()["items"].size(), 0u);
  EXPECT_EQ(http_.get("/catalog/library?series=nope").json()["items"].size(), 0u);
}

// A search reads its filters from the listing index instead of every record of the catalogue.
TEST_F(Catalog, LibraryFiltersReadTheListingIndex) {
  // Plans its own copy of the SQL text, so the result speaks for the library query only while the
  // two have the same filters and order.
  auto plan = server_.app().db().conn().prepare(
      "EXPLAIN QUERY PLAN SELECT record FROM patterns WHERE hidden = 0 AND series = 'solid'"
      " AND instr(search_text, 'oak') > 0 ORDER BY id");
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail of a step. SQLite mentions a TEMP B-TREE
  // there when it has to sort rows itself.
  std::string steps;
  while (plan.step()) steps += plan.text(3) + "\n";
  EXPECT_NE(steps.find("USING INDEX patterns_listing"), std::string::npos) << steps;
  EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;  // id order from the index
}

TEST_F(Catalog, SinglePatternAndUnknownOnes) {
  auto first = library()["items"][0];
  auto r = http_.get("/catalog/library/" + first["id"].get<std::string>());
  EXPECT_EQ(r.status, 200);
  // Whole-object equality: the single-pattern endpoint must return the same fields and values as
  // the list.
  EXPECT_EQ(r.json()["item"], first);
  auto missing = http_.get("/catalog/library/material-000000000000000000000000");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json()["message"], "花色不存在");
}

TEST_F(Catalog, SteelReferenceCoversEveryPatternSomeUnmatched) {
  auto items = http_.get("/catalog/steel-reference").json()["items"];
  // Patterns without a steel match are still listed, with sourceMatched false and an array of
  // options, so a client can look up any pattern.
  EXPECT_EQ(items.size(), library()["items"].size());
  int unmatched = 0;
  for (const auto& e : items) {
    EXPECT_TRUE(e["steelOptions"].is_array());
    if (!e["sourceMatched"].get<bool>()) ++unmatched;
  }
  EXPECT_GT(unmatched, 0);
}

TEST_F(Catalog, ProductMediaHasTheFourCategoriesAndTextureViews) {
  auto items = library()["items"];
  bool some_category_empty = false;
  for (const auto& it : items) {
    auto media =
        http_.get("/media/products/" + it["id"].get<std::string>() + "?audience=public").json();
    // ASSERT and not EXPECT, since index 3 is read further down and must exist.
    ASSERT_EQ(media["categories"].size(), 4u);
    std::vector<std::string> keys;
    for (const auto& c : media["categories"]) {
      keys.push_back(c["key"]);
      if (c["items"].empty()) some_category_empty = true;
      for (const auto& m : c["items"])
        EXPECT_TRUE(
            std::regex_match(m["url"].get<std::string>(),
                             std::regex("/api/v1/(media/assets/[a-f0-9]{64}|catalog/materials/"
                                        "material-[a-f0-9]{24}/assets/(preview|hd)/[0-9]+)")));
    }
    // The order is fixed and empty categories stay in the list, which is why texture can be read
    // by position below.
    EXPECT_EQ(keys, (std::vector<std::string>{"sheet", "render", "product", "texture"}));
    if (it["code"] == "TV-MF-101") {
      std::vector<std::string> views;
      for (const auto& m : media["categories"][3]["items"]) views.push_back(m["view"]);
      EXPECT_EQ(views, (std::vector<std::string>{"full", "upper", "lower"}));
    }
  }
  EXPECT_TRUE(some_category_empty);
  EXPECT_EQ(http_.get("/media/products/material-000000000000000000000000").status, 404);
  // An unsupported audience for an existing pattern is a bad request, whereas an unknown pattern
  // is 404.
  EXPECT_EQ(
      http_.get("/media/products/" + items[0]["id"].get<std::string>() + "?audience=staff").status,
      400);
}

TEST_F(Catalog, SpacesAreTheSixOfTheVocabulary) {
  auto spaces = http_.get("/media/spaces").json()["spaces"];
  std::vector<std::string> titles;
  for (const auto& s : spaces) {
    titles.push_back(s["title"]["zh"]);
    // These assertions guard the [0] lookups; an empty list ends the test before it is indexed.
    ASSERT_FALSE(s["styles"].empty());
    for (const auto& style : s["styles"]) {
      ASSERT_FALSE(style["gallery"].empty());
      // Image URLs start with /api/v1, seven characters that the paths passed to http_.get leave
      // out: /api/v1/media/assets/... becomes /media/assets/...
      auto pic = http_.get(style["gallery"][0]["url"].get<std::string>().substr(7));
      EXPECT_EQ(pic.status, 200);
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"家居空间", "办公空间", "商业空间", "酒店空间",
                                              "教育空间", "医疗空间"}));
}

}  // namespace
}  // namespace talvero::test
