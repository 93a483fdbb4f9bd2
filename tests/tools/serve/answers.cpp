// quorvel-serve answers what quorvel-query answers, byte for byte, and
// refuses what it cannot answer with the status that says why, serving on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "network_writer.h"
#include "query_support.h"
#include "serve_support.h"
#include "support.h"

using namespace query_test;
using namespace serve_test;

namespace {

// A chain 1-2-3-4 along x with a short cut 1-4, and 5-6 apart, on the
// projected sidecar, node 2 and 3 named.
network_description chain() {
  network_description net;
  net.speeds[0] = 50;
  net.node(0, 0, "      Alphaby").node(10, 0, "      Brogatan").node(20, 0, "      Centrum").node(30, 0);
  net.node(40, 0).node(50, 0);
  net.link(1, 2, 10).link(2, 3, 10).link(3, 4, 10).link(1, 4, 25).link(5, 6, 10);
  return net;
}

std::string chain_dir(const std::string& name = "") {
  std::string dir = make_test_dir(name);
  write_network(dir, chain());
  write_sidecar(dir, projected_sidecar());
  return dir;
}

std::string cli(const std::string& dir, const std::vector<std::string>& args) {
  run_result r = query(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

}  // namespace

TEST(Serve, ServeAnswersAsTheCommandLine) {
  const std::string dir = chain_dir();
  running_server server(dir, {"net.qvl"});
  ASSERT_GT(server.port, 0) << server.log();
  auto http = server.client();
  const std::string at = position_of(10.2, 0.3);
  const struct {
    std::string target;
    std::vector<std::string> command;
  } same[] = {
      {"/route?from=1&to=4&via=3", {"--format", "json", "net.qvl", "route", "1", "4", "3"}},
      {"/route?from=" + at + "&to=Centrum&steps=true",
       {"--format", "json", "net.qvl", "route", "--steps", at, "Centrum"}},
      {"/route?from=1&to=3&format=geojson", {"--format", "geojson", "net.qvl", "route", "1", "3"}},
      {"/route?from=1&to=3&format=gpx", {"--format", "gpx", "net.qvl", "route", "1", "3"}},
      {"/route?from=1&to=4&block=1-4", {"--block", "1-4", "--format", "json", "net.qvl", "route", "1", "4"}},
      {"/matrix?from=1;Brogatan;5&to=4;6",
       {"--format", "json", "net.qvl", "matrix", "--from", "1;Brogatan;5", "--to", "4;6"}},
      {"/matrix?from=1;3&format=csv", {"net.qvl", "matrix", "--from", "1;3"}},
      {"/nearest?at=" + at + "&count=2", {"--format", "json", "net.qvl", "nearest", at, "--count", "2"}},
      {"/isochrones?origin=1&origin=5&by=distance",
       {"--format", "json", "net.qvl", "isochrones", "--by", "distance", "1", "5"}},
      {"/isochrones?origin=1&by=time&bands=5,20&format=geojson",
       {"--format", "geojson", "net.qvl", "isochrones", "--by", "time", "--bands", "5,20", "1"}},
      {"/info", {"--format", "json", "net.qvl", "info"}},
      {"/route?from=Alphaby&to=Centrum", {"--format", "json", "net.qvl", "route", "Alphaby", "Centrum"}},
  };
  for (const auto& c : same) {
    auto res = http->Get(c.target);
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, 200) << c.target << ": " << res->body;
    EXPECT_EQ(res->body, cli(dir, c.command)) << c.target;
  }
  // A request's own block is its alone: the next one has the link open.
  EXPECT_EQ(http->Get("/route?from=1&to=4")->body,
            cli(dir, {"--format", "json", "net.qvl", "route", "1", "4"}));
  EXPECT_EQ(parse(http->Get("/health")->body)["status"], "ok");

  const struct {
    std::string target;
    int status;
    std::string message;
  } refused[] = {
      {"/route?from=1&to=nan,57", 400, "is not a position"},
      {"/route?from=1&to=1e999,57", 400, "is not a position"},
      {"/route?from=1&to=11.97", 400, "is not a position"},
      {"/route?from=1&to=1,2,3", 400, "is not a position"},
      {"/route?from=1&to=" + position_of(-30, 0), 400, "outside the network"},
      {"/route?from=1", 400, "route needs to"},
      {"/route?from=1&to=2&from=3", 400, "given more than once"},
      {"/route?from=1&to=2&speed=9", 400, "has no parameter \"speed\""},
      {"/route?from=1&to=2&steps=maybe", 400, "true or false"},
      {"/route?from=1&to=2&block=1", 400, "two node numbers"},
      {"/route?from=1&to=6", 422, "cannot be reached"},
      {"/route?from=Nowhere&to=1", 422, "no place or node name matches"},
      {"/matrix?from=", 400, "empty list"},
      {"/matrix?from=1;;2", 400, "is empty"},
      {"/matrix?from=@places.txt", 422, "no place or node name"},
      {"/nearest?at=1,2&count=0", 400, "count takes"},
      {"/isochrones?origin=1&by=speed", 400, "time or distance"},
      {"/route?from=%zz&to=1", 400, "not well encoded"},
      {"/route?from=%C3%28&to=1", 422, "no place or node name matches"},  // no UTF-8: still JSON
      {"/nope", 404, "no endpoint"},
      {"/route/../info", 404, "no endpoint"},
      {"/..%2f..%2fnet.qvl", 404, "no endpoint"},
  };
  for (const auto& c : refused) {
    auto res = http->Get(c.target);
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, c.status) << c.target << ": " << res->body;
    const nlohmann::json j = parse(res->body);
    ASSERT_TRUE(j.contains("error")) << res->body;
    EXPECT_NE(j["error"].get<std::string>().find(c.message), std::string::npos)
        << c.target << ": " << res->body;
  }
  // The matrix limit is the server's.
  {
    std::string dir2 = chain_dir("small");
    running_server small(dir2, {"--max-cells", "3", "net.qvl"});
    ASSERT_GT(small.port, 0) << small.log();
    auto res = small.client()->Get("/matrix?from=1;2");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413) << res->body;
  }
  // Methods other than GET and HEAD, and what is too large to read.
  auto post = http->Post("/route?from=1&to=2", "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  auto head = http->Head("/info");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
  auto long_url = http->Get("/route?from=" + std::string(9000, '1') + "&to=2");
  ASSERT_TRUE(long_url);
  EXPECT_EQ(long_url->status, 414);
  httplib::Headers many;
  for (int i = 0; i < 20; i++) many.emplace("X-Pad-" + std::to_string(i), std::string(500, 'p'));
  auto headers = http->Get("/health", many);
  ASSERT_TRUE(headers);
  EXPECT_EQ(headers->status, 431);

  // Still serving, and every request in the log. A line is written once its
  // answer has gone out, so the log is read when the server has stopped.
  auto health = server.client()->Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(server.stop(SIGTERM, std::chrono::seconds(2)), 0) << server.log();
  const std::string log = server.log();
  for (const char* line : {"GET /route 200 ", "GET /nope 404 ", "POST /route 405 ", "HEAD /info 200 ",
                           "- - 414 ", "GET /health 431 ", "GET /health 200 "})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;

  // --quiet leaves the log out; --cors adds its header.
  running_server quiet(dir, {"--quiet", "--cors", "https://maps.example", "net.qvl"});
  ASSERT_GT(quiet.port, 0) << quiet.log();
  auto cors = quiet.client()->Get("/health");
  ASSERT_TRUE(cors);
  EXPECT_EQ(cors->get_header_value("Access-Control-Allow-Origin"), "https://maps.example");
  EXPECT_EQ(quiet.stop(SIGINT, std::chrono::seconds(2)), 0);
  EXPECT_EQ(quiet.log().find("GET /health"), std::string::npos) << quiet.log();
}

TEST(Serve, BadCommandLinesAndNetworks) {
  const std::string dir = chain_dir();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{}, 2, "one parameter file is needed"},
      {{"--port", "70000", "net.qvl"}, 2, "--port takes a number"},
      {{"--threads", "0", "net.qvl"}, 2, "--threads takes a number"},
      {{"--block", "1", "net.qvl"}, 2, "--block takes two node numbers"},
      {{"--block", "1-3", "net.qvl"}, 1, "no link joins these nodes"},
      {{"missing.qvl"}, 1, "missing.qvl"},
  };
  for (const auto& c : cases) {
    run_result r = run_program(QUORVEL_SERVE_BIN, c.args, dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  run_result help = run_program(QUORVEL_SERVE_BIN, {"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("/route?from=A&to=B&via=C&via=D&steps=true"), std::string::npos) << help.out;
}
