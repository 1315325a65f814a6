#include "service/recognition_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "core/files.h"
#include "core/memory.h"
#include "core/parallel.h"
#include "core/texts.h"
#include "store/catalog_store.h"
#include "store/recognition_store.h"

namespace talvero::service {
namespace {

using Clock = std::chrono::steady_clock;
using recognition::CatalogueIndex;
using recognition::Vocabulary;

// The vocabulary is trained again while the catalogue doubles, up to this many pictures, and
// after that when the catalogue merits more keypoint lists.
constexpr int64_t kRetrainUntil = 2000;
constexpr size_t kCachedDescriptions = 4096;
constexpr size_t kMaxVariants = 250;
constexpr size_t kWriteBatch = 32;
constexpr size_t kDescribeChunk = 256;
constexpr size_t kReadBatch = 256;

}  // namespace

// What the service's Impl holds, in a namespace of its own rather than an anonymous one: a unity
// build includes this file in another, and GCC warns about a class whose fields have types
// from an anonymous namespace of an included file.
namespace recognition_detail {

// Descriptions fetched for verification, shared by every index built from this database.
class DescriptionCache {
 public:
  explicit DescriptionCache(store::Database& db) : db_(db) {}

  std::shared_ptr<const std::string> get(const std::string& sha) {
    {
      std::lock_guard lock(m_);
      if (auto it = cache_.find(sha); it != cache_.end()) return it->second;
    }
    auto d = store::RecognitionStore(db_).description(sha);
    if (!d) return nullptr;
    auto value = std::make_shared<const std::string>(std::move(*d));
    std::lock_guard lock(m_);
    if (cache_.size() >= kCachedDescriptions) {
      cache_.erase(order_.front());
      order_.pop_front();
    }
    if (cache_.emplace(sha, value).second) order_.push_back(sha);
    return value;
  }

 private:
  store::Database& db_;
  std::mutex m_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> cache_;
  std::deque<std::string> order_;
};

struct Snapshot {
  int64_t version = 0;
  std::unique_ptr<CatalogueIndex> index;         // null while no vocabulary could be trained
  std::vector<std::vector<MaterialRef>> groups;  // per index entry
  size_t records = 0;
};

struct Job {
  std::shared_ptr<const Snapshot> snapshot;
  SearchInput input;
  std::string client;
  Clock::time_point deadline;
  std::atomic<bool> abandoned{false};
  std::promise<recognition::SearchResult> result;
};

}  // namespace recognition_detail

namespace {

MaterialRef ref_of(const store::SearchableRecord& r) {
  MaterialRef out;
  out.id = r.public_id;
  auto record = nlohmann::json::parse(r.record, nullptr, false);
  auto text = [&](const char* key) {
    auto it = record.is_object() ? record.find(key) : record.end();
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  out.code = text("code");
  // The series by the name the library shows it under; its key where it has none.
  out.series = text("seriesLabel").empty() ? text("series") : text("seriesLabel");
  // The client refuses an empty code or series; the slug stands in for a missing code.
  if (out.code.empty()) out.code = text("slug").empty() ? r.public_id : text("slug");
  auto steel = nlohmann::json::parse(r.steel_options, nullptr, false);
  if (steel.is_array() && !steel.empty() && steel[0].is_string())
    out.steel_plate = steel[0].get<std::string>();
  return out;
}

}  // namespace

class RecognitionService::Impl {
  using DescriptionCache = recognition_detail::DescriptionCache;
  using Job = recognition_detail::Job;
  using Snapshot = recognition_detail::Snapshot;

 public:
  Impl(store::Database& db, const store::BlobStore& blobs, RecognitionOptions options)
      : db_(db), blobs_(blobs), options_(options), cache_(std::make_shared<DescriptionCache>(db)) {}

  ~Impl() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    changed_.notify_all();
    jobs_ready_.notify_all();
    if (refresher_.joinable()) refresher_.join();
    for (auto& w : workers_) w.join();
  }

  RecognitionStatus status() {
    auto snapshot = current_or_wait();
    std::lock_guard lock(m_);
    RecognitionStatus s;
    s.available = snapshot != nullptr;
    s.update_pending = refresh_wanted_ || refreshing_;
    s.indexed = snapshot ? snapshot->records : 0;
    if (options_.embedder) s.model = options_.model;
    return s;
  }

