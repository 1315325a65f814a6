#include "http/connection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <iterator>
#include <limits>

#include "core/texts.h"
#include "http/byte_range.h"
#include "http/content_coding.h"
#include "http/cors.h"
#include "http/reply.h"
#include "http/target.h"

namespace talvero::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using beast::error_code;
using std::chrono::milliseconds;

namespace {

constexpr size_t kFirstRead = 1024;
constexpr size_t kChunk = 64 * 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

std::string_view view(beast::string_view s) {
  return {s.data(), s.size()};
}

bool bodyless_status(int status) {
  return (status >= 100 && status < 200) || status == 204 || status == 304;
}

// A malformed request (as opposed to one cut short, timed out or closed).
bool malformed(const error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

void add_header(std::string& out, std::string_view name, std::string_view value) {
  // A value can never start another header line.
  if (value.find_first_of("\r\n") != std::string_view::npos) return;
  out.append(name).append(": ").append(value).append("\r\n");
}

std::string header_of(const Headers& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (beast::iequals(k, beast::string_view(name.data(), name.size()))) return v;
  return {};
}

// The shared body's form for a coding, compressed by the first request that asks for it.
const std::string& coded_form(const SharedBody& body, Coding coding) {
  return body.form(coding_name(coding),
                   [coding](std::string_view b) { return compress(coding, b); });
}

// On the worker, so that no network thread compresses: a body worth compressing is compressed
// for the request's coding (a shared body once for all requests), and marked as varying with it.
void encode_body(Response& r, Coding coding) {
  if (r.file || bodyless_status(r.status) || !compressible(r.content_type)) return;
  if ((r.shared ? r.shared->bytes().size() : r.body.size()) < kMinCompressed) return;
  r.headers.emplace_back("Vary", "Accept-Encoding");
  if (coding == Coding::kIdentity) return;
  r.headers.emplace_back("Content-Encoding", std::string(coding_name(coding)));
  if (r.shared)
    coded_form(*r.shared, coding);
  else
    r.body = compress(coding, r.body);
}

// Time allowed to move `bytes` at the minimum rate, on top of a fixed allowance.
milliseconds at_min_rate(milliseconds base, uint64_t bytes, size_t rate) {
  return base + milliseconds(bytes * 1000 / std::max<size_t>(rate, 1));
}

}  // namespace

CodedFile::CodedFile(int fd, uint64_t left, Coding coding)
    : fd_(fd), left_(left), compressor_(coding) {}

CodedFile::~CodedFile() {
  ::close(fd_);
}

std::optional<std::string> CodedFile::next_chunk() {
  std::string out;
  std::vector<char> piece(kChunk);
  // Pieces compress to nothing until the encoder has a block to give.
  while (out.empty() && left_ > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, left_));
    ssize_t got = ::pread(fd_, piece.data(), want, static_cast<off_t>(offset_));
    if (got <= 0) return std::nullopt;
    offset_ += static_cast<uint64_t>(got);
    left_ -= static_cast<uint64_t>(got);
    out = compressor_.feed(std::string_view(piece.data(), static_cast<size_t>(got)), left_ == 0);
  }
  std::string framed;
  if (!out.empty()) {
    char size[20];
    auto [end, ec] = std::to_chars(size, size + sizeof size, out.size(), 16);
    framed.append(size, end).append("\r\n").append(out).append("\r\n");
  }
  if (left_ == 0) framed.append("0\r\n\r\n");
  return framed;
}

void ConnectionHost::add(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  open_.emplace(connection.get(), connection);
}

void ConnectionHost::remove(const Connection* connection) {
  std::lock_guard lock(mutex_);
  open_.erase(connection);
}

size_t ConnectionHost::count() const {
  std::lock_guard lock(mutex_);
  return open_.size();
}

void ConnectionHost::stop_all(bool force) {
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(mutex_);
    for (auto& [raw, weak] : open_)
      if (auto c = weak.lock()) open.push_back(std::move(c));
  }
  // Outside the lock: once a pool thread has run the stop, the reference here can be a
  // connection's last, and its destructor takes the lock to leave open_.
  for (auto& c : open) asio::post(c->executor(), [c, force] { c->stop(force); });
}

Connection::Connection(asio::ip::tcp::socket socket, ConnectionHost& host)
    : stream_(std::move(socket)), host_(host) {}

Connection::~Connection() {
  close_file();
  host_.remove(this);
}

void Connection::start() {
  host_.add(shared_from_this());
  wait_request();
}

