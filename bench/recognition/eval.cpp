// Visual search evaluation: the engine and the peer on the same queries, in the same run.
//
//   talvero-recognition-eval TEXTURES OUT [--fill N] [--queries N] [--splits dev,report,unseen]
//                            [--unseen DIR]
//
// Catalogue: the demo catalogue's pictures, the real surface photographs of TEXTURES and of the
// unseen DIR that a hash of their name puts in the catalogue (the rest are negatives), and
// generated patterns as distractors up to N pictures.
// TALVERO_EVAL_CACHE=DIR keeps the pictures' descriptions and embeddings between runs.
// TALVERO_EVAL_DEBUG=1 prints each whole photo's candidates; TALVERO_EVAL_DUMP=1 writes every
// seventh photo to OUT; TALVERO_EVAL_KNOWN_LIGHT=1 renders the same photos at neutral exposure
// and white balance. Each split has its own seed and its own share of the photographs: dev (for
// tuning) and report; unseen, never tuned on, has DIR's photographs from another package
// (extract_unseen.py), photographed by render_room.h's other model. Whole photos of a pattern
// whose colourway (another pattern of the same photograph's family) is indexed too are counted
// apart as well. Writes OUT/report-<split>.md and OUT/terms-<split>.csv.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <set>
#include <sstream>

#include "core/files.h"
#include "core/ids.h"
#include "core/parallel.h"
#include "families.h"
#include "peer.h"
#include "recognition/engine.h"
#include "render.h"
#include "render_room.h"
#include "seed/codec.h"
#include "seed/demo_catalog.h"
#include "seed/grown_catalog.h"
#include "seed/texgen.h"

namespace fs = std::filesystem;
using namespace talvero;
using Clock = std::chrono::steady_clock;

namespace {

struct Picture {
  std::string key;    // the pattern group it stands for
  std::string bytes;  // as the catalogue stores it
  cv::Mat image;
  int half = 0;  // which split draws queries from it: 0 dev, 1 report, 2 unseen, -1 none
  // The photograph it was cut from: pictures of one family with other keys are its colourways,
  // the same surface in another colour (or recoloured, or partly painted over).
  std::string family;
};

// Wraps the bytes in a one-row Mat header without copying them; the cast is there because that
// constructor takes a non-const pointer. Data that is not a readable image gives an empty Mat,
// which load_catalogue skips.
cv::Mat decode(const std::string& bytes) {
  return cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8U, (void*)bytes.data()), cv::IMREAD_COLOR);
}

std::string jpeg(const cv::Mat& image, int quality) {
  std::vector<uchar> out;
  cv::imencode(".jpg", image, out, {cv::IMWRITE_JPEG_QUALITY, quality});
  return {out.begin(), out.end()};
}

// Takes the first eight hex digits of the SHA-256, so 32 bits. Unlike std::hash the value is the
// same on every platform, which keeps a name on the same side of the splits from run to run.
uint32_t name_hash(const std::string& s) {
  return static_cast<uint32_t>(std::stoul(sha256_hex(s).substr(0, 8), nullptr, 16));
}

// A tiny fingerprint, to keep near-copies of one photograph out of the catalogue.
cv::Mat fingerprint(const cv::Mat& image) {
  cv::Mat small, f;
  // Area averaging down to 8x8 drops fine detail, and the reshape lays the three channels out as
  // one row of 192 floats that cv::norm can compare.
  cv::resize(image, small, cv::Size(8, 8), 0, 0, cv::INTER_AREA);
  small.convertTo(f, CV_32F);
  return f.reshape(1, 1);
}

// Negatives have a second use: make_queries also takes the wall behind each rendered photo from
// them, so a background never shows an indexed photograph.
struct Catalogue {
  std::vector<Picture> pictures;   // indexed
  std::vector<Picture> negatives;  // never indexed
};

struct Photograph {
  cv::Mat image;
  std::string name;
  std::string family;   // the name of its family's first photograph
  std::string pattern;  // of the first photograph it cannot be told apart from
};

