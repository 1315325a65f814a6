// Visual search over HTTP: the status probe, the search answer checked against every rule the
// client applies to it, the refusals, the per-client queue and deadline, and the index kept in
// step with the catalogue and across restarts; memory that searches freed is given back once they
// stop.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <thread>

#include <unistd.h>

#include "app/app_parts.h"
#include "core/base64.h"
#include "core/files.h"
#include "recognition/engine.h"
#include "seed/catalog_seeder.h"
#include "store/catalog_store.h"
#include "store/recognition_store.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

// The client's reading of a material reference (all or nothing).
void expect_reference(const Json& r) {
  ASSERT_TRUE(r.is_object());
  ASSERT_TRUE(r["id"].is_string());
  std::string id = r["id"];
  EXPECT_TRUE(std::regex_match(id.substr(0, 128), std::regex("^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$")));
  for (auto* key : {"code", "series"}) {
    ASSERT_TRUE(r[key].is_string()) << key;
    EXPECT_FALSE(r[key].get<std::string>().empty()) << key;
  }
  EXPECT_TRUE(!r.contains("steelPlate") || r["steelPlate"].is_string());
  EXPECT_EQ(r["thumbnail"], "/api/v1/catalog/materials/" + id.substr(0, 128) + "/assets/preview/0");
}

// Every rule of the answer tables: regions, boxes, candidates, variants, elapsedMs.
void expect_valid_answer(const Json& a) {
  ASSERT_TRUE(a.is_object());
  ASSERT_TRUE(a["regions"].is_array());
  EXPECT_LE(a["regions"].size(), 6u);
  ASSERT_TRUE(a["elapsedMs"].is_number());
  EXPECT_GE(a["elapsedMs"].get<double>(), 0);
  EXPECT_LE(a["elapsedMs"].get<double>(), 3600000);
  for (auto& region : a["regions"]) {
    ASSERT_TRUE(region["bbox"].is_array());
    ASSERT_EQ(region["bbox"].size(), 4u);
    for (auto& v : region["bbox"]) ASSERT_TRUE(v.is_number());
    double x = region["bbox"][0], y = region["bbox"][1], w = region["bbox"][2],
           h = region["bbox"][3];
    EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= 1.000001 && y + h <= 1.000001);
    ASSERT_TRUE(region["candidates"].is_array());
    EXPECT_LE(region["candidates"].size(), 5u);
    std::set<std::string> ids;
    for (auto& c : region["candidates"]) {
      expect_reference(c);
      EXPECT_TRUE(ids.insert(c["id"]).second) << "duplicate candidate";
      ASSERT_TRUE(c["similarity"].is_number());
      EXPECT_TRUE(c["similarity"] >= 0 && c["similarity"] <= 100);
      if (c.contains("variants")) {
        ASSERT_TRUE(c["variants"].is_array());
        EXPECT_LE(c["variants"].size(), 250u);
        for (auto& v : c["variants"]) expect_reference(v);
      }
    }
  }
}

// The hd picture of a demo pattern, as a photo of it.
std::string picture_of(App& app, std::string_view code) {
  auto id = seed::pattern_id_of(code);
  auto blob = store::CatalogStore(app.db()).pattern_asset(id, "hd", 0);
  return read_file(app.blobs().path_of(blob->sha256)).value_or("");
}

Json request(const std::string& photo, const std::string& mode = "whole") {
  return Json{{"mime", "image/jpeg"}, {"dataBase64", base64_encode(photo)}, {"mode", mode}};
}

// The first probe starts the index; like the client, poll until it is there (slow under the
// sanitizers).
Json ready_status(HttpClient& http) {
  Json s = http.get("/recognition/status").json();
  for (int i = 0; i < 600 && (s["available"] != true || s["catalogUpdatePending"] == true); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    s = http.get("/recognition/status").json();
  }
  return s;
}