void Connection::stop(bool force) {
  closing_ = true;
  if (force || state_ == State::kIdle || state_ == State::kHead || state_ == State::kLingering)
    close();
}

// Between requests: the idle timeout runs until the first byte of the next one.
void Connection::wait_request() {
  state_ = State::kIdle;
  if (closing_ || host_.stopping) return close();
  if (buffer_.size() > 0) return read_head();  // pipelined
  stream_.expires_after(host_.limits.idle_timeout);
  stream_.async_read_some(buffer_.prepare(kFirstRead),
                          [self = shared_from_this()](error_code ec, size_t n) {
                            if (ec) return self->close();
                            self->buffer_.commit(n);
                            self->read_head();
                          });
}

// From the first byte, the whole head must arrive before one deadline.
void Connection::read_head() {
  state_ = State::kHead;
  ex_ = Exchange{};
  head_.emplace();
  head_->header_limit(static_cast<uint32_t>(host_.limits.max_header_bytes));
  // The route's limit applies once the route is known. (Beast 1.74 reads boost::none here as
  // a limit below every length, hence the largest number.)
  head_->body_limit(std::numeric_limits<uint64_t>::max());
  stream_.expires_after(host_.limits.head_deadline);
  bhttp::async_read_header(
      stream_, buffer_, *head_,
      [self = shared_from_this()](error_code ec, size_t) { self->on_head(ec); });
}

void Connection::on_head(error_code ec) {
  if (ec == bhttp::error::header_limit) return refuse(431, text::kRequestFailed);
  if (ec) return malformed(ec) ? refuse(400, text::kRequestFailed) : close();
  const auto& head = head_->get();
  if (static_cast<size_t>(std::distance(head.begin(), head.end())) > host_.limits.max_header_fields)
    return refuse(431, text::kRequestFailed);

  ex_.version = head.version();
  ex_.keep_alive = head.keep_alive();
  ex_.body_unread = !head_->is_done();
  ex_.origin = std::string(head[bhttp::field::origin]);
  std::string_view method = view(head.method_string());
  if (method == "OPTIONS" && head.find(bhttp::field::access_control_request_method) != head.end()) {
    ex_.preflight = true;
    bool allowed = origin_allowed(ex_.origin);
    Response r = allowed ? Response{} : failure_reply(fail(403, text::kRequestFailed));
    if (allowed) {
      r.status = 204;
      r.content_type.clear();
    }
    r.headers = preflight_headers(ex_.origin);
    return respond(std::move(r));
  }

  Target target = read_target(view(head.target()));
  if (!target.path.starts_with(std::string(kApiBase) + "/"))
    return respond(failure_reply(fail(404, text::kUnknownRoute)));
  Request& request = ex_.request;
  ex_.head_only = method == "HEAD";
  request.method = ex_.head_only ? "GET" : std::string(method);
  request.path = target.path.substr(kApiBase.size());
  request.query = std::move(target.query);
  request.authorization = std::string(head[bhttp::field::authorization]);
  request.if_none_match = std::string(head[bhttp::field::if_none_match]);
  ex_.coding = pick_coding(view(head[bhttp::field::accept_encoding]));
  ex_.range = std::string(head[bhttp::field::range]);
  ex_.if_range = std::string(head[bhttp::field::if_range]);

  const Router::Route* route = host_.router.find(request);
  if (!route) return respond(failure_reply(fail(404, text::kUnknownRoute)));
  if (!ex_.body_unread) return handle(*route);
  // Refused before a byte of the body is read when its declared length is over the limit.
  if (auto length = head_->content_length(); length && *length > route->max_body)
    return refuse(413, text::kBodyTooLarge);
  if (beast::iequals(head[bhttp::field::expect], "100-continue")) return continue_body(*route);
  read_body(*route);
}

// The client waits for this before it sends the body.
void Connection::continue_body(const Router::Route& route) {
  state_ = State::kBody;
  stream_.expires_after(host_.limits.write_timeout);
  asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                    [self = shared_from_this(), &route](error_code ec, size_t) {
                      if (ec) return self->close();
                      self->read_body(route);
                    });
}

void Connection::read_body(const Router::Route& route) {
  state_ = State::kBody;
  body_.emplace(std::move(*head_));
  head_.reset();
  body_->body_limit(route.max_body);  // also bounds a chunked body as it arrives
  buffer_.reserve(kChunk);            // each read takes as much as the buffer has room for
  body_start_ = std::chrono::steady_clock::now();
  read_body_some(route);
}