// The surface photographs of `dir`, less tiny and featureless ones and near-copies of one in
// `prints` (which gains theirs). Their families are found with the `known` photographs; one
// whose family holds a known photograph is left out, as a surface that another source has.
std::vector<Photograph> load_photographs(const fs::path& dir, std::vector<cv::Mat>& prints,
                                         std::vector<cv::Mat> known) {
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  size_t first = known.size();
  std::vector<cv::Mat>& images = known;
  std::vector<std::string> names(first);
  for (auto& path : files) {
    cv::Mat image = decode(read_file(path).value_or(""));
    if (image.empty() || std::min(image.cols, image.rows) < 96) continue;
    cv::Scalar mean, dev;
    cv::meanStdDev(image, mean, dev);
    if ((dev[0] + dev[1] + dev[2]) / 3 < 6) continue;  // featureless fills
    cv::Mat print = fingerprint(image);
    bool copy = std::any_of(prints.begin(), prints.end(), [&](const cv::Mat& p) {
      return cv::norm(p, print) < 6 * std::sqrt(8 * 8 * 3.0);
    });
    if (copy) continue;
    prints.push_back(print);
    images.push_back(image);
    names.push_back(path.stem().string());
  }
  // A family decides its side of both splits as one; pictures of one surface in one colour
  // are one pattern, as records sharing a picture are.
  auto families = bench::find_families(images);
  std::vector<Photograph> out;
  size_t linked = 0, merged = 0, elsewhere = 0;
  for (size_t i = first; i < images.size(); ++i) {
    size_t family = size_t(families.family[i]), same = size_t(families.same[i]);
    if (std::getenv("TALVERO_EVAL_DEBUG") && family != i)
      std::cerr << names[i] << (same != i ? " = " : " ~ ") << names[family] << "\n";
    if (family < first) {
      ++elsewhere;
      continue;
    }
    linked += family != i;
    merged += same != i;
    out.push_back({images[i], names[i], names[family], names[same]});
  }
  std::cerr << out.size() << " photographs: " << linked << " joined to a family, " << merged
            << " the same pattern as another";
  if (first) std::cerr << ", " << elsewhere << " left out as surfaces of another source";
  std::cerr << "\n";
  return out;
}

// A photograph goes to the negatives for one hash of its family's name in five, else into the
// catalogue; `half` of the hash is the split that draws queries from it.
void add_photographs(Catalogue& c, const std::vector<Photograph>& photographs,
                     const std::string& source, int (*half)(uint32_t)) {
  for (auto& photograph : photographs) {
    uint32_t h = name_hash(photograph.family);
    // Catalogue patterns arrive as PNG, as import-patterns would store them.
    std::vector<uchar> png;
    cv::imencode(".png", photograph.image, png);
    Picture p{source + photograph.pattern, std::string(png.begin(), png.end()), photograph.image,
              half(h), source + photograph.family};
    (h % 5 == 0 ? c.negatives : c.pictures).push_back(std::move(p));
  }
}

Catalogue load_catalogue(const fs::path& textures, const fs::path& unseen, size_t fill) {
  Catalogue c;
  std::set<std::string> seen;
  for (auto& spec : seed::demo_patterns()) {
    if (!spec.thumbnail) continue;
    std::string bytes = seed::encode_jpeg(seed::render_texture(spec.texture_spec, 600, 800), 88);
    // Records with one picture are one group: the first code names it.
    std::string sha = sha256_hex(bytes);
    if (!seen.insert(sha).second) continue;
    std::string key = "demo:" + std::string(spec.code);
    c.pictures.push_back(
        {key, bytes, decode(bytes), int(name_hash(std::string(spec.code)) % 2), key});
  }
  std::vector<cv::Mat> prints;
  auto real = load_photographs(textures, prints, {});
  add_photographs(c, real, "real:", [](uint32_t h) { return int((h >> 8) % 2); });
  if (!unseen.empty()) {
    std::vector<cv::Mat> known;
    for (auto& p : real) known.push_back(p.image);
    add_photographs(c, load_photographs(unseen, prints, known),
                    "unseen:", [](uint32_t) { return 2; });
  }
  for (size_t n = 1; c.pictures.size() < fill; ++n) {
    auto g = seed::grown_pattern(n);
    std::string bytes = seed::encode_jpeg(seed::render_texture(g.texture, 300, 400), 85);
    c.pictures.push_back({"grown:" + g.code, bytes, decode(bytes), -1, "grown:" + g.code});
  }
  return c;
}

