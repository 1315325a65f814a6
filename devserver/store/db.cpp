#include "store/db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace talvero::store {

// The cached statement outlives this object. Without the reset, a SELECT left before its last row
// would hold its read transaction open; without the clearing, old values would remain for the next
// user.
Stmt::~Stmt() {
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

void Stmt::check(int rc) {
  if (rc != SQLITE_OK) throw DbError(std::string("sqlite bind: ") + sqlite3_errstr(rc));
}

Stmt& Stmt::bind(int i, int64_t v) {
  check(sqlite3_bind_int64(s_, i, v));
  return *this;
}

Stmt& Stmt::bind(int i, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before step.
  check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
  return *this;
}

Stmt& Stmt::bind(int i, std::nullopt_t) {
  check(sqlite3_bind_null(s_, i));
  return *this;
}

Stmt& Stmt::bind(int i, const std::optional<std::string>& v) {
  return v ? bind(i, std::string_view(*v)) : bind(i, std::nullopt);
}

Stmt& Stmt::bind_blob(int i, std::string_view bytes) {
  check(sqlite3_bind_blob64(s_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(std::string("sqlite step: ") + sqlite3_errmsg(sqlite3_db_handle(s_)));
}

std::string Stmt::text(int col) const {
  // The length comes from sqlite3_column_bytes, so embedded zero bytes survive. NULL and
  // zero-length values both give a null pointer and end as an empty string; opt_text tells them
  // apart.
  auto* p = sqlite3_column_blob(s_, col);
  return p ? std::string(static_cast<const char*>(p), sqlite3_column_bytes(s_, col))
           : std::string();
}

std::optional<std::string> Stmt::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

Conn::Conn(const std::string& path) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and ~Conn doesn't run after its
    // constructor throws, so the handle is closed here.
    sqlite3_close(db_);
    throw DbError("cannot open " + path + ": " + sqlite3_errstr(rc));
  }
  sqlite3_busy_timeout(db_, 10000);
  // WAL survives a killed process with synchronous=NORMAL: committed pages are in the log.
  exec(
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"
      "PRAGMA temp_store=MEMORY;");
}

Conn::~Conn() {
  // Statements go first because sqlite3_close refuses a connection that still has unfinalized
  // ones.
  for (auto& [sql, s] : cache_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

void Conn::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err ? err : "unknown error";
    sqlite3_free(err);
    throw DbError("sqlite exec: " + message);
  }
}

// The cache keeps a view of the text, not a copy, so sql must outlive the connection, as a string
// literal does. Text built at run time goes through exec instead.
Stmt Conn::prepare(const char* sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
    it = cache_.emplace(sql, s).first;
  }
  return Stmt(it->second);
}

namespace {
std::atomic<uint64_t> g_serial{0};
// Connections of a thread, by database serial; they close when the thread ends.
thread_local std::unordered_map<uint64_t, std::unique_ptr<Conn>> t_conns;

// SQLite counts every allocation of the process under one global mutex unless told not to,
// before it first initialises: with a connection per thread, workers queued on that mutex
// (a sort of 5,000 rows is 10,000 allocations). Nothing here reads the counts.
void configure_sqlite_once() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

Database::Database(std::string path) : path_(std::move(path)), serial_(++g_serial) {
  configure_sqlite_once();
}

Database::~Database() {
  t_conns.erase(serial_);
}

Conn& Database::conn() {
  auto& c = t_conns[serial_];
  // If opening throws, the slot stays empty and the next call tries again.
  if (!c) c = std::make_unique<Conn>(path_);
  return *c;
}

void Database::require_writable() {
  auto& c = conn();
  try {
    auto version = c.prepare("PRAGMA user_version");
    version.step();
    // A write of what is there already: it reaches the log file only if the log and the
    // database can be written.
    std::string rewrite = "PRAGMA user_version=" + std::to_string(version.i64(0));
    // SQLite can open a write-protected file read-only without an error despite the READWRITE
    // flag, so this asks explicitly.
    if (sqlite3_db_readonly(c.handle(), "main") == 1) throw DbError("the database is read-only");
    write([&] { c.exec(rewrite.c_str()); });
  } catch (const DbError& e) {
    throw DbError("the database " + path_ + " cannot be written (" + e.what() +
                  "); make its data directory writable or choose another with --data-dir");
  }
}

Database::Tx::Tx(Conn& c, const char* begin) : c_(c) {
  c_.exec(begin);
}

Database::Tx::~Tx() {
  if (done_) return;
  try {
    c_.exec("ROLLBACK");
  } catch (const DbError&) {
    // The transaction is already gone (SQLite rolled it back itself).
  }
}

void Database::Tx::commit() {
  c_.exec("COMMIT");
  // Set only after COMMIT succeeds, so the destructor still rolls back a failed one.
  done_ = true;
}

// The lock belongs to the open descriptor, not to the file's existence, so server.lock can stay on
// disk. LOCK_NB answers at once instead of waiting, and O_CLOEXEC keeps executed child programs
// from holding the lock.
Result<DirectoryLock> DirectoryLock::acquire(const std::filesystem::path& dir) {
  std::string path = (dir / "server.lock").string();
  // Read-only is enough for flock, so a lock file left in a read-only directory still opens
  // and the database check below says what is wrong.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return Failure{1, "the data directory " + dir.string() + " cannot be written (" +
                          std::strerror(errno) + "); make it writable or choose another with " +
                          "--data-dir"};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Failure{1, "another talvero-core-dev already serves the data directory " + dir.string() +
                          "; stop it first or choose another with --data-dir"};
  }
  return DirectoryLock(fd);
}

DirectoryLock::~DirectoryLock() {
  // A moved-from lock holds -1 and must not close anything; otherwise closing the descriptor frees
  // the directory.
  if (fd_ >= 0) ::close(fd_);
}

// Tries a real creation and removes the probe again, because permission bits alone wouldn't reveal
// a read-only mount.
void require_writable_directory(const std::filesystem::path& dir) {
  auto probe = dir / ".write-probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw DbError("the directory " + dir.string() + " cannot be written (" + std::strerror(errno) +
                  "); make the data directory writable or choose another with --data-dir");
  ::close(fd);
  ::unlink(probe.c_str());
}

}  // namespace talvero::store
