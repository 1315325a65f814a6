/*
 * Turns the operator's choice of model into a loaded embedder, or into one line saying why there
 * is none. load_model takes a named folder as it is, or else looks the hub id up through hub_cache
 * and cached_model, then hands the folder to the embedder's loader. The failures handled here are
 * returned as values, so the caller can go on without a model.
 */
#include "app/model_source.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace talvero {
namespace fs = std::filesystem;

namespace {

// A variable set to nothing counts as unset; otherwise an empty HF_HOME would give the relative
// path "hub".
std::optional<fs::path> from_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
}

// Model ids are "owner/name" of letters, digits, '-', '_' and '.': anything else would reach
// outside the cache once it is a path.
bool valid_hub_id(const std::string& id) {
  auto slash = id.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == id.size() ||
      id.find('/', slash + 1) != std::string::npos || id.find("..") != std::string::npos)
    return false;
  for (char c : id)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
          c == '/'))
      return false;
  return true;
}

}  // namespace

fs::path hub_cache() {
  if (auto p = from_env("HF_HUB_CACHE")) return *p;
  if (auto p = from_env("HF_HOME")) return *p / "hub";
  if (auto p = from_env("XDG_CACHE_HOME")) return *p / "huggingface" / "hub";
  return fs::path(from_env("HOME").value_or("/")) / ".cache" / "huggingface" / "hub";
}

std::optional<fs::path> cached_model(const fs::path& cache, const std::string& hub_id) {
  if (!valid_hub_id(hub_id)) return std::nullopt;
  std::string folder = "models--" + hub_id;
  // "facebook/dinov2-small" becomes "models--facebook--dinov2-small". The check above guarantees
  // the one slash that find needs.
  folder.replace(folder.find('/'), 1, "--");
  fs::path repo = cache / folder;
  std::ifstream ref(repo / "refs" / "main");
  std::string revision;
  // The revision becomes part of a path, so text such as "../x" is refused. Reading with >> drops
  // the line end, and fails on a missing or empty file.
  if (!(ref >> revision) || !std::all_of(revision.begin(), revision.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
      }))
    return std::nullopt;
  fs::path snapshot = repo / "snapshots" / revision;
  std::error_code ec;
  // With an error code, a folder that cannot be examined reads as absent instead of throwing.
  if (!fs::is_directory(snapshot, ec)) return std::nullopt;
  return snapshot;
}

LoadedModel load_model(const ModelChoice& choice) {
  LoadedModel out;
  // Switched off on purpose: `problem` stays empty, so nothing is reported.
  if (choice.disabled) return out;
  fs::path folder;
  // A named folder wins over the hub id and is not checked here; the loader below reports what is
  // wrong with it.
  if (choice.folder) {
    folder = *choice.folder;
    out.name = folder.string();
  } else {
    out.name = choice.hub_id;
    auto cache = hub_cache();
    auto found = cached_model(cache, choice.hub_id);
    if (!found) {
      out.problem = "visual search model " + choice.hub_id + " is not in " + cache.string() +
                    ": fetch it with tools/model/fetch.sh " + choice.hub_id +
                    " (or name a folder with --model-dir DIR); searching without it";
      return out;
    }
    folder = *found;
  }
  auto loaded = recognition::Embedder::load(folder.string());
  if (auto* why = std::get_if<std::string>(&loaded)) {
    out.problem = "visual search model unusable (" + *why +
                  "): fetch it again with tools/model/fetch.sh, or name a folder with "
                  "--model-dir DIR; searching without it";
    return out;
  }
  out.embedder = std::get<std::shared_ptr<const recognition::Embedder>>(loaded);
  return out;
}

}  // namespace talvero