// The engine's index is built on as many threads as the target machine has cores.
constexpr unsigned kBuildThreads = 2;

struct Engine {
  std::unique_ptr<recognition::CatalogueIndex> index;
  std::map<std::string, std::shared_ptr<const std::string>> descriptions;
  double build_seconds = 0;
};

// With TALVERO_EVAL_CACHE=DIR, what `make` makes of a picture is kept in DIR under the picture's
// digest and `kind`, so that runs tuning the search do not describe 1,000 pictures each time.
// The kinds name the description's tag and the embedding's model: a change of either misses.
std::string cached(const std::string& bytes, const std::string& kind,
                   const std::function<std::string()>& make) {
  const char* dir = std::getenv("TALVERO_EVAL_CACHE");
  if (!dir) return make();
  fs::path path = fs::path(dir) / (sha256_hex(bytes) + "-" + kind);
  if (auto kept = read_file(path)) return *kept;
  std::string made = make();
  fs::create_directories(dir);
  std::ofstream(path, std::ios::binary) << made;
  return made;
}

Engine build_engine(const Catalogue& c, std::shared_ptr<const recognition::Embedder> embedder) {
  Engine e;
  auto t0 = Clock::now();
  std::vector<std::string> described(c.pictures.size()), embedded(c.pictures.size());
  for_each_parallel(c.pictures.size(), kBuildThreads, [&](size_t i) {
    auto& bytes = c.pictures[i].bytes;
    described[i] = cached(bytes, std::string(recognition::kDescriptionTag),
                          [&] { return recognition::describe_picture(bytes).value_or(""); });
    if (embedder)
      embedded[i] = cached(bytes, embedder->model(),
                           [&] { return embedder->embed_picture(bytes).value_or(""); });
  });
  auto vocabulary = recognition::Vocabulary::train(described, described.size());
  std::vector<recognition::IndexEntry> entries(c.pictures.size());
  for_each_parallel(c.pictures.size(), kBuildThreads, [&](size_t i) {
    entries[i] = {c.pictures[i].key, vocabulary->summarize(described[i]), std::move(embedded[i])};
  });
  for (size_t i = 0; i < c.pictures.size(); ++i)
    e.descriptions[c.pictures[i].key] = std::make_shared<const std::string>(described[i]);
  auto* store = &e.descriptions;
  e.index = std::make_unique<recognition::CatalogueIndex>(
      vocabulary, entries.size(), recognition::each_of(entries),
      [store](const std::string& key) { return store->at(key); }, std::move(embedder));
  e.build_seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return e;
}

struct Query {
  std::string bytes;
  recognition::Mode mode;
  std::vector<std::string> truth;  // keys; empty for a negative
  std::vector<recognition::Box> panels;
  bool large = false;  // a 12-megapixel photo, for latency
  // A whole photo's colourways: the keys of the indexed pictures of its pattern's family that
  // are other patterns (the same surface in another colour).
  std::vector<std::string> siblings{};
};

// Each indexed picture's colourways, by its key.
std::map<std::string, std::vector<std::string>> colourways(const Catalogue& c) {
  std::map<std::string, std::set<std::string>> keys_of;
  for (auto& p : c.pictures) keys_of[p.family].insert(p.key);
  std::map<std::string, std::vector<std::string>> out;
  for (auto& p : c.pictures) {
    auto& siblings = out[p.key];
    for (auto& k : keys_of[p.family])
      if (k != p.key && std::find(siblings.begin(), siblings.end(), k) == siblings.end())
        siblings.push_back(k);
  }
  return out;
}