// After a grace period the body must keep arriving at the minimum rate.
void Connection::read_body_some(const Router::Route& route) {
  const auto& limits = host_.limits;
  stream_.expires_at(body_start_ + at_min_rate(limits.body_grace, body_->get().body().size(),
                                               limits.body_min_rate));
  bhttp::async_read_some(
      stream_, buffer_, *body_, [self = shared_from_this(), &route](error_code ec, size_t) {
        if (ec == bhttp::error::body_limit) return self->refuse(413, text::kBodyTooLarge);
        if (ec) return malformed(ec) ? self->refuse(400, text::kRequestFailed) : self->close();
        if (!self->body_->is_done()) return self->read_body_some(route);
        self->ex_.body_unread = false;
        self->ex_.request.body = std::move(self->body_->get().body());
        self->body_.reset();
        self->buffer_.shrink_to_fit();
        self->handle(route);
      });
}

// Handlers may wait on the database, a lock or a slow computation: they run on the worker
// pool, never on the network thread that other connections share.
void Connection::handle(const Router::Route& route) {
  state_ = State::kHandling;
  if (route.instant) return respond(Router::run(route, ex_.request));
  asio::post(host_.workers, [self = shared_from_this(), &route, home = executor()]() mutable {
    Response response = Router::run(route, self->ex_.request);
    encode_body(response, self->ex_.coding);
    asio::post(home, [self = std::move(self), response = std::move(response)]() mutable {
      self->respond(std::move(response));
    });
  });
}

// An answer after which the connection closes: the rest of the request is not read.
void Connection::refuse(int status, std::string_view message) {
  ex_.keep_alive = false;
  ex_.body_unread = true;
  respond(failure_reply(fail(status, message)));
}

void Connection::respond(Response response) {
  if (state_ == State::kClosed) return;
  state_ = State::kWriting;
  ex_.keep_alive = ex_.keep_alive && !ex_.body_unread && !closing_ && !host_.stopping;
  if (response.file) return send_file(std::move(response));
  bool bodyless = bodyless_status(response.status);
  out_body_ = bodyless ? std::string() : std::move(response.body);
  out_shared_ = bodyless ? nullptr : std::move(response.shared);
  out_data_ = out_body_;
  if (out_shared_)
    out_data_ = header_of(response.headers, "Content-Encoding").empty()
                    ? out_shared_->bytes()
                    : coded_form(*out_shared_, ex_.coding);  // made on the worker already
  out_head_ = head_text(response.status, response.headers,
                        bodyless ? std::string_view() : std::string_view(response.content_type),
                        bodyless ? std::nullopt : std::optional<uint64_t>(out_data_.size()));
  if (ex_.head_only) out_data_ = {};
  write_answer();
}

void Connection::send_file(Response response) {
  file_ = ::open(response.file->path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (file_ < 0 || ::fstat(file_, &info) != 0) {
    close_file();
    return respond(failure_reply(fail(404, text::kPictureNotFound)));
  }
  auto size = static_cast<uint64_t>(info.st_size);
  // A range is honoured only for the version the client holds (If-Range names its ETag).
  bool same_version = ex_.if_range.empty() || ex_.if_range == header_of(response.headers, "ETag");
  RangeAnswer range = answer_range(same_version ? ex_.range : std::string_view(), size);
  if (range.status == 416) {
    close_file();
    Response refused = failure_reply(fail(416, text::kRequestFailed));
    refused.headers.emplace_back("Content-Range", range.content_range);
    return respond(std::move(refused));
  }
  response.headers.emplace_back("Accept-Ranges", "bytes");
  if (range.status == 206) response.headers.emplace_back("Content-Range", range.content_range);
  out_body_.clear();
  out_data_ = {};
  file_offset_ = range.offset;
  file_left_ = ex_.head_only ? 0 : range.length;
  bool varies = compressible(response.content_type) && size >= kMinCompressed;
  if (varies) response.headers.emplace_back("Vary", "Accept-Encoding");
  // A range is of the identity bytes; and only HTTP/1.1 can frame a length not known ahead.
  Coding coding =
      varies && range.status == 200 && ex_.version == 11 ? ex_.coding : Coding::kIdentity;
  if (coding == Coding::kIdentity) {
    out_head_ = head_text(range.status, response.headers, response.content_type, range.length);
    return write_answer();
  }
  for (auto& [name, value] : response.headers)
    if (name == "ETag") value = coded_etag(value, coding);
  response.headers.emplace_back("Content-Encoding", std::string(coding_name(coding)));
  response.headers.emplace_back("Transfer-Encoding", "chunked");
  out_head_ = head_text(200, response.headers, response.content_type, std::nullopt);
  if (file_left_ > 0) {
    coded_ = std::make_shared<CodedFile>(std::exchange(file_, -1), file_left_, coding);
    file_left_ = 0;
  }
  write_answer();
}

std::string Connection::head_text(int status, const Headers& headers, std::string_view content_type,
                                  std::optional<uint64_t> content_length) const {
  std::string out;
  out.reserve(512);
  out.append("HTTP/1.1 ").append(std::to_string(status)).append(" ");
  out.append(view(bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status)))));
  out.append("\r\n");
  add_header(out, "X-Content-Type-Options", "nosniff");
  if (!ex_.preflight)
    for (const auto& [k, v] : cors_headers(ex_.origin)) add_header(out, k, v);
  for (const auto& [k, v] : headers) add_header(out, k, v);
  if (!content_type.empty()) add_header(out, "Content-Type", content_type);
  if (content_length) add_header(out, "Content-Length", std::to_string(*content_length));
  if (!ex_.keep_alive)
    add_header(out, "Connection", "close");
  else if (ex_.version == 10)
    add_header(out, "Connection", "keep-alive");
  out.append("\r\n");
  return out;
}

