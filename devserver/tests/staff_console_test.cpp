/*
 * Runs staff commands inside the test process through `run`, on the same app that the HTTP client
 * is talking to, so a command's effect is checked through the routes a customer would use. Each
 * test looks at three things: the exit code, the text the command wrote, and what the server
 * answers afterwards. The exit codes seen here are 0 for done, 1 for a well-formed command that
 * can't be carried out, and 2 for wrong usage. The import test is one long sequence over a single
 * folder, and its later counts depend on the earlier steps.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "app/app_parts.h"
#include "core/ids.h"
#include "seed/codec.h"
#include "seed/texgen.h"
#include "staff/console.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

class StaffConsole : public ServerTest {
 protected:
  // Both streams are emptied first, so `out_` and `err_` hold the text of the latest command only.
  // Check them before the next `run`.
  int run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return staff::run_command(server_.app(), args, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(StaffConsole, ListsCustomers) {
  sign_up("13844440000", "赵六");
  EXPECT_EQ(run({"customers"}), 0);
  EXPECT_NE(out_.str().find("13844440000"), std::string::npos);
  EXPECT_NE(out_.str().find("1 customers"), std::string::npos);
}

// Signing up and logging in each open a session, hence the 2 revoked. The dashed number finds the
// account stored as 13844441111, while the message repeats the number as it was typed. A number
// without an account gives 1.
TEST_F(StaffConsole, RevokingTokensEndsEverySession) {
  std::string a = sign_up("13844441111");
  auto login = http_.post("/auth/login", Json{{"phone", "13844441111"}, {"pin", "1234"}});
  std::string b = login.json()["token"];
  EXPECT_EQ(run({"revoke-tokens", "138-4444-1111"}), 0);
  EXPECT_EQ(out_.str(), "revoked 2 sessions of 138-4444-1111\n");
  EXPECT_EQ(http_.get("/me/session", a).status, 401);
  EXPECT_EQ(http_.get("/me/session", b).status, 401);
  EXPECT_EQ(run({"revoke-tokens", "13844449999"}), 1);
}

TEST_F(StaffConsole, BigAccountFillsLongPagedLists) {
  EXPECT_EQ(run({"big-account", "13844442222"}), 1);  // no such account and no --pin
  // With --pin the missing account is created, and the login below uses that same pin.
  ASSERT_EQ(run({"big-account", "13844442222", "--pin", "1234"}), 0);
  EXPECT_EQ(out_.str(), "big account 13844442222: 2000 orders, 5000 notifications, 300 quotes\n");
  auto login = http_.post("/auth/login", Json{{"phone", "13844442222"}, {"pin", "1234"}});
  std::string token = login.json()["token"];
  auto overview = http_.get("/me/overview?summary=true", token).json();
  EXPECT_EQ(overview["orderCount"], 2000);
  EXPECT_EQ(overview["quoteCount"], 300);
  auto notes = http_.get("/me/notifications?limit=50", token).json();
  EXPECT_EQ(notes["page"]["total"], 5000);
  EXPECT_EQ(notes["unread"], 200);
  EXPECT_EQ(notes["items"].size(), 50u);
  auto orders = http_.get("/orders?limit=50", token).json();
  EXPECT_EQ(orders["page"]["total"], 2000);
  EXPECT_EQ(overview["latestOrder"]["id"], orders["items"][0]["id"]);  // newest first
  EXPECT_EQ(http_.get("/quotes/mine?limit=50", token).json()["page"]["total"], 300);
}

TEST_F(StaffConsole, ImportsAFolderOfPicturesAndSearchesThem) {
  auto dir = server_.dir() / "to-import";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed before the lambda returns. The
  // bytes come back to the caller for the later digest check.
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return bytes;
  };
  using seed::Family;
  std::string png =
      put("TV-IM-01.png",
          seed::encode_png(seed::render_texture(
              {Family::kStone, 11, {0.7f, 0.67f, 0.63f}, {0.3f, 0.28f, 0.26f}, 4, 20}, 360, 480)));
  std::string jpeg = put(
      "TV-IM-02.jpg",
      seed::encode_jpeg(
          seed::render_texture(
              {Family::kTravertine, 12, {0.86f, 0.8f, 0.7f}, {0.5f, 0.42f, 0.32f}, 9, 0}, 360, 480),
          90));
  // A JPEG whose header claims 20000 x 20000 pixels, one cut short, a file that only has a
  // picture's name, a file that is not a picture at all, and a second file of one code.
  std::string bomb = seed::encode_jpeg(seed::Image(8, 8), 90);
  // FF C0 starts the baseline frame header: two marker bytes, two of length and one of precision,
  // then the height at +5 and the width at +7, both big-endian. 20000 is written as 4E 20, which
  // makes 400,000,000 claimed pixels against the limit of 50,000,000 in a file that really holds 8
  // x 8.
  size_t sof = bomb.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (size_t at : {sof + 5, sof + 7})
    bomb[at] = char(20000 >> 8), bomb[at + 1] = char(20000 & 255);
  put("bomb.jpg", bomb);
  // The first two thirds keep the headers, so decoding starts and only the picture data runs out.
  put("cut-short.jpg", jpeg.substr(0, jpeg.size() * 2 / 3));
  put("broken.webp", "not a picture");
  put("TV-IM-02.png", png);
  put("notes.txt", "left alone");

  server_.app().parts().recognition.refresh();  // the demo catalogue indexed beforehand
  ASSERT_EQ(run({"import-patterns", dir.string(), "--series", "TEST"}), 0);
  // The whole text is compared, so the order counts as well: files are reported by name, not in
  // the order they were written. TV-IM-02.jpg sorts before TV-IM-02.png and keeps the code, and
  // notes.txt gets no line at all.
  EXPECT_EQ(err_.str(),
            "TV-IM-02.png: skipped, same code as TV-IM-02.jpg\n"
            "bomb.jpg: skipped, more than 50000000 pixels\n"
            "broken.webp: skipped, not a picture that can be decoded\n"
            "cut-short.jpg: skipped, damaged or cut short, only part of it can be decoded\n"
            "described 2 of 2 new pictures for visual search\n"
            "indexed 2 of 2 pictures for visual search\n");
  EXPECT_NE(out_.str().find("TV-IM-01.png\tmaterial-"), std::string::npos);
  // 43 demo records with a picture plus the 2 imported ones.
  EXPECT_NE(out_.str().find("imported 2 patterns; 45 records indexed for visual search\n"),
            std::string::npos);
  auto items = http_.get("/catalog/library?series=TEST").json()["items"];
  ASSERT_EQ(items.size(), 2u);
  for (auto& [code, bytes] : {std::pair{"TV-IM-01", png}, std::pair{"TV-IM-02", jpeg}}) {
    auto it = std::find_if(items.begin(), items.end(), [&](auto& i) { return i["code"] == code; });
    ASSERT_NE(it, items.end()) << code;
    // The original is kept byte for byte, so its digest equals that of the file in the folder.
    EXPECT_EQ((*it)["originals"][0]["sha256"], sha256_hex(bytes)) << code;
  }

  // Importing the folder again adds nothing; the imported picture is found by a search.
  ASSERT_EQ(run({"import-patterns", dir.string(), "--series", "TEST"}), 0);
  EXPECT_NE(err_.str().find("TV-IM-01.png: skipped, already imported\n"), std::string::npos);
  EXPECT_NE(out_.str().find("imported 0 patterns; 45 records indexed"), std::string::npos);
  ASSERT_EQ(run({"search", (dir / "TV-IM-02.jpg").string(), "--mode", "whole"}), 0);
  // Drops the first line of the output; the line after it is the best match.
  std::string first = out_.str().substr(out_.str().find('\n') + 1);
  EXPECT_NE(first.substr(0, first.find('\n')).find("\tTV-IM-02\tTEST\t"), std::string::npos)
      << out_.str();
  for (auto path : {dir / "missing.jpg", dir}) {
    EXPECT_EQ(run({"search", path.string()}), 1);
    EXPECT_EQ(err_.str(), "cannot read " + path.string() + "\n");
  }

  // A hidden pattern stays hidden when its folder is imported again with a new picture.
  ASSERT_EQ(run({"hide-pattern", "tv-im-01"}), 0);
  put("TV-IM-03.png",
      seed::encode_png(seed::render_texture(
          {Family::kStone, 13, {0.4f, 0.45f, 0.5f}, {0.2f, 0.22f, 0.25f}, 6, 40}, 360, 480)));
  ASSERT_EQ(run({"import-patterns", dir.string(), "--series", "TEST"}), 0) << err_.str();
  EXPECT_NE(err_.str().find("TV-IM-01.png: skipped, already imported, hidden (show-pattern shows "
                            "it again)\n"),
            std::string::npos)
      << err_.str();
  // Still 45: TV-IM-03 came in and the hidden TV-IM-01 went out. The library below lists two
  // patterns for the same reason, TV-IM-02 and TV-IM-03.
  EXPECT_NE(out_.str().find("imported 1 pattern; 45 records indexed"), std::string::npos)
      << out_.str();
  items = http_.get("/catalog/library?series=TEST").json()["items"];
  ASSERT_EQ(items.size(), 2u);

  // The same file names under another series still give each pattern a slug of its own.
  put("大理石.png", png);
  // Codes are compared within a series, so all three TV-IM codes are imported again next to the
  // new file, four in total. 大理石.png has the same bytes as TV-IM-01.png and still becomes a
  // pattern of its own.
  ASSERT_EQ(run({"import-patterns", dir.string(), "--series", "OTHER"}), 0) << err_.str();
  std::map<std::string, std::string> slugs;
  items = http_.get("/catalog/library?series=OTHER").json()["items"];
  for (auto& i : items) slugs[i["code"]] = i["slug"];
  ASSERT_EQ(slugs.size(), 4u);
  EXPECT_EQ(slugs["大理石"], "大理石");
  // The plain slug belongs to the TEST pattern, so this one gets a suffix: 9 characters up to the
  // second dash and 6 more make 15.
  EXPECT_EQ(slugs["TV-IM-01"].substr(0, 9), "tv-im-01-");
  EXPECT_EQ(slugs["TV-IM-01"].size(), 15u);
  // The plain slug names the TEST pattern alone, so the OTHER series keeps its four.
  ASSERT_EQ(run({"hide-pattern", "tv-im-02"}), 0);
  EXPECT_EQ(http_.get("/catalog/library?series=OTHER").json()["items"].size(), 4u);
}

// A strip one pixel high is a picture too: its preview keeps a pixel instead of failing the
// whole import.
TEST_F(StaffConsole, ImportsAStripOnePixelHigh) {
  auto dir = server_.dir() / "strip";
  std::filesystem::create_directories(dir);
  // Any reduction that keeps the proportions takes the height below one pixel: half of 43 x 1 is
  // 21.5 x 0.5.
  std::ofstream(dir / "TV-STRIP.png", std::ios::binary) << seed::encode_png(seed::Image(43, 1));
  ASSERT_EQ(run({"import-patterns", dir.string(), "--series", "TEST"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("imported 1 pattern;"), std::string::npos) << out_.str();
  auto items = http_.get("/catalog/library?series=TEST").json()["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["code"], "TV-STRIP");
}

TEST_F(StaffConsole, UsageErrorsExitTwo) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({"no-such-command"}), 2);
  EXPECT_EQ(run({"revoke-tokens"}), 2);
  EXPECT_NE(err_.str().find("usage:"), std::string::npos);
  // The command is well formed and only the pattern is unknown, hence 1 and not 2.
  EXPECT_EQ(run({"hide-pattern", "nope"}), 1);
  // A mistyped option is refused before anything is done, not dropped.
  EXPECT_EQ(run({"import-patterns", server_.dir().string(), "--serie", "TEST"}), 2);
  EXPECT_EQ(err_.str(), "unknown option --serie\nusage: import-patterns <folder> [--series KEY]\n");
  EXPECT_EQ(out_.str(), "");
  // big-account takes --pin but reply doesn't: options are checked per command.
  EXPECT_EQ(run({"reply", "13844440000", "hello", "--pin", "1234"}), 2);
}

}  // namespace
}  // namespace talvero::test