// One server for the tests that leave the catalogue as it is: its index is built once.
class RecognitionRoutesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new TestServer();
    auto http = server_->client();
    ready_status(http);
  }
  static void TearDownTestSuite() { delete server_; }
  std::string picture_of(std::string_view code) { return test::picture_of(server_->app(), code); }

  static inline TestServer* server_ = nullptr;
  HttpClient http_ = server_->client();
};

TEST_F(RecognitionRoutesTest, StatusSaysReadyWithItsBounds) {
  ASSERT_EQ(http_.get("/recognition/status").status, 200);
  auto j = ready_status(http_);
  EXPECT_EQ(j["enabled"], true);
  EXPECT_EQ(j["available"], true);
  EXPECT_EQ(j["maxBytes"], 6291456);
  EXPECT_EQ(j["maxRegions"], 6);
  // Every demo record with a picture (one has none).
  EXPECT_EQ(j["indexedCount"], 43);
  EXPECT_EQ(j["catalogUpdatePending"], false);
  // The test servers run without the pretrained model: the status says so.
  EXPECT_EQ(j["engine"], "classical");
  EXPECT_TRUE(j["model"].is_null());
}

TEST_F(RecognitionRoutesTest, FindsAPictureWithTheRecordsThatShareIt) {
  auto r = http_.post("/recognition/search", request(picture_of("TV-MH-201")));
  ASSERT_EQ(r.status, 200) << r.body;
  auto a = r.json();
  expect_valid_answer(a);
  ASSERT_EQ(a["regions"].size(), 1u);
  EXPECT_EQ(a["regions"][0]["bbox"], Json::array({0.0, 0.0, 1.0, 1.0}));
  auto& best = a["regions"][0]["candidates"][0];
  // TV-MF-101 and TV-MH-201 share one picture: one candidate, both records as variants.
  EXPECT_EQ(best["id"], seed::pattern_id_of("TV-MF-101"));
  EXPECT_GE(best["similarity"].get<double>(), 50);
  // The series as the library names it, not its key.
  EXPECT_EQ(best["series"], "对纹地板系列");
  std::set<std::string> variants;
  for (auto& v : best["variants"]) variants.insert(v["id"]);
  EXPECT_EQ(variants, (std::set<std::string>{seed::pattern_id_of("TV-MF-101"),
                                             seed::pattern_id_of("TV-MH-201")}));
}

// A photo of nothing in the catalogue: the region is answered without a confident candidate,
// and with none at all below the floor of what is plausibly similar.
TEST_F(RecognitionRoutesTest, AStrangerGetsARegionWithoutCandidates) {
  cv::Mat noise(700, 900, CV_8UC3);
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::GaussianBlur(noise, noise, cv::Size(0, 0), 6);
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", noise, jpeg);
  auto r = http_.post("/recognition/search", request(std::string(jpeg.begin(), jpeg.end())));
  ASSERT_EQ(r.status, 200) << r.body;
  auto a = r.json();
  expect_valid_answer(a);
  ASSERT_EQ(a["regions"].size(), 1u);
  for (auto& c : a["regions"][0]["candidates"]) {
    EXPECT_LT(c["similarity"].get<double>(), 50);
    EXPECT_GE(c["similarity"].get<double>(), service::kCandidateFloor);
  }
}

TEST_F(RecognitionRoutesTest, ManualAndAutoAnswersKeepTheRules) {
  auto photo = picture_of("TV-ST-303");
  auto manual = request(photo, "manual");
  manual["regions"] = Json::array({{{"x", 0.5}, {"y", 0}, {"width", 0.5000005}, {"height", 1}},
                                   {{"x", 0}, {"y", 0}, {"width", 0.5}, {"height", 0.5}}});
  auto m = http_.post("/recognition/search", manual);
  ASSERT_EQ(m.status, 200) << m.body;
  expect_valid_answer(m.json());
  ASSERT_EQ(m.json()["regions"].size(), 2u);
  EXPECT_EQ(m.json()["regions"][1]["bbox"], Json::array({0.0, 0.0, 0.5, 0.5}));
  auto a = http_.post("/recognition/search", request(photo, "auto"));
  ASSERT_EQ(a.status, 200) << a.body;
  expect_valid_answer(a.json());
}

