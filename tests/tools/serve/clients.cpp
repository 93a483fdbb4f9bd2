// quorvel-serve under clients that misbehave, and stopped by a signal with
// requests in flight. Every client here talks to 127.0.0.1 only, for a
// bounded number of requests and seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "network_writer.h"
#include "query_support.h"
#include "serve_support.h"
#include "support.h"

using namespace query_test;
using namespace serve_test;

namespace {

// A grid of 30 x 30 nodes, so that a matrix of every node takes a while.
std::string grid_dir() {
  network_description net;
  for (uint16_t x = 0; x < 30; x++)
    for (uint16_t y = 0; y < 30; y++) net.node(static_cast<uint16_t>(x * 10), static_cast<uint16_t>(y * 10));
  auto id = [](int x, int y) { return static_cast<uint16_t>(x * 30 + y + 1); };
  for (int x = 0; x < 30; x++)
    for (int y = 0; y < 30; y++) {
      if (x + 1 < 30) net.link(id(x, y), id(x + 1, y), 10);
      if (y + 1 < 30) net.link(id(x, y), id(x, y + 1), 10);
    }
  std::string dir = make_test_dir();
  write_network(dir, net);
  return dir;
}

}  // namespace

TEST(Serve, ServeSurvivesSlowAndBrokenClients) {
  const std::string dir = grid_dir();
  running_server server(dir, {"--threads", "4", "net.qvl"});
  ASSERT_GT(server.port, 0) << server.log();

  // A client that sends its request a byte a second holds one thread, and
  // the others are answered meanwhile.
  std::atomic<bool> slow_done{false};
  std::thread slow([&] {
    raw_socket s(server.port);
    const std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    for (size_t i = 0; i < 6 && s.send_text(request.substr(i, 1)); i++)
      std::this_thread::sleep_for(std::chrono::seconds(1));
    slow_done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto http = server.client();
  for (int i = 0; i < 10; i++) {
    const auto start = std::chrono::steady_clock::now();
    auto res = http->Get("/route?from=1&to=900");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "held up by the slow client";
  }
  EXPECT_FALSE(slow_done) << "the slow client was still sending while the others were answered";

  // Clients that go away: at once, halfway through a request, and while
  // their answer is written; and ones that send what is no HTTP.
  { raw_socket gone(server.port); }
  {
    raw_socket half(server.port);
    half.send_text("GET /matrix?from=1;2;3 HT");
  }
  {
    raw_socket leaves(server.port);
    leaves.send_text("GET /isochrones?origin=1&by=time HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  for (const char* garbage : {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", "BREW /pot HTTP/1.1\r\n\r\n",
                              "GET /health HTTP/9.9\r\n\r\n", "\r\n\r\n\r\n", "GET\r\n\r\n"}) {
    raw_socket s(server.port);
    s.send_text(garbage);
    shutdown(s.fd, SHUT_WR);
    const std::string answer = s.receive_all();
    EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos) << garbage << ": " << answer;
  }
  // A path with ".." as it was sent, never normalised into a file.
  {
    raw_socket s(server.port);
    s.send_text("GET /../../net.qvl HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string answer = s.receive_all();
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
    EXPECT_EQ(answer.find("LNK"), std::string::npos) << answer;
  }
  slow.join();
  auto res = http->Get("/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(server.stop(SIGTERM, std::chrono::seconds(2)), 0) << server.log();
}

// A stop answers what is in flight in full and ends with status 0 within
// 2 s of that answer (at once when nothing is in flight), whatever keep-alive
// connections stand idle.
TEST(Serve, ServeStopsCleanlyOnSigterm) {
  using steady = std::chrono::steady_clock;
  const std::string dir = grid_dir();
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
    running_server server(dir, {"--threads", "2", "net.qvl"});
    ASSERT_GT(server.port, 0) << server.log();
    auto idle = server.client();
    idle->set_keep_alive(true);
    ASSERT_TRUE(idle->Get("/health"));
    // With SIGTERM, a matrix from 200 nodes to every node is in flight
    // when the signal comes, asked on a connection the server has taken
    // already (its first answer read).
    raw_socket s(server.port);
    std::string answer;
    steady::time_point answered{};
    std::thread reading;
    if (signal_number == SIGTERM) {
      ASSERT_TRUE(s.send_text("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
      std::string first;
      char buffer[512];
      for (ssize_t n; first.find("{\"status\":\"ok\"}\n") == std::string::npos &&
                      (n = recv(s.fd, buffer, sizeof buffer, 0)) > 0;)
        first.append(buffer, static_cast<size_t>(n));
      ASSERT_NE(first.find("{\"status\":\"ok\"}\n"), std::string::npos) << first;
      std::string sources, destinations;
      for (int n = 1; n <= 900; n++) destinations += (n > 1 ? ";" : "") + std::to_string(n);
      for (int n = 1; n <= 200; n++) sources += (n > 1 ? ";" : "") + std::to_string(n * 4);
      ASSERT_TRUE(s.send_text("GET /matrix?from=" + sources + "&to=" + destinations +
                              " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
      reading = std::thread([&] {
        answer = s.receive_all();
        answered = steady::now();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const steady::time_point signalled = steady::now();
    EXPECT_EQ(server.stop(signal_number, std::chrono::seconds(60)), 0) << server.log();
    const steady::time_point ended = steady::now();
    if (reading.joinable()) {
      reading.join();
      ASSERT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
      const size_t body = answer.find("\r\n\r\n");
      ASSERT_NE(body, std::string::npos);
      const nlohmann::json matrix = parse(answer.substr(body + 4));
      ASSERT_EQ(matrix["distances_m"].size(), 200u);
      EXPECT_EQ(matrix["distances_m"][199].size(), 900u);
    }
    EXPECT_LT(ended - std::max(signalled, answered), std::chrono::seconds(2));
    EXPECT_NE(server.log().find("stopping"), std::string::npos) << server.log();
  }
}
