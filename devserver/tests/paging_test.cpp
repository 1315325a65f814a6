/*
 * Tests cursor paging directly on the stores, with no server. Each test gets a new database in a
 * temporary directory, migrated and then filled in one write with two customers, 120 patterns and
 * their favorites. Pages are read by handing the next value of one page to the query as after,
 * until it is empty. The checks cover order, totals, filtering and rows added between two reads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "store/accounts_store.h"
#include "store/catalog_store.h"
#include "store/migrations.h"
#include "store/selections_store.h"

namespace talvero::store {
namespace {

// 120 favorites of one customer (and a few of another), read page by page.
class KeysetPaging : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time out of each other's directory.
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("talvero-paging-" + std::to_string(::getpid()));
  // The comma expression creates the directory first and then yields the file path, because the
  // database file cannot be created in a missing directory. Members are initialised in declaration
  // order, so dir_ must come before db_, and db_ before selections_.
  Database db_{(std::filesystem::create_directories(dir_), dir_ / "t.sqlite").string()};
  SelectionsStore selections_{db_};
  int64_t customer_ = 0, other_ = 0;

  void SetUp() override {
    migrate(db_);
    AccountsStore accounts(db_);
    CatalogStore catalog(db_);
    db_.write([&] {
      customer_ = *accounts.insert("client-a", "1000001", "h", "", 0);
      other_ = *accounts.insert("client-b", "1000002", "h", "", 0);
      for (int i = 0; i < 120; ++i) {
        char slug[16];
        // Zero padding gives each slug three digits, so 5 becomes p-005. Without it the query p-1
        // would also match p-1 and p-10 to p-19.
        std::snprintf(slug, sizeof slug, "p-%03d", i);
        int64_t p =
            catalog.insert_pattern({"id-" + std::to_string(i), slug, "s", "", "{}", false, "[]"});
        selections_.add_favorite(customer_, p);
        // True for 0, 40 and 80, so the other customer shares three patterns; if they leaked in,
        // the first customer's total of 120 would be wrong.
        if (i % 40 == 0) selections_.add_favorite(other_, p);
      }
    });
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::vector<std::string> walk(const std::string& q, int limit, int64_t* total) {
    std::vector<std::string> seen;
    PageQuery query{limit, std::nullopt};
    // The bound ends the walk even if next never becomes empty. The longest real walk, at limit 1,
    // needs about 120 pages.
    for (int pages = 0; pages < 1000; ++pages) {
      auto page = selections_.page(Selection::kFavorites, customer_, q, query);
      *total = page.total;
      EXPECT_LE(static_cast<int>(page.items.size()), limit);
      for (auto& e : page.items) seen.push_back(e.slug);
      if (!page.next) break;
      query.after = page.next;
    }
    return seen;
  }
};

TEST_F(KeysetPaging, WalksEveryRowOnceNewestFirst) {
  // 50 and 7 leave a short last page (20 rows and 1 row), while 1 puts a page boundary after each
  // row.
  for (int limit : {50, 7, 1}) {
    int64_t total = 0;
    auto seen = walk("", limit, &total);
    EXPECT_EQ(total, 120);
    ASSERT_EQ(seen.size(), 120u) << "limit " << limit;
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 120u);
    EXPECT_EQ(seen.front(), "p-119");
    EXPECT_EQ(seen.back(), "p-000");
  }
}

TEST_F(KeysetPaging, TotalAndPagesFollowTheQuery) {
  int64_t total = 0;
  auto seen = walk("p-1", 7, &total);  // p-100..p-119
  EXPECT_EQ(total, 20);
  EXPECT_EQ(seen.size(), 20u);
}

TEST_F(KeysetPaging, ThreePagesOfFiftyFiftyTwenty) {
  PageQuery query{50, std::nullopt};
  std::vector<size_t> sizes;
  for (;;) {
    auto page = selections_.page(Selection::kFavorites, customer_, "", query);
    sizes.push_back(page.items.size());
    if (!page.next) break;
    query.after = page.next;
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 20}));
}

TEST_F(KeysetPaging, RowsAddedMeanwhileNeitherRepeatNorShiftOlderPages) {
  auto first = selections_.page(Selection::kFavorites, customer_, "", {50, std::nullopt});
  CatalogStore catalog(db_);
  db_.write([&] {
    int64_t p = catalog.insert_pattern({"id-new", "p-new", "s", "", "{}", false, "[]"});
    selections_.add_favorite(customer_, p);
  });
  auto second = selections_.page(Selection::kFavorites, customer_, "", {50, first.next});
  // The first page held p-119 to p-070, so the second must start at p-069. Paging by offset would
  // fail here: p-new pushes the others down by one, and row 51 would be p-070 again.
  EXPECT_EQ(second.items.front().slug, "p-069");
}

}  // namespace
}  // namespace talvero::store