TEST_F(RecognitionRoutesTest, RefusesBadRequests) {
  auto photo = picture_of("TV-ST-301");
  auto with = [&](auto change) {
    Json body = request(photo);
    change(body);
    return http_.post("/recognition/search", body);
  };
  auto frames = [](Json regions) {
    return [regions](Json& b) { b["mode"] = "manual", b["regions"] = regions; };
  };
  auto frame = [](double x, double y, double w, double h) {
    return Json{{"x", x}, {"y", y}, {"width", w}, {"height", h}};
  };
  Json seven = Json::array();
  for (int i = 0; i < 7; ++i) seven.push_back(frame(0, 0, 0.5, 0.5));
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    int status;
  };
  std::vector<Case> cases{
      {"gif", [](Json& b) { b["mime"] = "image/gif"; }, 400},
      {"bytes of another type", [](Json& b) { b["mime"] = "image/png"; }, 400},
      {"bad base64", [](Json& b) { b["dataBase64"] = "not base64!"; }, 400},
      {"empty", [](Json& b) { b["dataBase64"] = ""; }, 400},
      {"undecodable", [](Json& b) { b["dataBase64"] = base64_encode("\xFF\xD8\xFF junk"); }, 400},
      {"mode", [](Json& b) { b["mode"] = "everything"; }, 400},
      {"manual without frames", [](Json& b) { b["mode"] = "manual"; }, 400},
      {"seven frames", frames(seven), 400},
      {"thin frame", frames(Json::array({frame(0, 0, 0.01, 0.5)})), 400},
      {"frame past the edge", frames(Json::array({frame(0.6, 0, 0.5, 0.5)})), 400},
      {"frame not numbers",
       frames(Json::array({{{"x", "0"}, {"y", 0}, {"width", 1}, {"height", 1}}})), 400},
      {"over 6 MiB", [](Json& b) { b["dataBase64"] = std::string(8388612, 'A'); }, 413},
  };
  for (auto& c : cases) {
    auto r = with(c.change);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_TRUE(r.json()["message"].is_string()) << c.what;
  }
}

// A strip so thin that a scaled copy of it would lose a side is searched like any photo: an
// answer, not a server error.
TEST_F(RecognitionRoutesTest, AThinStripIsAnsweredInEveryMode) {
  for (cv::Size size : {cv::Size(3000, 1), cv::Size(2, 4000)}) {
    cv::Mat strip(size, CV_8UC3, cv::Scalar(40, 90, 160));
    std::vector<uchar> jpeg;
    cv::imencode(".jpg", strip, jpeg);
    for (auto* mode : {"whole", "auto"}) {
      auto r = http_.post("/recognition/search", request({jpeg.begin(), jpeg.end()}, mode));
      EXPECT_EQ(r.status, 200) << size << " " << mode << ": " << r.body;
      if (r.status == 200) expect_valid_answer(r.json());
    }
  }
}

