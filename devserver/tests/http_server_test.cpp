// The HTTP layer under clients that are slow, many, careless or hostile: nobody else waits for
// them, their input is bounded while it is read, and stop answers what is in flight.
#include <atomic>
#include <future>

#include "http/reply.h"
#include "tests/raw_connection.h"
#include "tests/serving.h"
#include "tests/test_env.h"

namespace talvero::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous bounds: the machine may be loaded and the build instrumented. The tight figures are
// in the benchmark.
constexpr auto kPrompt = 2s;
// Bounds waits that should end much sooner; it is a limit for failure, not an expected time.
constexpr auto kPatience = 10s;

std::chrono::milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A health answer on the network thread, a handler that sleeps on a worker, a small body limit.
http::Router test_router() {
  http::Router router;
  router.add_instant("GET", "/health", [](const http::Request&) {
    return http::json_reply({{"ok", true}});
  });
  router.add("GET", "/slow", [](const http::Request& q) {
    // The caller picks the delay, so each test can set how long a worker stays occupied.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(q.param("ms"))));
    return http::json_reply({{"slept", true}});
  });
  router.add(
      "POST", "/echo", [](const http::Request& q) { return http::raw_json_reply(q.body); }, 1024);
  return router;
}

// Leaves out the blank line that ends a head. Callers add "\r\n" to complete the request, or more
// fields, or nothing to leave the server waiting.
std::string get_head(const std::string& path) {
  return "GET /api/v1" + path + " HTTP/1.1\r\nHost: x\r\n";
}

// "HTTP/1.1 200 OK" gives 200, the three characters from position 9. An empty or partial read that
// lacks the prefix gives 0, which matches no expected status.
int status_of(const std::string& answer) {
  return answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : 0;
}

using Transport = ServerTest;

// Holds 80 unfinished heads open while an ordinary client keeps asking. A server that gave each
// connection a thread from a small pool would run out here.
TEST_F(Transport, ClientsTricklingTheirHeadsDelayNobodyElse) {
  std::vector<RawConnection> slow;
  for (int i = 0; i < 80; ++i) {
    slow.emplace_back(server_.port());
    ASSERT_TRUE(slow.back().send(get_head("/health")));
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int line = 0; !done; ++line) {
      // After this thread starts, only it touches the connections until the join.
      for (auto& c : slow) c.send("X-Line-" + std::to_string(line) + ": 1\r\n");
      std::this_thread::sleep_for(200ms);
    }
  });
  // The checks in this loop are EXPECT, not ASSERT: an early return would destroy a joinable
  // thread and end the whole test program.
  for (int i = 0; i < 10; ++i) {
    auto start = Clock::now();
    EXPECT_EQ(http_.get("/health").status, 200);
    EXPECT_EQ(http_.get("/catalog/library").status, 200);
    EXPECT_LT(since(start), kPrompt);
    std::this_thread::sleep_for(100ms);
  }
  done = true;
  trickle.join();
}

TEST_F(Transport, ABurstOfNewConnectionsIsServedWhole) {
  auto start = Clock::now();
  auto burst = RawConnection::burst(server_.port(), 256);
  // Every request is sent before any answer is read, so all 256 connections are open together.
  for (auto& c : burst) ASSERT_TRUE(c.ok() && c.send(get_head("/health") + "\r\n"));
  EXPECT_EQ(http_.get("/health").status, 200);
  for (auto& c : burst) EXPECT_EQ(status_of(c.read_until("\r\n\r\n", kPatience)), 200);
  // A listen backlog too short for the burst makes the kernel drop connection attempts, which
  // clients repeat only after a second or more.
  EXPECT_LT(since(start), 5s);
}