// `in_rooms`: photographed by render_room.h's model rather than render.h's.
std::vector<Query> make_queries(const Catalogue& c, int half, uint32_t seed, size_t wholes,
                                size_t negatives, size_t scenes, size_t large, bool in_rooms) {
  std::mt19937 rng(seed);
  std::vector<const Picture*> pool, walls;
  for (auto& p : c.pictures)
    if (p.half == half) pool.push_back(&p);
  for (auto& p : c.negatives)
    if (p.half == half) walls.push_back(&p);
  auto pick = [&](const std::vector<const Picture*>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
  };
  auto quality = [&] { return std::uniform_int_distribution<int>(60, 92)(rng); };
  // In a room the negatives give the wall, the floor and the sheets beside the catalogue's.
  auto photo = [&](const cv::Mat& surface, cv::Size size) {
    if (!in_rooms) return bench::whole_photo(surface, pick(walls)->image, size, rng);
    const cv::Mat& wall = pick(walls)->image;
    return bench::room_photo(surface, wall, pick(walls)->image, size, rng);
  };
  auto scene = [&](const std::vector<cv::Mat>& surfaces, cv::Size size) {
    if (!in_rooms) return bench::scene(surfaces, pick(walls)->image, size, rng);
    std::vector<cv::Mat> others;
    for (size_t k = std::uniform_int_distribution<size_t>(0, 2)(rng); k > 0; --k)
      others.push_back(pick(walls)->image);
    const cv::Mat& wall = pick(walls)->image;
    return bench::room_scene(surfaces, others, wall, pick(walls)->image, size, rng);
  };
  std::vector<Query> out;
  const auto siblings = colourways(c);
  const cv::Size two_mp(1600, 1200), twelve_mp(4000, 3000);
  if (std::getenv("TALVERO_EVAL_SELF"))
    for (size_t i = 0; i < wholes; ++i)
      out.push_back({pool[i % pool.size()]->bytes,
                     recognition::Mode::kWhole,
                     {pool[i % pool.size()]->key},
                     {},
                     false});
  for (size_t i = 0; i < wholes + large; ++i) {
    const Picture* p = pool[i % pool.size()];
    if (i >= pool.size()) p = pick(pool);
    bool big = i >= wholes;
    auto r = photo(p->image, big ? twelve_mp : two_mp);
    out.push_back({jpeg(r.photo, quality()),
                   recognition::Mode::kWhole,
                   {p->key},
                   {},
                   big,
                   siblings.at(p->key)});
  }
  for (size_t i = 0; i < negatives; ++i) {
    const Picture* p = walls[i % walls.size()];
    auto r = photo(p->image, two_mp);
    out.push_back({jpeg(r.photo, quality()), recognition::Mode::kWhole, {}, {}, false});
  }
  for (size_t i = 0; i < scenes + large / 2; ++i) {
    bool big = i >= scenes;
    size_t n = std::uniform_int_distribution<size_t>(2, 4)(rng);
    std::vector<cv::Mat> surfaces;
    std::vector<std::string> keys;
    while (surfaces.size() < n) {
      const Picture* p = pick(pool);
      if (std::find(keys.begin(), keys.end(), p->key) != keys.end()) continue;
      surfaces.push_back(p->image);
      keys.push_back(p->key);
    }
    auto r = scene(surfaces, big ? twelve_mp : two_mp);
    Query q{jpeg(r.photo, quality()), recognition::Mode::kAuto, {}, {}, big};
    for (size_t k = 0; k < r.panels.size(); ++k) {
      auto& b = r.panels[k].box;
      q.truth.push_back(keys[k]);
      q.panels.push_back({b.x, b.y, b.width, b.height});
    }
    out.push_back(std::move(q));
  }
  return out;
}