TEST_F(RecognitionRoutesTest, QueuesPerClientAndKeepsADeadline) {
  // A service whose searches never start: two wait for their deadline, a third is refused.
  service::RecognitionService stalled(
      server_->app().db(), server_->app().blobs(),
      {.workers = 0, .queue = 6, .per_client = 2, .deadline = std::chrono::milliseconds(400)});
  stalled.refresh();
  auto input = [&] {
    return service::SearchInput{
        "image/jpeg", picture_of("TV-ST-301"), recognition::Mode::kWhole, {}};
  };
  auto first = std::async(std::launch::async, [&] { return stalled.search(input(), "a"); });
  auto second = std::async(std::launch::async, [&] { return stalled.search(input(), "a"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto third = stalled.search(input(), "a");
  ASSERT_FALSE(third);
  EXPECT_EQ(third.failure().status, 429);
  EXPECT_EQ(first.get().failure().status, 504);
  EXPECT_EQ(second.get().failure().status, 504);
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitizedAllocator = true;  // which keeps freed memory its own way
#else
constexpr bool kSanitizedAllocator = false;
#endif

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

TEST_F(RecognitionRoutesTest, GivesFreedMemoryBackWhenQuiet) {
  service::RecognitionService quick(
      server_->app().db(), server_->app().blobs(),
      {.workers = 2, .release_after = std::chrono::milliseconds(300)});
  quick.refresh();
  // A photo of phone size, so that each search frees tens of megabytes.
  std::string picture = picture_of("TV-ST-301");
  auto small =
      cv::imdecode(cv::Mat(1, int(picture.size()), CV_8U, picture.data()), cv::IMREAD_COLOR);
  cv::Mat big;
  cv::resize(small, big, cv::Size(2400, 1800));
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", big, jpeg);
  auto search = [&](const std::string& client) {
    auto r = quick.search(
        {"image/jpeg", std::string(jpeg.begin(), jpeg.end()), recognition::Mode::kAuto, {}},
        client);
    ASSERT_TRUE(r);
    ASSERT_FALSE(r->regions.empty());
    ASSERT_FALSE(r->regions[0].candidates.empty());
    EXPECT_EQ(r->regions[0].candidates[0].ref.id, seed::pattern_id_of("TV-ST-301"));
  };
  for (int i = 0; i < 3; ++i) {
    auto other = std::async(std::launch::async, [&] { search("b"); });
    search("a");
    other.get();
  }
  size_t busy = resident_bytes();
  // Hundreds of megabytes are given back on this machine (600 -> 280 MiB on two cores). The
  // release runs on its own after the quiet spell, later when the machine is loaded: wait for
  // it, up to a bound far beyond the 300 ms asked for.
  if (!kSanitizedAllocator) {
    size_t quiet = busy;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (quiet + (100 << 20) >= busy && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      quiet = resident_bytes();
    }
    EXPECT_LT(quiet + (100 << 20), busy) << busy / 1048576 << " -> " << quiet / 1048576 << " MiB";
  }
  search("a");  // and searches go on as before
}

TEST(RecognitionIndexTest, FollowsTheCatalogueAndSurvivesARestart) {
  TestServer server;
  auto http = server.client();
  ASSERT_EQ(ready_status(http)["indexedCount"], 43);
  // The staff console hides a pattern from another process: the next probe notices.
  store::CatalogStore catalog(server.app().db());
  auto hidden = seed::pattern_id_of("TV-ST-303");
  auto photo = picture_of(server.app(), "TV-ST-303");
  server.app().db().write([&] { return catalog.set_hidden(hidden, true); });
  Json s = http.get("/recognition/status").json();
  EXPECT_EQ(s["catalogUpdatePending"], true);
  EXPECT_EQ(ready_status(http)["indexedCount"], 42);
  auto r = http.post("/recognition/search", request(photo)).json();
  for (auto& c : r["regions"][0]["candidates"]) EXPECT_NE(c["id"], hidden);

  // A description and a vocabulary written by an earlier version are made again.
  store::RecognitionStore kept(server.app().db());
  auto pictures = kept.described(recognition::kDescriptionTag);
  ASSERT_FALSE(pictures.empty());
  server.app().db().write([&] {
    kept.put_description(pictures.front(), "TRD1 of an earlier version");
    return kept.add_vocabulary("TRV1 of an earlier version", 1'000'000);
  });
  EXPECT_EQ(kept.described(recognition::kDescriptionTag).size(), pictures.size() - 1);
  {
    service::RecognitionService upgraded(server.app().db(), server.app().blobs());
    upgraded.refresh();
    EXPECT_EQ(upgraded.status().indexed, 42u);
  }
  EXPECT_EQ(kept.described(recognition::kDescriptionTag).size(), pictures.size());

  // Descriptions are kept: a restarted service answers without the pictures it was built from.
  for (auto& sha : pictures) std::filesystem::remove(server.app().blobs().path_of(sha));
  service::RecognitionService restarted(server.app().db(), server.app().blobs());
  restarted.refresh();
  EXPECT_EQ(restarted.status().indexed, 42u);
}

}  // namespace
}  // namespace talvero::test
