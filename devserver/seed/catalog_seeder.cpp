/*
 * Seeds a catalogue that has no patterns yet from the fixed lists in demo_catalog. Each
 * PatternSpec is first rendered and encoded into a Pictures value, in parallel and in memory; one
 * db.write then stores the blobs, pattern rows, assets and media items. The JSON record of a
 * pattern and its asset rows are built separately and must agree on id, kind and number, because
 * the record's links are made by asset_path. The spaces document comes last, since its galleries
 * reuse the room pictures stored in the pattern loop.
 */
#include "seed/catalog_seeder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

#include "core/ids.h"
#include "core/parallel.h"
#include "core/validate.h"
#include "seed/codec.h"
#include "seed/demo_catalog.h"
#include "seed/scenes.h"
#include "seed/texgen.h"
#include "store/catalog_store.h"

namespace talvero::seed {
namespace {

using Json = nlohmann::json;

// An encoded picture waiting to be stored. Only originals carry a name, which is passed on to
// their asset row and the record; the other pictures leave it empty.
struct File {
  std::string bytes, mime, name;
};

// Everything made for one pattern before the database is touched. door stays empty unless the spec
// has product_media, so readers must test the same flag.
struct Pictures {
  File preview, hd, room, door;
  std::vector<File> originals;
};

// Truncates to an even size of at least 8: 75.5 gives 74, and 6 gives 8. Even sides let the hd
// picture be halved exactly, and the floor keeps very small picture scales from reaching zero.
int even(double v) {
  return std::max(8, static_cast<int>(v) / 2 * 2);
}

// How many times a picture must be enlarged to make an uncompressed RGB scan of 32 MiB.
int scan_factor(const Image& picture) {
  // The factor applies to each side, hence the square root. At scale 1 the picture has 600 x 800 =
  // 480,000 pixels; 11,184,811 / 480,000 is about 23.3, its root about 4.83, so the factor is 5
  // and the scan takes 3000 x 4000 x 3 = 36,000,000 bytes.
  double pixels = double(picture.w) * double(picture.h);
  return std::max(1, static_cast<int>(std::ceil(std::sqrt((32.0 * 1024 * 1024 / 3) / pixels))));
}

// Renders the texture once and derives every other picture from it, so that all views of a pattern
// show the same grain. The result depends on nothing but the spec and the scale, and no shared
// state is written, which lets patterns be made in parallel.
Pictures make_pictures(const PatternSpec& spec, double scale) {
  Pictures out;
  Image hd = render_texture(spec.texture_spec, even(600 * scale), even(800 * scale));
  Image preview = half(hd);
  out.preview = {encode_jpeg(preview, 82), "image/jpeg", ""};
  out.hd = {encode_jpeg(hd, 88), "image/jpeg", ""};
  out.room = {encode_jpeg(room_scene(preview, even(640 * scale), even(480 * scale)), 80),
              "image/jpeg", ""};
  if (spec.product_media)
    out.door = {encode_webp(cabinet_door(preview, even(360 * scale), even(480 * scale)), 78),
                "image/webp", ""};
  std::string stem = ascii_lower(spec.code);
  // Original 0 is the full picture, as TIFF or PNG; later numbers hold the smaller preview as a
  // detail. TV-MF-105, with two originals, gets tv-mf-105-original.png and tv-mf-105-detail.png.
  // The position in this vector becomes the number in the asset path.
  for (int n = 0; n < spec.originals; ++n) {
    // The TIFF original is a full-resolution scan of at least 32 MiB, whatever the picture
    // scale, so that a download shows real progress.
    if (n == 0 && spec.tiff_original)
      out.originals.push_back(
          {encode_tiff(enlarged(hd, scan_factor(hd))), "image/tiff", stem + "-original.tif"});
    else if (n == 0)
      out.originals.push_back({encode_png(hd), "image/png", stem + "-original.png"});
    else
      out.originals.push_back({encode_png(preview), "image/png", stem + "-detail.png"});
  }
  return out;
}

// Addresses a picture by its content hash. Used for room and door pictures, which have no asset
// row under a pattern and so no asset_path.
std::string media_path(const std::string& sha) {
  return "/api/v1/media/assets/" + sha;
}

Json bilingual(std::string_view zh, std::string_view en) {
  return {{"zh", zh}, {"en", en}};
}

Json string_list(const std::vector<std::string_view>& items) {
  // Starting from an array makes an empty list come out as [] rather than null.
  Json out = Json::array();
  for (auto s : items) out.push_back(s);
  return out;
}

// Appends the code without its first three characters, so that patterns sharing a stem get
// different slugs: smoked-wood becomes smoked-wood-mf-101 and smoked-wood-mh-201. The code must
// have at least three characters, or substr throws.
std::string slug_of(const PatternSpec& spec) {
  std::string code = ascii_lower(spec.code);  // tv-mf-101
  return std::string(spec.slug_stem) + "-" + code.substr(3);
}

// Builds the JSON published for a pattern. original_shas must run parallel to pics.originals,
// which is why the originals are stored before this is called.
Json record_of(const PatternSpec& spec, const std::string& id, const Pictures& pics,
               const std::vector<std::string>& original_shas) {
  Json thickness = Json::array();
  for (double t : spec.thickness_mm) thickness.push_back({{"value", t}, {"unit", "mm"}});
  Json r{{"id", id},
         {"slug", slug_of(spec)},
         {"code", spec.code},
         {"name", bilingual(spec.zh, spec.en)},
         {"series", spec.series->key},
         {"seriesLabel", spec.series->zh},
         {"seriesLabelEn", spec.series->en},
         {"category", spec.category.key},
         {"categoryLabel", spec.category.zh},
         {"colorFamily", spec.color_family.key},
         {"colorFamilyLabel", spec.color_family.zh},
         {"shade", spec.shade},
         {"texture", spec.texture.key},
         {"textureLabel", spec.texture.zh},
         {"finish", spec.finish},
         {"materials", string_list(spec.materials)},
         {"applications", string_list(spec.applications)},
         {"thickness", thickness},
         {"sheetSizes", Json::array({{{"width", 1220}, {"height", 2440}, {"unit", "mm"}},
                                     {{"width", 1220}, {"height", 2800}, {"unit", "mm"}}})},
         {"steelOptions", string_list(spec.steel_options)},
         {"thumbnail", spec.thumbnail ? asset_path(id, "preview", 0) : ""},
         {"sourceVerified", spec.source_verified},
         {"verificationStatus", spec.verified ? "verified" : "pending"},
         {"needsReview", string_list(spec.needs_review)}};
  // Optional parts are left out of the record altogether, while the thumbnail key is present in
  // every record.
  if (spec.full_sheet) r["fullSheetImage"] = asset_path(id, "hd", 0);
  if (!pics.originals.empty()) {
    Json originals = Json::array();
    for (size_t n = 0; n < pics.originals.size(); ++n)
      originals.push_back({{"url", asset_path(id, "original", static_cast<int>(n))},
                           {"sha256", original_shas[n]},
                           {"bytes", pics.originals[n].bytes.size()},
                           {"name", pics.originals[n].name}});
    r["originals"] = originals;
  }
  if (!spec.match_status.empty()) {
    r["matchStatus"] = spec.match_status;
    r["matchNote"] = spec.match_note;
  }
  return r;
}

// Joins code, names and series into one lower-case string. Category, colour and finish are not
// part of it, so a search over this text alone does not match on them.
std::string search_text_of(const PatternSpec& spec) {
  return ascii_lower(std::string(spec.code) + " " + std::string(spec.zh) + " " +
                     std::string(spec.en) + " " + std::string(spec.series->zh) + " " +
                     std::string(spec.series->en) + " " + std::string(spec.series->key));
}

}  // namespace

// The number must be the one given to add_pattern_asset for the same pattern and kind.
std::string asset_path(const std::string& id, std::string_view kind, int n) {
  return "/api/v1/catalog/materials/" + id + "/assets/" + std::string(kind) + "/" +
         std::to_string(n);
}

std::string pattern_id_of(std::string_view code) {
  // Hashing the code keeps ids stable from one seeding to the next. Changing the prefix or the
  // length would change every id, and with it every asset path.
  return "material-" + sha256_hex("talvero-demo/" + std::string(code)).substr(0, 24);
}

void seed_catalog(store::Database& db, const store::BlobStore& blobs, const SeedOptions& options) {
  store::CatalogStore catalog(db);
  // One existing pattern is enough to skip the whole run; a partly filled catalogue is not
  // completed.
  if (catalog.pattern_count() > 0) return;
  const auto& specs = demo_patterns();

  // Pictures are the slow part: made on every core.
  std::vector<Pictures> pictures(specs.size());
  // The vector already has its full size and each task writes just its own slot, so no lock is
  // needed. Rendering before db.write keeps the write short.
  for_each_parallel(specs.size(), std::thread::hardware_concurrency(), [&](size_t i) {
    pictures[i] = make_pictures(specs[i], options.picture_scale);
  });

  db.write([&] {
    // Stores the bytes, registers them and answers their hash. Patterns with equal texture specs,
    // such as TV-MF-101 and TV-MH-201, yield equal pictures, so the same hash can come through
    // here more than once.
    auto put = [&](const File& f) {
      std::string sha = blobs.put(f.bytes);
      catalog.add_blob({sha, f.mime, static_cast<int64_t>(f.bytes.size()), ""});
      return sha;
    };
    // The keys view codes held by the static pattern list, which outlives this map.
    std::map<std::string_view, std::string> room_of;  // code -> room picture sha
    std::map<std::string_view, std::string> name_en_of, name_zh_of;
    for (size_t i = 0; i < specs.size(); ++i) {
      const auto& spec = specs[i];
      const auto& pics = pictures[i];
      std::string id = pattern_id_of(spec.code);
      std::vector<std::string> original_shas;
      // Originals go first because the record lists their hashes, and the record is needed to
      // insert the pattern. The row number answered by insert_pattern then ties the assets and
      // media items to it.
      for (auto& f : pics.originals) original_shas.push_back(put(f));
      Json steel = string_list(spec.steel_reference);
      int64_t pattern = catalog.insert_pattern(
          {id, slug_of(spec), std::string(spec.series->key), search_text_of(spec),
           record_of(spec, id, pics, original_shas).dump(), spec.steel_matched, steel.dump()});
      std::string preview_sha = put(pics.preview), hd_sha = put(pics.hd);
      // The hd asset is also kept for a pattern with a thumbnail but no full sheet, like
      // TV-MH-207: its record has no fullSheetImage, yet the sheet and texture items below still
      // link to the hd path.
      if (spec.thumbnail) catalog.add_pattern_asset(pattern, "preview", 0, preview_sha, "");
      if (spec.thumbnail || spec.full_sheet)
        catalog.add_pattern_asset(pattern, "hd", 0, hd_sha, "");
      for (size_t n = 0; n < pics.originals.size(); ++n)
        catalog.add_pattern_asset(pattern, "original", static_cast<int>(n), original_shas[n],
                                  pics.originals[n].name);

      std::string room_sha = put(pics.room);
      // Recorded before the skip below, so that a space could show the room of a pattern without a
      // thumbnail.
      room_of[spec.code] = room_sha;
      if (!spec.thumbnail) continue;  // no pictures to show: every category stays empty
      std::string hd = asset_path(id, "hd", 0), preview = asset_path(id, "preview", 0);
      catalog.add_media_item(pattern, "sheet", hd_sha,
                             Json{{"id", id + "-sheet"},
                                  {"url", hd},
                                  {"thumbnail", preview},
                                  {"label", bilingual("整板", "Full sheet")},
                                  {"view", "full"},
                                  {"portrait", true},
                                  {"kind", "sheet-photo"}}
                                 .dump());
      catalog.add_media_item(
          pattern, "render", room_sha,
          Json{{"id", id + "-render"},
               {"url", media_path(room_sha)},
               {"label", bilingual("空间应用", "Spaces")},
               {"caption", bilingual("墙面效果示意", "Wall cladding illustration")},
               {"kind", "space-visualization"}}
              .dump());
      if (spec.product_media) {
        std::string door_sha = put(pics.door);
        catalog.add_media_item(pattern, "product", door_sha,
                               Json{{"id", id + "-product"},
                                    {"url", media_path(door_sha)},
                                    {"label", bilingual("柜门示意", "Cabinet door")},
                                    {"portrait", true},
                                    {"kind", "ai-product-render"}}
                                   .dump());
      }
      // The three texture items share one picture and one link; view, label and id tell them
      // apart.
      for (auto [view, zh, en] :
           {std::tuple{"full", "整张", "Full"}, std::tuple{"upper", "上部", "Upper part"},
            std::tuple{"lower", "下部", "Lower part"}})
        catalog.add_media_item(pattern, "texture", hd_sha,
                               Json{{"id", id + "-texture-" + view},
                                    {"url", hd},
                                    {"thumbnail", preview},
                                    {"label", bilingual(zh, en)},
                                    {"view", view},
                                    {"portrait", true},
                                    {"kind", "texture-scan"}}
                                   .dump());
    }

    // Builds spaces, their styles and each style's gallery as one document. Every code listed in
    // demo_spaces must belong to a demo pattern, since the lookups take a match for granted.
    Json spaces = Json::array();
    for (const auto& space : demo_spaces()) {
      Json styles = Json::array();
      for (const auto& style : space.styles) {
        Json gallery = Json::array();
        for (auto code : style.pattern_codes) {
          const auto& spec = *std::find_if(specs.begin(), specs.end(),
                                           [&](const PatternSpec& s) { return s.code == code; });
          std::string sha = room_of.at(code);
          Json item{{"id", std::string(space.key) + "-" + std::string(style.key) + "-" +
                               ascii_lower(code)},
                    {"url", media_path(sha)},
                    {"label", bilingual(spec.zh, spec.en)},
                    {"kind", "space-visualization"}};
          // No pattern row is given, as the item belongs to a space. Its id joins space, style and
          // code, for example residential-warm-wood-tv-mf-101. The same JSON goes into the
          // gallery.
          catalog.add_media_item(std::nullopt, "space", sha, item.dump());
          gallery.push_back(item);
        }
        styles.push_back({{"key", style.key},
                          {"title", bilingual(style.zh, style.en)},
                          {"lead", bilingual(style.lead_zh, style.lead_en)},
                          {"gallery", gallery}});
      }
      spaces.push_back({{"key", space.key},
                        {"title", bilingual(space.zh, space.en)},
                        {"lead", bilingual(space.lead_zh, space.lead_en)},
                        {"styles", styles}});
    }
    catalog.put_document("spaces", Json{{"spaces", spaces}}.dump());
  });
}

}  // namespace talvero::seed