TEST_F(Transport, ABodyOverTheRouteLimitIsRefusedBeforeItIsSent) {
  RawConnection c(server_.port());
  // Announces 100,000,000 bytes and sends none, so a server that read the body before judging it
  // would not answer.
  c.send("POST /api/v1/sample-carts HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n");
  // Reads on to the closing brace because the message checked below is in the body, after the
  // head.
  auto answer = c.read_until("}", kPatience);
  EXPECT_EQ(status_of(answer), 413);
  EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  EXPECT_NE(answer.find("请求内容过大"), std::string::npos);
  // The connection cannot be reused: body bytes sent later would be taken for the next request.
  EXPECT_TRUE(c.closed_within(kPatience));

  // A chunked body is stopped once it passes the limit.
  RawConnection chunked(server_.port());
  chunked.send(
      "POST /api/v1/auth/register HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
  // A chunk size is hexadecimal: 10000 is 65,536 bytes. No total is announced, so the server has
  // to count as it reads.
  std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  // Sends at most three chunks, 192 KiB in all. A failed send ends the loop, as the server may
  // refuse and close before the last one.
  for (int i = 0; i < 3 && chunked.send(chunk);) ++i;
  EXPECT_EQ(status_of(chunked.read_until("\r\n\r\n", kPatience)), 413);
}

TEST_F(Transport, ExpectContinueGetsItsInterimAnswer) {
  RawConnection c(server_.port());
  std::string body = R"({"phone":"13900001234","pin":"1234"})";
  c.send(
      "POST /api/v1/auth/register HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n");
  // The interim answer is a head alone, so this read ends at its blank line and the next read
  // starts at the final answer.
  EXPECT_EQ(status_of(c.read_until("\r\n\r\n", kPatience)), 100);
  c.send(body);
  EXPECT_EQ(status_of(c.read_until("\r\n\r\n", kPatience)), 201);
}

TEST_F(Transport, MalformedOrOversizeHeadsAreRefused) {
  std::string many_fields, long_field = "X-Long: " + std::string(20'000, 'a') + "\r\n";
  for (int i = 0; i < 150; ++i) many_fields += "X-F" + std::to_string(i) + ": 1\r\n";
  struct Case {
    std::string request;
    int status;
  };
  // Broken syntax answers 400; a well-formed head that is too large, by number of fields or by one
  // field's length, answers 431.
  for (const auto& [request, status] : std::vector<Case>{
           {"NOT HTTP AT ALL\r\n\r\n", 400},
           {get_head("/health") + "Content-Length: x\r\n\r\n", 400},
           {get_head("/health") + many_fields + "\r\n", 431},
           {get_head("/health") + long_field + "\r\n", 431},
       }) {
    RawConnection c(server_.port());
    c.send(request);
    EXPECT_EQ(status_of(c.read_until("\r\n\r\n", kPatience)), status) << request.substr(0, 40);
    EXPECT_TRUE(c.closed_within(kPatience));
  }
}

TEST_F(Transport, PipelinedRequestsAreAnsweredInOrder) {
  RawConnection c(server_.port());
  // Both requests leave in one send, so the server may find the second in its buffer while it is
  // still handling the first.
  c.send(get_head("/health") + "\r\n" + get_head("/nope") + "\r\n");
  // This text ends the wait only when the second answer has come. The string holds both answers,
  // and status_of reads the one that came first.
  auto answers = c.read_until("接口不存在", kPatience);
  EXPECT_EQ(status_of(answers), 200);
  auto second = answers.find("HTTP/1.1 404");
  EXPECT_NE(second, std::string::npos);
}

TEST(TransportLimits, SlowHeadsSlowBodiesAndIdleConnectionsAreClosed) {
  auto router = test_router();
  http::ServerLimits limits;
  limits.head_deadline = 300ms;
  limits.idle_timeout = 300ms;
  limits.body_grace = 300ms;
  // With this rate, a body that stops after 5 of its 1000 bytes cannot keep up once the grace is
  // over.
  limits.body_min_rate = 1 << 20;
  Serving serving(router, limits);

  RawConnection trickling(serving.port()), slow_body(serving.port()), idle(serving.port());
  trickling.send(get_head("/health"));
  slow_body.send(
      "POST /api/v1/echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n"
      "{\"a\":");
  // This request is complete and gets its answer, so what closes the connection later is the idle
  // limit, not the head deadline.
  idle.send(get_head("/health") + "\r\n");
  EXPECT_EQ(status_of(idle.read_until("}", kPatience)), 200);
  // The head keeps coming, a line at a time, but never ends.
  auto start = Clock::now();
  // A line every 50 ms never leaves a 300 ms gap, so a limit that restarted with each byte would
  // not fire. The loop ends when a send fails on the closed connection, or fails the test after
  // kPatience.
  while (since(start) < kPatience && trickling.send("X-More: 1\r\n"))
    std::this_thread::sleep_for(50ms);
  EXPECT_LT(since(start), kPatience);
  EXPECT_TRUE(slow_body.closed_within(kPatience));
  EXPECT_TRUE(idle.closed_within(kPatience));
}

TEST(TransportLimits, ASlowHandlerDoesNotHoldUpTheHealthAnswer) {
  auto router = test_router();
  http::ServerLimits limits;
  limits.workers = 2;
  Serving serving(router, limits);
  std::vector<std::future<int>> slow;
  for (int i = 0; i < 4; ++i)  // more than the workers
    slow.push_back(std::async(std::launch::async,
                              [&] { return serving.client().get("/slow?ms=800").status; }));
  // Gives the slow requests time to occupy both workers and leave two waiting.
  std::this_thread::sleep_for(200ms);
  auto http = serving.client();
  auto start = Clock::now();
  EXPECT_EQ(http.get("/health").status, 200);
  // If health queued behind the slow requests, two rounds of 800 ms would end near 1600 ms, about
  // 1400 ms after this clock started. The bound of 1 s tells the two cases apart.
  EXPECT_LT(since(start), 1s);
  for (auto& s : slow) EXPECT_EQ(s.get(), 200);
}

TEST(TransportLimits, StopAnswersRequestsInFlightAndClosesIdleConnections) {
  auto router = test_router();
  Serving serving(router);
  RawConnection idle(serving.port());
  idle.send(get_head("/health") + "\r\n");
  // Reading the whole answer first makes sure the connection is idle when stop comes.
  ASSERT_EQ(status_of(idle.read_until("}", kPatience)), 200);
  auto in_flight =
      std::async(std::launch::async, [&] { return serving.client().get("/slow?ms=500"); });
  // Lets the request reach its handler, which then still has about 350 ms to sleep when stop is
  // called.
  std::this_thread::sleep_for(150ms);
  auto start = Clock::now();
  serving.stop();
  EXPECT_LT(since(start), kPatience);
  auto answer = in_flight.get();
  EXPECT_EQ(answer.status, 200);
  // Tells the client not to send another request on this connection.
  EXPECT_EQ(answer.header("Connection"), "close");
  EXPECT_TRUE(idle.closed_within(kPrompt));
}

TEST(TransportLimits, StopBeforeRunEndsTheRunAtOnce) {
  auto router = test_router();
  http::HttpServer server(router);
  // Port 0 lets the system pick a free port.
  ASSERT_TRUE(server.bind(0));
  server.stop();
  auto run = std::async(std::launch::async, [&] { server.run(); });
  // A stop that arrives first must be remembered; if run() ignored it, it would wait for a second
  // stop that never comes.
  EXPECT_EQ(run.wait_for(kPatience), std::future_status::ready);
}

TEST(TransportLimits, APortInUseIsRefused) {
  auto router = test_router();
  Serving first(router);
  http::HttpServer second(router);
  auto bound = second.bind(first.port());
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.failure().message, "cannot listen on 127.0.0.1:" + std::to_string(first.port()) +
                                         " (is another server already using it?)");
  // The failed bind must leave the first server's listening socket undisturbed.
  EXPECT_EQ(first.client().get("/health").status, 200);
}

}  // namespace
}  // namespace talvero::test