double iou(const recognition::Box& a, const recognition::Box& b) {
  double ix = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  double iy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // Both differences are negative for boxes apart in both directions, and their product would look
  // like an overlap, so each sign is tested.
  double i = ix > 0 && iy > 0 ? ix * iy : 0;
  return i / (a.width * a.height + b.width * b.height - i);
}

struct Tally {
  int whole = 0, top1 = 0, top5 = 0, confident_right = 0;
  int negatives = 0, false_matches = 0;
  int panels = 0, panels_found = 0, regions = 0, regions_right = 0;
  // Whole photos of a pattern whose colourway is indexed too: top-1, top-5, and how often the
  // first candidate is a colourway of it.
  int colourway = 0, colourway_top1 = 0, colourway_top5 = 0, colourway_first_sibling = 0;
  std::vector<double> whole_ms, auto_ms, whole_large_ms, auto_large_ms;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

using Searcher = std::function<recognition::SearchResult(const Query&)>;
using KeyOf = std::function<std::string(size_t)>;

Tally evaluate(const std::vector<Query>& queries, const Searcher& search, const KeyOf& key_of,
               double threshold, std::ostream* terms) {
  Tally t;
  for (auto& q : queries) {
    auto t0 = Clock::now();
    auto r = search(q);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    bool whole = q.mode == recognition::Mode::kWhole;
    (whole ? (q.large ? t.whole_large_ms : t.whole_ms) : (q.large ? t.auto_large_ms : t.auto_ms))
        .push_back(ms);
    if (q.large) continue;
    if (whole) {
      auto& m = r.regions.at(0).matches;
      if (std::getenv("TALVERO_EVAL_DEBUG")) {
        std::cerr << (q.truth.empty() ? "NEG" : q.truth[0]) << " ->";
        for (auto& x : m)
          std::cerr << " " << key_of(x.entry) << "(" << x.texture << "," << x.surface << ","
                    << x.embedding << "," << x.colour << "," << x.grain << "," << x.votes << ","
                    << x.inliers << "," << x.similarity << ")";
        std::cerr << "\n";
      }
      bool confident = !m.empty() && m[0].similarity >= threshold;
      if (terms)
        for (size_t k = 0; k < m.size(); ++k)
          *terms << (q.truth.empty() ? "neg" : "pos") << ',' << k << ','
                 << (!q.truth.empty() && key_of(m[k].entry) == q.truth[0]) << ',' << m[k].texture
                 << ',' << m[k].surface << ',' << m[k].embedding << ',' << m[k].patches << ','
                 << m[k].colour << ',' << m[k].grain << ',' << m[k].votes << ',' << m[k].inliers
                 << ',' << m[k].similarity << '\n';
      if (q.truth.empty()) {
        ++t.negatives;
        t.false_matches += confident;
        continue;
      }
      ++t.whole;
      // Two pictures of one pattern may both be candidates: the pattern counts once.
      bool first = false, listed = false;
      for (size_t k = 0; k < m.size(); ++k)
        if (key_of(m[k].entry) == q.truth[0]) {
          first = k == 0;
          listed = true;
          t.confident_right += k == 0 && confident;
          break;
        }
      t.top1 += first;
      t.top5 += listed;
      if (!q.siblings.empty()) {
        ++t.colourway;
        t.colourway_top1 += first;
        t.colourway_top5 += listed;
        t.colourway_first_sibling +=
            !m.empty() && std::count(q.siblings.begin(), q.siblings.end(), key_of(m[0].entry));
      }
      continue;
    }
    auto holds = [&](const recognition::RegionResult& region, const std::string& key) {
      return std::any_of(region.matches.begin(), region.matches.end(),
                         [&](const recognition::Match& m) { return key_of(m.entry) == key; });
    };
    std::vector<const recognition::RegionResult*> confident;
    for (auto& region : r.regions)
      if (!region.matches.empty() && region.matches[0].similarity >= threshold)
        confident.push_back(&region);
    if (std::getenv("TALVERO_EVAL_DEBUG")) {
      std::cerr << "AUTO " << q.panels.size() << " panels:";
      for (size_t k = 0; k < q.panels.size(); ++k)
        std::cerr << " " << q.truth[k] << "@" << q.panels[k].x << "," << q.panels[k].y << ","
                  << q.panels[k].width << "," << q.panels[k].height;
      std::cerr << "\n";
      for (auto& region : r.regions) {
        double overlap = 0;
        for (auto& panel : q.panels) overlap = std::max(overlap, iou(region.box, panel));
        std::cerr << "  region " << region.box.x << "," << region.box.y << "," << region.box.width
                  << "," << region.box.height << " iou " << overlap << ":";
        for (auto& m : region.matches)
          std::cerr << " " << key_of(m.entry) << "(" << m.inliers << "," << m.similarity << ")";
        std::cerr << "\n";
      }
    }
    for (size_t k = 0; k < q.panels.size(); ++k) {
      ++t.panels;
      t.panels_found += std::any_of(confident.begin(), confident.end(), [&](auto* region) {
        return iou(region->box, q.panels[k]) >= 0.5 && holds(*region, q.truth[k]);
      });
    }
    for (auto* region : confident) {
      ++t.regions;
      bool right = false;
      for (size_t k = 0; k < q.panels.size(); ++k)
        right |= iou(region->box, q.panels[k]) >= 0.5 && holds(*region, q.truth[k]);
      t.regions_right += right;
    }
  }
  return t;
}

// The 100.0 comes first to keep the division out of integers: 1 of 8 prints 12.5 %. A zero total
// prints 0.0 % instead of dividing.
std::string pct(int a, int b) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(1);
  s << (b ? 100.0 * a / b : 0.0) << " %";
  return s.str();
}

