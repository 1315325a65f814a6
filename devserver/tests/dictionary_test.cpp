// Every Chinese text the server can send must be in the client's dictionaries, so that the
// English interface can show it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "core/fields.h"
#include "core/stages.h"
#include "core/texts.h"
#include "store/catalog_store.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

// Built from the source directory, so the test reads the dictionaries there whatever its working
// directory is.
const std::filesystem::path kDictionaries =
    std::filesystem::path(TALVERO_SOURCE_DIR) / "web/i18n/dictionaries";

// Decodes UTF-8 by hand and stops at the first code point in range. A sequence cut off at the end
// of the text is decoded from the bytes that are left, without reading past it.
bool has_cjk(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Keeps the payload bits of the lead byte. For E4 B8 AD, len is 3 and the mask 0x0F, leaving
    // 4; the two following bytes make it 0x138 and then 0x4E2D.
    uint32_t cp = c & (0xFF >> (len + 1));
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
    // The second range holds full-width forms, so a text whose only such character is a full-width
    // comma counts as well.
    if ((cp >= 0x3000 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    i += len;
  }
  return false;
}

// A missing file gives an empty object and malformed JSON a discarded value, which is no object.
// Callers therefore test is_object() before they use the entries.
Json load(const std::string& name) {
  std::ifstream in(kDictionaries / name);
  if (!in) return Json::object();
  return Json::parse(in, nullptr, false);
}

// Chinese strings of a JSON value; {zh, en} pairs carry their own English and are skipped.
void collect(const Json& v, std::set<std::string>& out) {
  if (v.is_string() && has_cjk(v.get<std::string>())) out.insert(v.get<std::string>());
  // Only the pair's children are skipped; an object with just one of the two keys is still
  // searched.
  if (v.is_object() && v.contains("zh") && v.contains("en")) return;
  if (v.is_structured())
    for (const auto& child : v) collect(child, out);
}

// The client removes order ids from notification titles before it translates them.
std::string as_shown(std::string title) {
  title = std::regex_replace(title, std::regex("order-[A-Za-z0-9_-]+"), "");
  // Taking an id out of the middle of a title leaves two spaces, which must become one to match
  // the dictionary key.
  title = std::regex_replace(title, std::regex("\\s{2,}"), " ");
  return title.substr(title.find_first_not_of(' '), title.find_last_not_of(' ') + 1);
}

// Gathers the fixed texts from the compiled tables and the catalogue texts over HTTP. The set
// drops repeats, so a text used in several places is reported once.
std::set<std::string> server_texts() {
  std::set<std::string> out(text::kAll.begin(), text::kAll.end());
  for (auto f : field::kAll) out.insert(field::wrong_type_message(f));
  for (const auto& s : stages()) {
    out.insert(std::string(s.label));
    out.insert(std::string(s.note));
    // The sample id must match the pattern in as_shown, or it would stay in the title and no entry
    // would match.
    out.insert(as_shown(order_title(s.title, "order-0123abcd")));
  }
  out.insert(as_shown(order_title(kLogisticsTitle, "order-0123abcd")));
  // The seeded catalogue as the client reads it.
  TestServer server;
  auto http = server.client();
  auto library = http.get("/catalog/library").json();
  collect(library, out);
  collect(http.get("/catalog/steel-reference").json(), out);
  collect(http.get("/media/spaces").json(), out);
  // The library answer supplies the ids, so each listed product's media answer is searched too.
  for (const auto& item : library["items"])
    collect(http.get("/media/products/" + item["id"].get<std::string>()).json(), out);
  return out;
}

TEST(Dictionaries, ServerTextsAreWellFormed) {
  Json server = load("server-texts.json");
  Json vocabulary = load("catalog-vocabulary.json");
  ASSERT_TRUE(server.is_object());
  for (auto& [key, value] : server.items()) {
    ASSERT_TRUE(value.is_string()) << key;
    EXPECT_TRUE(has_cjk(key)) << key;
    EXPECT_FALSE(has_cjk(value.get<std::string>())) << key << " -> " << value;
    // A key may stand in only one of these two files; otherwise the merge in the next test would
    // hide one of its translations.
    EXPECT_FALSE(vocabulary.is_object() && vocabulary.contains(key))
        << key << " is catalogue vocabulary";
  }
}

TEST(Dictionaries, EveryChineseTextTheServerSendsHasAnEntry) {
  Json merged = Json::object();
  for (auto name : {"catalog-vocabulary.json", "interface-texts.json", "server-texts.json"}) {
    Json d = load(name);
    if (d.is_object()) merged.update(d);
  }
  // Collected rather than asserted one by one, so a single run lists every missing entry.
  std::string missing;
  for (const auto& t : server_texts())
    if (!merged.contains(t)) missing += "\n  " + t;
  EXPECT_EQ(missing, "") << "texts without a dictionary entry:" << missing;
}

}  // namespace
}  // namespace talvero::test
