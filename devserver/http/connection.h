// One client connection: reads each request under the server's limits, hands it to the router
// (on the worker pool unless its route is instant) and writes the answer; the connection stays
// open for the next request until it idles out. Internal to the HTTP layer.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "http/content_coding.h"
#include "http/cors.h"
#include "http/server.h"

namespace talvero::http {

class Connection;

// A file being sent compressed: read and compressed piece by piece on the worker pool, apart
// from the connection, so that closing the connection meanwhile cannot pull the file away.
class CodedFile {
 public:
  CodedFile(int fd, uint64_t left, Coding coding);  // takes the descriptor
  ~CodedFile();
  CodedFile(const CodedFile&) = delete;
  CodedFile& operator=(const CodedFile&) = delete;

  // The next piece framed as a chunk (with the closing chunk after the last piece); nullopt
  // when the file ended early. Pieces are taken one at a time.
  std::optional<std::string> next_chunk();
  bool done() const { return left_ == 0; }

 private:
  int fd_;
  uint64_t offset_ = 0, left_;
  StreamCompressor compressor_;
};

// What the connections of one server share, and the list of those open.
class ConnectionHost {
 public:
  ConnectionHost(const Router& router, const ServerLimits& limits,
                 boost::asio::thread_pool& workers)
      : router(router), limits(limits), workers(workers) {}

  const Router& router;
  const ServerLimits& limits;
  boost::asio::thread_pool& workers;
  std::atomic<bool> stopping{false};

  void add(const std::shared_ptr<Connection>& connection);
  void remove(const Connection* connection);
  size_t count() const;
  // Asks every open connection to stop, each on its own network thread.
  void stop_all(bool force);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<const Connection*, std::weak_ptr<Connection>> open_;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, ConnectionHost& host);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  boost::asio::any_io_executor executor() { return stream_.get_executor(); }
  void start();  // on executor()
  // On executor(): closes the connection now unless a request is in flight, which is answered
  // first; `force` closes it in any case.
  void stop(bool force);

 private:
  enum class State { kIdle, kHead, kBody, kHandling, kWriting, kLingering, kClosed };

  // The request being answered, with what its answer depends on.
  struct Exchange {
    Request request;
    std::string origin, range, if_range;
    unsigned version = 11;
    bool keep_alive = false;
    bool head_only = false;
    bool preflight = false;
    bool body_unread = false;           // a body follows the head and has not been read
    Coding coding = Coding::kIdentity;  // what Accept-Encoding allows
  };

  void wait_request();
  void read_head();
  void on_head(boost::beast::error_code ec);
  void continue_body(const Router::Route& route);
  void read_body(const Router::Route& route);
  void read_body_some(const Router::Route& route);
  void handle(const Router::Route& route);
  void refuse(int status, std::string_view message);
  void respond(Response response);
  void send_file(Response response);
  std::string head_text(int status, const Headers& headers, std::string_view content_type,
                        std::optional<uint64_t> content_length) const;
  void write_answer();
  void write_file_chunk();
  void write_coded_chunk();
  void after_answer();
  void linger();
  void drain();
  void close_file();
  void close();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  ConnectionHost& host_;
  State state_ = State::kIdle;
  bool closing_ = false;
  std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> head_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> body_;
  std::chrono::steady_clock::time_point body_start_;
  Exchange ex_;
  std::string out_head_, out_body_;
  std::shared_ptr<const SharedBody> out_shared_;
  std::string_view out_data_;  // the answer's body: in out_body_ or out_shared_
  int file_ = -1;
  uint64_t file_offset_ = 0, file_left_ = 0;
  std::vector<char> chunk_;
  std::shared_ptr<CodedFile> coded_;
  std::string chunk_text_;  // a compressed chunk being written
};

}  // namespace talvero::http