  Result<RecognitionAnswer> search(SearchInput input, const std::string& client) {
    auto started = Clock::now();
    auto snapshot = current_or_wait();
    if (!snapshot) return fail(503, text::kSearchNotReady);
    auto job = std::make_shared<Job>();
    {
      std::lock_guard lock(m_);
      // Looked up, not indexed: a refused client must not be left in the map with nothing.
      auto mine = per_client_.find(client);
      if ((mine != per_client_.end() && mine->second >= options_.per_client) ||
          jobs_.size() >= options_.queue)
        return fail(429, text::kSearchBusy);
      ++per_client_[client];
      job->snapshot = snapshot;
      job->input = std::move(input);
      job->client = client;
      job->deadline = started + options_.deadline;
      jobs_.push_back(job);
    }
    jobs_ready_.notify_one();
    auto future = job->result.get_future();
    if (future.wait_until(job->deadline + std::chrono::milliseconds(200)) !=
        std::future_status::ready) {
      job->abandoned = true;
      return fail(504, text::kSearchTimeout);
    }
    auto result = future.get();
    if (result.error)
      return fail(400, *result.error == recognition::PhotoError::kTooManyPixels
                           ? text::kSearchPhotoTooManyPixels
                           : text::kSearchPhotoUndecodable);
    if (result.timed_out) return fail(504, text::kSearchTimeout);
    RecognitionAnswer answer;
    for (auto& region : result.regions) {
      RecognitionRegion r{region.box, {}};
      for (auto& m : region.matches) {
        if (m.similarity < kCandidateFloor) continue;
        const auto& group = snapshot->groups.at(m.entry);
        RecognitionCandidate c;
        c.ref = group.front();
        c.similarity = std::clamp(std::round(m.similarity * 10) / 10, 0.0, 100.0);
        if (group.size() > 1)
          c.variants.assign(group.begin(), group.begin() + std::min(group.size(), kMaxVariants));
        r.candidates.push_back(std::move(c));
      }
      answer.regions.push_back(std::move(r));
    }
    answer.elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    return answer;
  }

  size_t refresh(const RecognitionService::Progress& progress) {
    auto snapshot = build(std::thread::hardware_concurrency(), progress);
    std::lock_guard lock(m_);
    seen_version_ = snapshot->version;
    current_ = snapshot;
    return snapshot->records;
  }

 private:
  // The current index; starts the background work on first use, asks for a new index when
  // the catalogue changed, and waits a little for the very first one.
  std::shared_ptr<const Snapshot> current_or_wait() {
    int64_t version = store::CatalogStore(db_).version();
    std::unique_lock lock(m_);
    if (!refresher_.joinable()) {
      refresher_ = std::thread([this] { refresh_loop(); });
      for (size_t i = 0; i < options_.workers; ++i) workers_.emplace_back([this] { work_loop(); });
    }
    if (version != seen_version_) {
      seen_version_ = version;
      refresh_wanted_ = true;
      changed_.notify_all();
    }
    if (!current_)
      indexed_.wait_for(lock, options_.first_index_wait, [&] { return current_ != nullptr; });
    return current_;
  }

  void refresh_loop() {
    std::unique_lock lock(m_);
    while (true) {
      changed_.wait(lock, [&] { return stopping_ || refresh_wanted_; });
      if (stopping_) return;
      refresh_wanted_ = false;
      refreshing_ = true;
      bool first = current_ == nullptr;
      lock.unlock();
      // The first index may use every core; later ones leave one for searches.
      std::shared_ptr<const Snapshot> built;
      try {
        built = build(first ? std::thread::hardware_concurrency() : 1, {});
      } catch (const std::exception& e) {
        std::fprintf(stderr, "talvero-core-dev: recognition index failed: %s\n", e.what());
      }
      lock.lock();
      refreshing_ = false;
      released_ = false;
      if (built) current_ = built;
      indexed_.notify_all();
      if (first) {
        lock.unlock();
        recognition::warm_up();
        lock.lock();
      }
    }
  }

  void work_loop() {
    while (true) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock lock(m_);
        bool woken = jobs_ready_.wait_for(lock, options_.release_after,
                                          [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        if (!woken) {
          // Quiet for a while: what the last searches freed is of no use until the next burst.
          // No client with a search running or waiting means none is running.
          if (per_client_.empty() && !refreshing_ && !released_) {
            released_ = true;
            lock.unlock();
            release_freed_memory();
          }
          continue;
        }
        job = jobs_.front();
        jobs_.pop_front();
      }
      recognition::SearchResult result;
      if (job->abandoned || Clock::now() > job->deadline) {
        result.timed_out = true;
      } else {
        try {
          result = recognition::search(*job->snapshot->index, {job->input.photo, job->input.mode,
                                                               job->input.frames, job->deadline});
        } catch (const std::exception& e) {
          std::fprintf(stderr, "talvero-core-dev: recognition search failed: %s\n", e.what());
          result.error = recognition::PhotoError::kUndecodable;
        }
      }
      job->result.set_value(std::move(result));
      std::lock_guard lock(m_);
      released_ = false;
      if (--per_client_[job->client] == 0) per_client_.erase(job->client);
    }
  }

