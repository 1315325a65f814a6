/*
 * Adds patterns to an existing catalogue, either generated from a running number or read from the
 * picture files of a folder. Both ways fill NewPattern values first: the pictures go to the blob
 * store at once, while the records wait in memory. One database transaction at the end passes each
 * value to insert(), which writes the record, its blob rows and its asset rows. The blobs are
 * therefore stored before a row names them.
 */
#include "seed/catalog_growth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <thread>
#include <variant>

#include "core/files.h"
#include "core/ids.h"
#include "core/parallel.h"
#include "core/validate.h"
#include "recognition/engine.h"
#include "seed/catalog_seeder.h"
#include "seed/codec.h"
#include "seed/grown_catalog.h"
#include "service/attachment_check.h"
#include "store/catalog_store.h"

namespace talvero::seed {
namespace {

using Json = nlohmann::json;

// Used when no series is given. The key is hashed into each pattern's id, so changing it would
// give files imported earlier new ids, and they would no longer be recognised as imported.
constexpr std::string_view kImportedSeries = "imported";
constexpr std::string_view kImportedSeriesZh = "导入花色";
constexpr std::string_view kImportedSeriesEn = "Imported patterns";
constexpr int kHdSide = 800;           // imported pictures: hd long side; the preview is half of it
constexpr size_t kReportEvery = 1000;  // generated patterns between two progress reports

struct Stored {
  std::string sha, mime;
  int64_t bytes = 0;
};

// What insert() needs for one pattern. Pictures are held as digests, not pixels, so thousands of
// these can wait in memory for the transaction.
struct NewPattern {
  std::string id, slug, code, zh, en, series, series_zh, series_en;
  Stored preview, hd, original;
  std::string original_name;
};

Stored store_blob(const store::BlobStore& blobs, const std::string& bytes, std::string mime) {
  return {blobs.put(bytes), std::move(mime), static_cast<int64_t>(bytes.size())};
}

// Letters and digits stay, other ASCII becomes '-'; UTF-8 sequences are kept whole.
std::string slug_of(const std::string& code) {
  std::string out;
  for (char c : ascii_lower(code)) {
    // Bytes of a UTF-8 sequence may be negative as plain char, which would fail the 0x80 test and
    // is not allowed for std::isalnum.
    auto u = static_cast<unsigned char>(c);
    out += u >= 0x80 || std::isalnum(u) ? c : '-';
  }
  return out;
}

// The paths in the record and the asset rows added at the end must agree on kind and number, or a
// published path would find no asset. Runs inside the caller's write transaction.
void insert(store::CatalogStore& catalog, const NewPattern& p) {
  Json record{{"id", p.id},
              {"slug", p.slug},
              {"code", p.code},
              {"name", {{"zh", p.zh}, {"en", p.en}}},
              {"series", p.series},
              {"seriesLabel", p.series_zh},
              {"seriesLabelEn", p.series_en},
              {"category", "surface"},
              {"categoryLabel", "饰面面材"},
              {"colorFamily", ""},
              {"colorFamilyLabel", ""},
              {"shade", ""},
              {"texture", ""},
              {"textureLabel", ""},
              {"finish", ""},
              {"materials", Json::array()},
              {"applications", Json::array()},
              {"thickness", Json::array()},
              {"sheetSizes", Json::array({{{"width", 1220}, {"height", 2440}, {"unit", "mm"}}})},
              {"steelOptions", Json::array()},
              {"thumbnail", asset_path(p.id, "preview", 0)},
              {"fullSheetImage", asset_path(p.id, "hd", 0)},
              {"originals", Json::array({{{"url", asset_path(p.id, "original", 0)},
                                          {"sha256", p.original.sha},
                                          {"bytes", p.original.bytes},
                                          {"name", p.original_name}}})},
              {"sourceVerified", true},
              {"verificationStatus", "pending"},
              {"needsReview", Json::array()}};
  std::string search = ascii_lower(p.code + " " + p.zh + " " + p.en + " " + p.series + " " +
                                   p.series_zh + " " + p.series_en);
  int64_t row =
      catalog.insert_pattern({p.id, p.slug, p.series, search, record.dump(), false, "[]"});
  for (auto* b : {&p.preview, &p.hd, &p.original})
    catalog.add_blob({b->sha, b->mime, b->bytes, ""});
  catalog.add_pattern_asset(row, "preview", 0, p.preview.sha, "");
  catalog.add_pattern_asset(row, "hd", 0, p.hd.sha, "");
  catalog.add_pattern_asset(row, "original", 0, p.original.sha, p.original_name);
}

Image image_of(const recognition::DecodedPicture& d) {
  Image im(d.width, d.height);
  std::copy(d.rgb.begin(), d.rgb.end(), im.px.begin());
  return im;
}

}  // namespace

size_t grow_catalog(store::Database& db, const store::BlobStore& blobs, size_t count,
                    const GrowthProgress& progress) {
  store::CatalogStore catalog(db);
  // With 40 patterns present and a count of 3, the new ones are numbered 41, 42 and 43.
  auto first = static_cast<uint64_t>(catalog.pattern_count()) + 1;
  // Sized up front, so each worker fills only its own slot without a lock, and the slots keep
  // number order whichever worker finishes first.
  std::vector<NewPattern> made(count);
  std::mutex reporting;
  size_t done = 0;
  // Pictures are written to the blob store as they are made; records wait for one transaction.
  for_each_parallel(count, std::thread::hardware_concurrency(), [&](size_t i) {
    auto g = grown_pattern(first + i);
    Image hd = render_texture(g.texture, 300, 400), preview = half(hd);
    auto& p = made[i];
    p.id = "material-" + sha256_hex("talvero-grown/" + g.code).substr(0, 24);
    p.code = g.code;
    p.slug = slug_of(p.code);
    p.zh = g.zh;
    p.en = g.en;
    p.series = kGrownSeries;
    p.series_zh = kGrownSeriesZh;
    p.series_en = kGrownSeriesEn;
    p.hd = store_blob(blobs, encode_jpeg(hd, 85), "image/jpeg");
    p.preview = store_blob(blobs, encode_jpeg(preview, 82), "image/jpeg");
    p.original = store_blob(blobs, encode_png(preview), "image/png");
    p.original_name = ascii_lower(g.code) + "-original.png";
    if (!progress) return;
    // The lock guards the count as well as the callback, so reports arrive with rising totals: a
    // count of 2,500 reports at 1,000, 2,000 and 2,500.
    std::lock_guard lock(reporting);
    if (++done % kReportEvery == 0 || done == count) progress(done, count);
  });
  db.write([&] {
    for (auto& p : made) insert(catalog, p);
  });
  return count;
}

std::vector<ImportOutcome> import_patterns(store::Database& db, const store::BlobStore& blobs,
                                           const std::filesystem::path& dir,
                                           const std::string& series) {
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory order is unspecified; sorting fixes which of two files with the same code is tried
  // first.
  std::sort(files.begin(), files.end());
  std::string key = series.empty() ? std::string(kImportedSeries) : series;
  std::vector<ImportOutcome> out;
  std::vector<NewPattern> made;
  store::CatalogStore catalog(db);
  for (auto& path : files) {
    std::string ext = ascii_lower(path.extension().string());
    // Other files get no outcome at all, so the answer can be shorter than the folder's list.
    if (ext != ".png" && ext != ".jpg" && ext != ".jpeg" && ext != ".webp") continue;
    ImportOutcome o{path.filename().string(), "", ""};
    NewPattern p;
    p.code = path.stem().string();
    // The series is part of the hash: one file imported under two series gives two patterns, while
    // a second run under the same series finds the first.
    p.id = "material-" + sha256_hex("talvero-import/" + key + "/" + p.code).substr(0, 24);
    // Known before the file is read: a hidden pattern stays hidden and keeps its id.
    if (auto hidden = catalog.hidden(p.id)) {
      o.note =
          *hidden ? "already imported, hidden (show-pattern shows it again)" : "already imported";
      out.push_back(o);
      continue;
    }
    // a.jpg and a.png both make pattern "a": the first one decoded is kept.
    if (auto same = std::find_if(made.begin(), made.end(), [&](auto& m) { return m.id == p.id; });
        same != made.end()) {
      // Only accepted files are in made: if a.jpg turns out damaged, a.png still gets its turn.
      o.note = "same code as " + same->original_name;
      out.push_back(o);
      continue;
    }
    auto read = read_file(path);
    if (!read) {
      o.note = "cannot be read";
      out.push_back(o);
      continue;
    }
    std::string bytes = std::move(*read);
    std::string mime(service::sniff_mime(bytes));
    // The type comes from the bytes, not the extension, so a PDF renamed to .png is refused
    // without being decoded.
    auto picture = mime.starts_with("image/") ? recognition::decode_picture(bytes, kHdSide)
                                              : recognition::PhotoError::kUndecodable;
    if (auto* error = std::get_if<recognition::PhotoError>(&picture)) {
      o.note = *error == recognition::PhotoError::kTooManyPixels
                   ? "more than " + std::to_string(recognition::kMaxPhotoPixels) + " pixels"
                   : "not a picture that can be decoded";
      out.push_back(o);
      continue;
    }
    auto& decoded = std::get<recognition::DecodedPicture>(picture);
    // A pattern's original is what customers download: a file cut short is no original.
    if (decoded.damaged) {
      o.note = "damaged or cut short, only part of it can be decoded";
      out.push_back(o);
      continue;
    }
    // The same file name in another series, or one that differs only in punctuation, would
    // give a slug that is already taken.
    p.slug = slug_of(p.code);
    // The patterns in made are searched too, since they reach the database only after the loop. "a
    // b.png" and "a-b.png" both give "a-b"; the second gets a dash and the last six characters of
    // its id added.
    if (catalog.slug_taken(p.slug) ||
        std::any_of(made.begin(), made.end(), [&](auto& m) { return m.slug == p.slug; }))
      p.slug += "-" + p.id.substr(p.id.size() - 6);
    p.zh = p.en = p.code;
    p.series = key;
    p.series_zh = series.empty() ? std::string(kImportedSeriesZh) : key;
    p.series_en = series.empty() ? std::string(kImportedSeriesEn) : key;
    Image hd = image_of(decoded);
    p.hd = store_blob(blobs, encode_jpeg(hd, 88), "image/jpeg");
    p.preview = store_blob(blobs, encode_jpeg(half(hd), 82), "image/jpeg");
    // The file's own bytes are stored under the type found in them, not a re-encoded picture.
    p.original = store_blob(blobs, bytes, mime);
    p.original_name = path.filename().string();
    // Set only once the file is accepted, so an outcome has either an id or a note.
    o.id = p.id;
    made.push_back(std::move(p));
    out.push_back(o);
  }
  db.write([&] {
    for (auto& p : made) insert(catalog, p);
  });
  return out;
}

}  // namespace talvero::seed
