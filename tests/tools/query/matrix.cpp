// quorvel-query matrix: every cell as route gives it, unreachable pairs as
// answers, and the refusals of lists and sizes it cannot take.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "network_writer.h"
#include "query_support.h"
#include "sample.h"
#include "support.h"

using namespace query_test;

namespace {

// A chain 1-2-3-4 with a short cut 1-4, and 5-6 on their own.
network_description two_parts() {
  network_description net;
  net.node(0, 0, "      Alphaby").node(100, 0).node(200, 0).node(300, 0).node(400, 0).node(500, 0);
  net.link(1, 2, 57).link(2, 3, 57).link(3, 4, 57).link(1, 4, 120).link(5, 6, 399);
  return net;
}

std::vector<std::string> csv_rows(const std::string& text) {
  std::vector<std::string> rows;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    rows.push_back(text.substr(start, end - start));
  }
  return rows;
}

}  // namespace

// 30 places of the sample, nodes and positions: every cell of the matrix is
// the leg that route plans for that pair, to the metre and the second. One
// route per source visits every destination and comes back in between
// (FROM, then the VIAs, then TO), which gives its row and its column.
TEST(QueryMatrix, MatrixCellsEqualRoutes) {
  NEED_SAMPLE();
  run_result info = query(s.dir, {"--format", "json", "gothenburg.qvl", "info"});
  ASSERT_EQ(info.status, 0) << info.err;
  const int nodes = parse(info.out)["nodes"];
  std::mt19937 random(24);
  std::uniform_int_distribution<int> node(1, nodes);
  std::vector<std::string> places;
  for (int i = 0; i < 27; i++) places.push_back(std::to_string(node(random)));
  places.push_back("11.9700,57.7000");
  places.push_back("11.9355,57.6960");
  places.push_back("Majorna");
  std::string list;
  for (const std::string& p : places) list += (list.empty() ? "" : ";") + p;
  run_result m = query(s.dir, {"--format", "json", "gothenburg.qvl", "matrix", "--from", list});
  ASSERT_EQ(m.status, 0) << m.err;
  const nlohmann::json matrix = parse(m.out);
  ASSERT_EQ(matrix["distances_m"].size(), places.size());

  for (size_t i = 0; i < places.size(); i++) {
    // FROM = place i, TO = place i, VIAs: each other place, then place i again.
    std::vector<std::string> args = {"--format", "json", "gothenburg.qvl", "route", places[i], places[i]};
    for (size_t j = 0; j < places.size(); j++) {
      if (j == i) continue;
      args.push_back(places[j]);
      args.push_back(places[i]);
    }
    run_result r = query(s.dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json legs = parse(r.out)["legs"];
    size_t leg = 0;
    for (size_t j = 0; j < places.size(); j++) {
      if (j == i) continue;
      const nlohmann::json& out = legs[leg++];
      const nlohmann::json& back = legs[leg++];
      EXPECT_EQ(matrix["distances_m"][i][j], out["distance_m"]) << places[i] << " -> " << places[j];
      EXPECT_EQ(matrix["times_s"][i][j], out["time_s"]) << places[i] << " -> " << places[j];
      EXPECT_EQ(matrix["distances_m"][j][i], back["distance_m"]) << places[j] << " -> " << places[i];
      EXPECT_EQ(matrix["times_s"][j][i], back["time_s"]) << places[j] << " -> " << places[i];
    }
    EXPECT_EQ(matrix["distances_m"][i][i], 0);
  }

  // The CSV holds the same cells, source-major, the places as given.
  run_result csv = query(s.dir, {"gothenburg.qvl", "matrix", "--from", list});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), 1 + places.size() * places.size());
  EXPECT_EQ(rows[0], "from,to,distance_m,time_s");
  EXPECT_EQ(rows[2], places[0] + "," + places[1] + "," + matrix["distances_m"][0][1].dump() + "," +
                         matrix["times_s"][0][1].dump());
}

TEST(QueryMatrix, UnreachablePairsAreAnswers) {
  std::string dir = make_test_dir();
  write_network(dir, two_parts());
  run_result r =
      query(dir, {"--format", "json", "net.qvl", "matrix", "--from", "1;5", "--to", "4;6;Alphaby"});
  ASSERT_EQ(r.status, 0) << r.err;
  const nlohmann::json j = parse(r.out);
  EXPECT_EQ(j["distances_m"], nlohmann::json::parse("[[120000,null,0],[null,399000,null]]")) << r.out;
  EXPECT_EQ(j["times_s"][0][1], nullptr);
  EXPECT_EQ(j["sources"][1]["node"], 5);
  EXPECT_EQ(j["destinations"][2]["place"], "Alphaby");
  EXPECT_EQ(j["destinations"][2]["name"], "Alphaby");

  run_result csv = query(dir, {"net.qvl", "matrix", "--from", "1;5", "--to", "6"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), 3u) << csv.out;
  EXPECT_EQ(rows[1], "1,6,,");
  EXPECT_EQ(rows[2].rfind("5,6,399000,", 0), 0u) << csv.out;

  // A blocked link counts for the matrix too.
  run_result blocked = query(dir, {"--block", "1-4", "net.qvl", "matrix", "--from", "1", "--to", "4"});
  ASSERT_EQ(blocked.status, 0) << blocked.err;
  EXPECT_EQ(csv_rows(blocked.out)[1].rfind("1,4,171000,", 0), 0u) << blocked.out;
}

TEST(QueryMatrix, ListsAndSizesItCannotTake) {
  std::string dir = make_test_dir();
  write_network(dir, two_parts());
  write_file(dir + "/places.txt", "1\n\n4\n");
  write_file(dir + "/latin1.txt", "G\xf6teborg\n");
  std::filesystem::create_directories(dir + "/folder");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--from", ""}, 2, "empty list"},
      {{"--from", "1;;4"}, 2, "place 2 of \"1;;4\" is empty"},
      {{"--from", "1;4;"}, 2, "is empty"},
      {{"--from", "1", "--to", " ; "}, 2, "is empty"},
      {{"--from", "@missing.txt"}, 1, "missing.txt: no such file"},
      {{"--from", "@folder"}, 1, "not a regular file"},
      {{"--from", "@places.txt"}, 2, "line 2: an empty place"},
      {{"--from", "@latin1.txt"}, 2, "not UTF-8"},
      {{"--from", "1;2;3", "--to", "1;2", "--max-cells", "5"}, 2, "more than --max-cells 5"},
      {{"--from", "1;9"}, 1, "node 9 is not in the network"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"net.qvl", "matrix"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The lists' files are read from where the query runs.
    run_result r = run_program(QUORVEL_QUERY_BIN, args, dir);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The places of a file, one a line.
  write_file(dir + "/places.txt", "1\r\n4\n");
  run_result r = query(dir, {"net.qvl", "matrix", "--from", "@places.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(csv_rows(r.out).size(), 5u) << r.out;
}