  // Describes the pictures that have no description yet, keeps the vocabulary fit for the
  // catalogue's size, and builds the index from the stored summaries.
  std::shared_ptr<const Snapshot> build(unsigned threads,
                                        const RecognitionService::Progress& progress) {
    store::RecognitionStore store(db_);
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->version = store::CatalogStore(db_).version();
    auto records = db_.read([&] { return store.searchable(); });
    std::vector<std::string> pictures;
    std::set<std::string> seen;
    for (auto& r : records)
      if (seen.insert(r.picture).second) pictures.push_back(r.picture);
    describe_missing(store, pictures, threads, progress);
    if (options_.embedder) embed_missing(store, pictures, threads, progress);
    const std::string model = options_.embedder ? options_.embedder->model() : "";

    auto row = store.vocabulary();
    std::shared_ptr<const Vocabulary> vocabulary = row ? Vocabulary::load(row->body) : nullptr;
    // One written by an earlier version cannot be read, and a catalogue that has doubled
    // outgrows the one trained on its first pictures and later its keypoint lists: trained
    // again, every picture summarised anew.
    if (!vocabulary || (int64_t(pictures.size()) >= 2 * std::max<int64_t>(row->trained_on, 1) &&
                        (row->trained_on < kRetrainUntil || !vocabulary->fits(pictures.size())))) {
      std::vector<std::string> sample;
      size_t step =
          std::max<size_t>(1, pictures.size() / Vocabulary::training_sample(pictures.size()));
      for (size_t i = 0; i < pictures.size(); i += step)
        if (auto d = store.description(pictures[i]); d && !d->empty()) sample.push_back(*d);
      if (auto trained = Vocabulary::train(sample, pictures.size())) {
        auto body = trained->save();
        auto trained_on = int64_t(pictures.size());
        int64_t id = db_.write([&] { return store.add_vocabulary(body, trained_on); });
        row = store::VocabularyRow{id, std::move(body), trained_on};
        vocabulary = std::move(trained);
      }
    }
    if (!vocabulary) {
      // Too few keypoints in the whole catalogue to learn from: an index that finds nothing.
      snapshot->index = std::make_unique<CatalogueIndex>(nullptr, 0, nullptr, nullptr);
      return snapshot;
    }
    // A batch at a time, each starting after the last picture of the one before, summarised
    // before its transaction so that other writers do not wait for the work.
    size_t to_summarise = progress ? store.count_without_summary(row->id) : 0, summarised = 0;
    for (auto stale = store.descriptions_without_summary(row->id, "", kWriteBatch); !stale.empty();
         stale = store.descriptions_without_summary(row->id, stale.back().sha256, kWriteBatch)) {
      std::vector<std::string> summaries(stale.size());
      for_each_parallel(stale.size(), threads,
                        [&](size_t i) { summaries[i] = vocabulary->summarize(stale[i].summary); });
      db_.write([&] {
        for (size_t i = 0; i < stale.size(); ++i)
          store.put_summary(stale[i].sha256, summaries[i], row->id);
      });
      summarised += stale.size();
      to_summarise = std::max(to_summarise, summarised);  // pictures added meanwhile
      if (progress && (summarised % kDescribeChunk == 0 || summarised == to_summarise))
        progress(RecognitionService::Step::kSummarising, summarised, to_summarise);
    }
    // Summaries are read a page at a time as the index takes them, in key order: at 100,000
    // pictures they are about 750 MB, as much again as the index itself.
    std::set<std::string_view> wanted(pictures.begin(), pictures.end());
    std::vector<store::PictureSummary> page;
    std::string after;
    size_t next = 0;
    auto entries = [&]() -> std::optional<recognition::IndexEntry> {
      while (true) {
        if (next == page.size()) {
          page = store.summaries(row->id, model, after, kReadBatch);
          next = 0;
          if (page.empty()) return std::nullopt;
          after = page.back().sha256;
        }
        auto& p = page[next++];
        if (wanted.count(p.sha256))
          return recognition::IndexEntry{std::move(p.sha256), std::move(p.summary),
                                         std::move(p.embedding)};
      }
    };
    auto cache = cache_;
    snapshot->index = std::make_unique<CatalogueIndex>(
        vocabulary, pictures.size(), entries,
        [cache](const std::string& sha) { return cache->get(sha); }, options_.embedder);
    // Entries the index could not read are left out of the groups as well.
    std::vector<std::vector<MaterialRef>> by_key(snapshot->index->size());
    std::map<std::string, size_t> index_of;
    for (size_t e = 0; e < snapshot->index->size(); ++e) index_of[snapshot->index->key(e)] = e;
    for (auto& r : records)
      if (auto it = index_of.find(r.picture); it != index_of.end()) {
        by_key[it->second].push_back(ref_of(r));
        ++snapshot->records;
      }
    snapshot->groups = std::move(by_key);
    return snapshot;
  }