// Rounds to the nearest whole millisecond, so 12.5 shows as 13 and anything under half a
// millisecond as 0.
std::string ms(double v) {
  std::ostringstream s;
  s << int(v + 0.5) << " ms";
  return s.str();
}

void report(std::ostream& out, const std::string& split, const Catalogue& c, size_t queries,
            const Tally& ours, const Tally& peer, double build_ours, double build_peer) {
  out << "#### Split `" << split << "`: " << c.pictures.size() << " indexed pictures, " << queries
      << " queries\n\n";
  out << "| | engine | peer (RootSIFT + FLANN + RANSAC + colour) |\n|---|---|---|\n";
  auto row = [&](const std::string& name, const std::string& a, const std::string& b) {
    out << "| " << name << " | " << a << " | " << b << " |\n";
  };
  row("whole: top-1 (" + std::to_string(ours.whole) + " photos)", pct(ours.top1, ours.whole),
      pct(peer.top1, peer.whole));
  row("whole: top-5", pct(ours.top5, ours.whole), pct(peer.top5, peer.whole));
  row("whole: right and confident", pct(ours.confident_right, ours.whole),
      pct(peer.confident_right, peer.whole));
  row("colourway: top-1 / top-5 (" + std::to_string(ours.colourway) + " photos)",
      pct(ours.colourway_top1, ours.colourway) + " / " + pct(ours.colourway_top5, ours.colourway),
      pct(peer.colourway_top1, peer.colourway) + " / " + pct(peer.colourway_top5, peer.colourway));
  row("colourway: first candidate the other colour",
      pct(ours.colourway_first_sibling, ours.colourway),
      pct(peer.colourway_first_sibling, peer.colourway));
  row("negatives: confident matches (" + std::to_string(ours.negatives) + " photos)",
      pct(ours.false_matches, ours.negatives), pct(peer.false_matches, peer.negatives));
  row("auto: region recall, IoU ≥ 0.5, right pattern in top 5 (" + std::to_string(ours.panels) +
          " panels)",
      pct(ours.panels_found, ours.panels), pct(peer.panels_found, peer.panels));
  row("auto: region precision", pct(ours.regions_right, ours.regions),
      pct(peer.regions_right, peer.regions));
  row("whole, 2 MP: p50 / p95",
      ms(percentile(ours.whole_ms, 0.5)) + " / " + ms(percentile(ours.whole_ms, 0.95)),
      ms(percentile(peer.whole_ms, 0.5)) + " / " + ms(percentile(peer.whole_ms, 0.95)));
  row("auto, 2 MP: p50 / p95",
      ms(percentile(ours.auto_ms, 0.5)) + " / " + ms(percentile(ours.auto_ms, 0.95)),
      ms(percentile(peer.auto_ms, 0.5)) + " / " + ms(percentile(peer.auto_ms, 0.95)));
  row("whole, 12 MP JPEG: p50 / p95",
      ms(percentile(ours.whole_large_ms, 0.5)) + " / " + ms(percentile(ours.whole_large_ms, 0.95)),
      ms(percentile(peer.whole_large_ms, 0.5)) + " / " + ms(percentile(peer.whole_large_ms, 0.95)));
  row("auto, 12 MP JPEG: p50 / p95",
      ms(percentile(ours.auto_large_ms, 0.5)) + " / " + ms(percentile(ours.auto_large_ms, 0.95)),
      ms(percentile(peer.auto_large_ms, 0.5)) + " / " + ms(percentile(peer.auto_large_ms, 0.95)));
  out << "| index build (" << c.pictures.size() << " pictures, " << kBuildThreads << " threads) | "
      << int(build_ours + 0.5) << " s | " << int(build_peer + 0.5) << " s |\n\n";
}

