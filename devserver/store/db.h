// SQLite access: one connection per thread and database, cached prepared statements, and the
// write transaction (BEGIN IMMEDIATE, so two writers never deadlock upgrading a read lock).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/result.h"

namespace talvero::store {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Stmt {
 public:
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, int64_t v);
  Stmt& bind(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
  Stmt& bind(int i, std::string_view v);
  Stmt& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
  Stmt& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
  Stmt& bind(int i, std::nullopt_t);
  Stmt& bind(int i, const std::optional<std::string>& v);
  Stmt& bind_blob(int i, std::string_view bytes);

  bool step();  // true while a row is available
  void run() { step(); }

  int64_t i64(int col) const { return sqlite3_column_int64(s_, col); }
  bool is_null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;

 private:
  void check(int rc);
  sqlite3_stmt* s_;
};

class Conn {
 public:
  explicit Conn(const std::string& path);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  void exec(const char* sql);
  Stmt prepare(const char* sql);
  int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string_view, sqlite3_stmt*> cache_;  // keyed by the literal's text
};

class Database {
 public:
  explicit Database(std::string path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Conn& conn();  // this thread's connection
  const std::string& path() const { return path_; }
  // Throws a DbError that says so when the database cannot be written (a read-only file or
  // directory), rather than failing every write later.
  void require_writable();

  // Runs fn inside BEGIN IMMEDIATE ... COMMIT; an exception rolls back and propagates.
  // Writers of this process wait their turn here: SQLite's busy handler sleeps in growing
  // steps, which made concurrent writers' latency tail reach seconds.
  template <class Fn>
  auto write(Fn&& fn) -> decltype(fn()) {
    std::lock_guard turn(writers_);
    Tx tx(conn(), "BEGIN IMMEDIATE");
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      tx.commit();
    } else {
      auto out = fn();
      tx.commit();
      return out;
    }
  }
  // A read snapshot, so a page and its total agree.
  template <class Fn>
  auto read(Fn&& fn) -> decltype(fn()) {
    Tx tx(conn(), "BEGIN");
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      tx.commit();
    } else {
      auto out = fn();
      tx.commit();
      return out;
    }
  }

 private:
  class Tx {
   public:
    Tx(Conn& c, const char* begin);
    ~Tx();
    void commit();

   private:
    Conn& c_;
    bool done_ = false;
  };

  std::string path_;
  uint64_t serial_;
  std::mutex writers_;
};

// An exclusive lock on a data directory, held while the object lives (and released by the
// kernel if the process dies): one server per directory.
class DirectoryLock {
 public:
  // Fails with a message when another process holds the directory's lock.
  static Result<DirectoryLock> acquire(const std::filesystem::path& dir);
  DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  DirectoryLock& operator=(DirectoryLock&&) = delete;
  ~DirectoryLock();

 private:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_;
};

// Throws a DbError that says so when no file can be created in `dir`.
void require_writable_directory(const std::filesystem::path& dir);

}  // namespace talvero::store