  void describe_missing(store::RecognitionStore& store, const std::vector<std::string>& pictures,
                        unsigned threads, const RecognitionService::Progress& progress) {
    make_missing(
        pictures, store.described(recognition::kDescriptionTag), threads,
        [](std::string_view bytes) { return recognition::describe_picture(bytes); },
        [&](const std::string& sha, const std::string& made) { store.put_description(sha, made); },
        RecognitionService::Step::kDescribing, progress);
  }

  // About 300 ms of CPU a picture: its three views through the network.
  void embed_missing(store::RecognitionStore& store, const std::vector<std::string>& pictures,
                     unsigned threads, const RecognitionService::Progress& progress) {
    const auto& embedder = *options_.embedder;
    make_missing(
        pictures, store.embedded(embedder.model()), threads,
        [&](std::string_view bytes) { return embedder.embed_picture(bytes); },
        [&](const std::string& sha, const std::string& made) {
          store.put_embedding(sha, embedder.model(), made);
        },
        RecognitionService::Step::kEmbedding, progress);
  }

  // Makes what `make` makes of each picture not in `done` and stores it with `put`, a chunk at a
  // time, each stored before the next is made: a description is about 40 KB, so holding every
  // missing one grew with the catalogue (tens of thousands of new pictures took gigabytes), and
  // an interrupted run kept nothing of its work. An unreadable picture is stored empty, so it is
  // not tried again at every start.
  void make_missing(const std::vector<std::string>& pictures, const std::vector<std::string>& done,
                    unsigned threads,
                    const std::function<std::optional<std::string>(std::string_view)>& make,
                    const std::function<void(const std::string&, const std::string&)>& put,
                    RecognitionService::Step step, const RecognitionService::Progress& progress) {
    std::set<std::string> made(done.begin(), done.end());
    std::vector<std::string> missing;
    for (auto& sha : pictures)
      if (!made.count(sha)) missing.push_back(sha);
    for (size_t from = 0; from < missing.size(); from += kDescribeChunk) {
      size_t to = std::min(missing.size(), from + kDescribeChunk);
      std::vector<std::string> out(to - from);
      for_each_parallel(to - from, threads, [&](size_t i) {
        if (stopping()) return;
        out[i] = make(read_file(blobs_.path_of(missing[from + i])).value_or("")).value_or("");
      });
      if (stopping()) return;
      for (size_t i = from; i < to; i += kWriteBatch)
        db_.write([&] {
          for (size_t k = i; k < std::min(to, i + kWriteBatch); ++k) put(missing[k], out[k - from]);
        });
      if (progress) progress(step, to, missing.size());
    }
  }

  bool stopping() {
    std::lock_guard lock(m_);
    return stopping_;
  }

  store::Database& db_;
  const store::BlobStore& blobs_;
  RecognitionOptions options_;
  std::shared_ptr<DescriptionCache> cache_;

  std::mutex m_;
  std::condition_variable changed_, indexed_, jobs_ready_;
  std::shared_ptr<const Snapshot> current_;
  int64_t seen_version_ = -1;
  bool refresh_wanted_ = false, refreshing_ = false, stopping_ = false, released_ = false;
  std::thread refresher_;
  std::vector<std::thread> workers_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::map<std::string, size_t> per_client_;  // searches running or waiting; none, no entry
};

RecognitionService::RecognitionService(store::Database& db, const store::BlobStore& blobs,
                                       RecognitionOptions options)
    : impl_(std::make_unique<Impl>(db, blobs, options)) {}
RecognitionService::~RecognitionService() = default;

RecognitionStatus RecognitionService::status() {
  return impl_->status();
}

Result<RecognitionAnswer> RecognitionService::search(SearchInput input, const std::string& client) {
  return impl_->search(std::move(input), client);
}

size_t RecognitionService::refresh(const Progress& progress) {
  return impl_->refresh(progress);
}

}  // namespace talvero::service