// Writes the catalogue, the negatives and the queries with a manifest, for studying the
// engine's signals outside it.
void export_set(const fs::path& dir, const Catalogue& c, const std::vector<Query>& queries) {
  // The folders have to exist before the first save, since an ofstream does not create them.
  fs::create_directories(dir / "catalogue");
  fs::create_directories(dir / "negatives");
  fs::create_directories(dir / "queries");
  std::ofstream manifest(dir / "manifest.tsv");
  auto save = [&](const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  };
  // A colon is not allowed in Windows file names, so "demo:A" becomes "demo_A"; the manifest keeps
  // the original key.
  auto file_of = [](const std::string& key) {
    std::string f = key;
    std::replace(f.begin(), f.end(), ':', '_');
    return f;
  };
  for (size_t i = 0; i < c.pictures.size(); ++i) {
    auto& p = c.pictures[i];
    // The leading index keeps names unique where pictures share a key. The neutral extension fits
    // because the stored bytes may be JPEG or PNG.
    std::string name = std::to_string(i) + "-" + file_of(p.key) + ".img";
    save(dir / "catalogue" / name, p.bytes);
    manifest << "picture\t" << p.key << "\t" << p.half << "\tcatalogue/" << name << "\n";
  }
  for (size_t i = 0; i < c.negatives.size(); ++i) {
    auto& p = c.negatives[i];
    std::string name = std::to_string(i) + "-" + file_of(p.key) + ".img";
    std::vector<uchar> png;
    cv::imencode(".png", p.image, png);
    save(dir / "negatives" / name, std::string(png.begin(), png.end()));
    manifest << "negative\t" << p.key << "\t" << p.half << "\tnegatives/" << name << "\n";
  }
  for (size_t i = 0; i < queries.size(); ++i) {
    auto& q = queries[i];
    std::string name = std::to_string(i) + ".jpg";
    save(dir / "queries" / name, q.bytes);
    manifest << (q.mode == recognition::Mode::kAuto ? "auto" : "whole") << "\t"
             << (q.large ? "large" : "normal") << "\tqueries/" << name;
    // The number of columns varies: a negative ends after the file name, a whole photo adds its
    // key, and a scene adds one key@x,y,width,height per panel.
    for (size_t k = 0; k < q.truth.size(); ++k) {
      manifest << "\t" << q.truth[k];
      if (k < q.panels.size())
        manifest << "@" << q.panels[k].x << "," << q.panels[k].y << "," << q.panels[k].width << ","
                 << q.panels[k].height;
    }
    manifest << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: talvero-recognition-eval TEXTURES OUT [--fill N] [--queries N] "
                 "[--splits dev,report,unseen] [--unseen DIR] [--no-peer] [--model-dir DIR]\n";
    return 2;
  }
  fs::path textures = argv[1], out_dir = argv[2], unseen;
  size_t fill = 0, wholes = 160;
  std::string splits = "dev,report";
  bool with_peer = true;
  std::shared_ptr<const recognition::Embedder> embedder;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--fill" && i + 1 < argc)
      fill = std::stoul(argv[++i]);
    else if (a == "--queries" && i + 1 < argc)
      wholes = std::stoul(argv[++i]);
    else if (a == "--splits" && i + 1 < argc)
      splits = argv[++i];
    else if (a == "--unseen" && i + 1 < argc)
      unseen = argv[++i];
    else if (a == "--no-peer")
      with_peer = false;
    else if (a == "--model-dir" && i + 1 < argc) {
      auto loaded = recognition::Embedder::load(argv[++i]);
      if (auto* why = std::get_if<std::string>(&loaded)) {
        std::cerr << "talvero-recognition-eval: " << *why << "\n";
        return 1;
      }
      embedder = std::get<std::shared_ptr<const recognition::Embedder>>(loaded);
    }
  }
  if (("," + splits + ",").find(",unseen,") != std::string::npos && unseen.empty()) {
    std::cerr << "talvero-recognition-eval: the unseen split needs --unseen DIR\n";
    return 2;
  }
  fs::create_directories(out_dir);
  auto c = load_catalogue(textures, unseen, fill);
  std::cerr << c.pictures.size() << " catalogue pictures, " << c.negatives.size() << " negatives\n";
  auto engine = build_engine(c, embedder);
  std::cerr << "engine index built in " << engine.build_seconds << " s\n";
  bench::Peer peer;
  double peer_build = 0;
  if (with_peer) {
    auto t0 = Clock::now();
    for (auto& p : c.pictures) peer.add(p.key, p.bytes);
    peer.build();
    peer_build = std::chrono::duration<double>(Clock::now() - t0).count();
    std::cerr << "peer index built in " << peer_build << " s\n";
  }
  std::stringstream list(splits);
  for (std::string split; std::getline(list, split, ',');) {
    int half = split == "unseen" ? 2 : split == "dev" ? 0 : 1;
    auto queries =
        make_queries(c, half, 1001 * (half + 1), wholes, wholes * 3 / 8, wholes / 5, 12, half == 2);
    std::cerr << split << ": " << queries.size() << " queries\n";
    if (auto* dir = std::getenv("TALVERO_EVAL_EXPORT")) {
      export_set(fs::path(dir) / split, c, queries);
      continue;
    }
    if (std::getenv("TALVERO_EVAL_DUMP"))
      for (size_t i = 0; i < queries.size(); i += 7) {
        std::ofstream f(out_dir / (split + "-" + std::to_string(i) + ".jpg"), std::ios::binary);
        f << queries[i].bytes;
      }
    std::ofstream terms(out_dir / ("terms-" + split + ".csv"));
    terms << "kind,rank,right,texture,surface,embedding,patches,colour,grain,votes,inliers,"
             "similarity\n";
    auto ours = evaluate(
        queries,
        [&](const Query& q) {
          return recognition::search(*engine.index, {q.bytes, q.mode, {}});
        },
        [&](size_t e) { return engine.index->key(e); }, recognition::kMatchThreshold, &terms);
    Tally theirs;
    if (with_peer)
      theirs = evaluate(
          queries, [&](const Query& q) { return peer.search(q.bytes, q.mode); },
          [&](size_t e) { return peer.key(e); }, 50, nullptr);
    std::ofstream md(out_dir / ("report-" + split + ".md"));
    report(md, split, c, queries.size(), ours, theirs, engine.build_seconds, peer_build);
    report(std::cout, split, c, queries.size(), ours, theirs, engine.build_seconds, peer_build);
  }
  return 0;
}