void Connection::write_answer() {
  const auto& limits = host_.limits;
  stream_.expires_after(at_min_rate(limits.write_timeout, out_data_.size(), limits.body_min_rate));
  std::array<asio::const_buffer, 2> buffers{asio::buffer(out_head_),
                                            asio::buffer(out_data_.data(), out_data_.size())};
  asio::async_write(stream_, buffers, [self = shared_from_this()](error_code ec, size_t) {
    if (ec) return self->close();
    self->out_data_ = {};
    self->out_body_ = std::string();
    self->out_shared_.reset();
    self->write_file_chunk();
  });
}

// Files are streamed in pieces, so an answer never holds a whole file in memory.
void Connection::write_file_chunk() {
  if (coded_) return write_coded_chunk();
  if (file_left_ == 0) {
    close_file();
    return after_answer();
  }
  chunk_.resize(kChunk);
  size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, file_left_));
  ssize_t got = ::pread(file_, chunk_.data(), want, static_cast<off_t>(file_offset_));
  if (got <= 0) return close();  // the file shrank: cut the answer rather than pad it
  file_offset_ += static_cast<uint64_t>(got);
  file_left_ -= static_cast<uint64_t>(got);
  stream_.expires_after(host_.limits.write_timeout);
  asio::async_write(stream_, asio::buffer(chunk_.data(), static_cast<size_t>(got)),
                    [self = shared_from_this()](error_code ec, size_t) {
                      if (ec) return self->close();
                      self->write_file_chunk();
                    });
}

// A compressed file: each piece is read and compressed on the worker pool, then written here as
// one chunk of the chunked framing; the last one ends the stream.
void Connection::write_coded_chunk() {
  asio::post(host_.workers, [self = shared_from_this(), coded = coded_, home = executor()] {
    std::optional<std::string> framed = coded->next_chunk();
    asio::post(home, [self, framed = std::move(framed), last = coded->done()]() mutable {
      if (!framed || !self->coded_) return self->close();  // the file shrank, or closed meanwhile
      self->chunk_text_ = std::move(*framed);
      self->stream_.expires_after(self->host_.limits.write_timeout);
      asio::async_write(self->stream_, asio::buffer(self->chunk_text_),
                        [self, last](error_code ec, size_t) {
                          if (ec) return self->close();
                          self->chunk_text_ = std::string();
                          if (!last) return self->write_coded_chunk();
                          self->coded_.reset();
                          self->after_answer();
                        });
    });
  });
}

void Connection::after_answer() {
  if (ex_.keep_alive) return wait_request();
  if (ex_.body_unread) return linger();
  close();
}

// Closing with unread data would reset the connection, and the client could lose the answer
// it has not read yet; so what it still sends is read and dropped for a while first.
void Connection::linger() {
  state_ = State::kLingering;
  error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(host_.limits.linger);
  buffer_.clear();
  drain();
}

void Connection::drain() {
  chunk_.resize(kChunk);
  stream_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](error_code ec, size_t) {
    if (ec) return self->close();
    self->drain();
  });
}

void Connection::close_file() {
  if (file_ >= 0) ::close(file_);
  file_ = -1;
}

void Connection::close() {
  state_ = State::kClosed;
  close_file();
  coded_.reset();
  stream_.close();
}

}  // namespace talvero::http
