// quorvel-serve on the sample (scripts/sample), asked over keep-alive
// connections on 127.0.0.1 by 1 and by 16 concurrent clients, each sending
// 1000 route requests between random places (nodes and positions). Every
// answer is compared with quorvel-query's for the same question; a request
// without an answer, or with another, counts as lost. Printed: the cores,
// requests per second, p50 and p99 latency, and the throughput of 16
// clients over that of one. The loops are bounded: 1000 requests a client,
// and no client runs past two minutes.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Both quorvel-query and quorvel-serve are started with this directory, so each can name the
// network simply as gothenburg.qvl.
const std::string sample_dir = std::string(QUORVEL_SOURCE_DIR) + "/build/sample";

struct question {
  std::string target;    // the request
  std::string expected;  // quorvel-query's answer
};

// 200 routes between random places of the sample, half of them ending at a
// position, with quorvel-query's answers.
std::vector<question> questions() {
  // The fixed seed gives the same questions on every run over the same network, so figures from
  // different runs compare.
  std::mt19937 random(16);
  run_result info = run_program(QUORVEL_QUERY_BIN, {"gothenburg.qvl", "info"}, sample_dir);
  int nodes = 0;
  std::sscanf(info.out.c_str() + info.out.find("nodes") + 5, "%d", &nodes);
  // A count that was not read stays 0; the max keeps the range valid, since the lower bound must
  // not exceed the upper.
  std::uniform_int_distribution<int> node(1, std::max(nodes, 1));
  std::uniform_real_distribution<double> lon(11.90, 12.00), lat(57.68, 57.72);
  std::vector<question> out(200);
  std::vector<std::thread> workers;
  // All places are drawn here, on one thread, because the generator is not safe to share. Even i
  // end at a node and odd i at a position, which is drawn for every i even when unused.
  std::vector<std::vector<std::string>> places(out.size());
  for (size_t i = 0; i < out.size(); i++) {
    char position[64];
    std::snprintf(position, sizeof position, "%.5f,%.5f", lon(random), lat(random));
    places[i] = {std::to_string(node(random)), i % 2 ? std::string(position) : std::to_string(node(random))};
    out[i].target = "/route?from=" + places[i][0] + "&to=" + places[i][1];
  }
  // Each worker takes the next index from this counter, so no question is answered twice. A worker
  // writes only to its own out[i] and the vector is not resized meanwhile, so no lock is needed.
  std::atomic<size_t> next{0};
  for (unsigned t = 0; t < 8; t++)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < out.size();)
        out[i].expected =
            run_program(QUORVEL_QUERY_BIN,
                        {"--format", "json", "gothenburg.qvl", "route", places[i][0], places[i][1]},
                        sample_dir)
                .out;
    });
  for (std::thread& w : workers) w.join();
  return out;
}

// Owns the server child from fork to exit. The constructor blocks until the server has reported
// its port; port 0 afterwards means that it never did.
struct server_process {
  pid_t pid = -1;
  int port = 0;
  server_process() {
    const std::string err = std::string(QUORVEL_TEST_TMP) + "/bench_serve.err";
    std::filesystem::create_directories(QUORVEL_TEST_TMP);
    // A file left by an earlier run would give the loop below the port of a server that is gone.
    std::remove(err.c_str());
    pid = fork();
    if (pid == 0)
      exec_program_in_child(QUORVEL_SERVE_BIN, {"--port", "0", "--quiet", "gothenburg.qvl"}, sample_dir, {},
                            "/dev/null", err);
    const std::regex listening("127\\.0\\.0\\.1:([0-9]+)/");
    // 3000 tries with 10 ms between them give the server about 30 seconds.
    for (int i = 0; i < 3000 && port == 0; i++) {
      std::smatch m;
      const std::string text = read_file(err);
      if (std::regex_search(text, m, listening)) port = std::stoi(m[1]);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~server_process() {
    // After a failed fork pid is -1, and kill(-1) would signal every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

struct run_figures {
  double seconds = 0;
  std::vector<double> latency_ms;
  int lost = 0;
};

// Each client sends its next request only after the last one was answered or failed, so at most
// `clients` requests are under way at once.
run_figures ask(int port, const std::vector<question>& qs, int clients, int requests) {
  run_figures f;
  // One vector per client, made before the threads start, lets them record without a lock.
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<int> lost{0};
  const auto start = clock_type::now();
  const auto give_up = start + std::chrono::minutes(2);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; c++)
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      // Seeded by client number: client 0 asks the same sequence in every call, so the warm-up
      // covers the first 100 requests of the one-client run.
      std::mt19937 random(static_cast<unsigned>(c));
      std::uniform_int_distribution<size_t> pick(0, qs.size() - 1);
      for (int r = 0; r < requests && clock_type::now() < give_up; r++) {
        const question& q = qs[pick(random)];
        const auto sent = clock_type::now();
        auto res = client.Get(q.target);
        // Taken before the answer is checked, so lost requests count in the latencies too, while
        // the comparison does not.
        latencies[c].push_back(std::chrono::duration<double, std::milli>(clock_type::now() - sent).count());
        if (!res || res->status != 200 || res->body != q.expected) {
          // The atomic increment lets just one thread see 0, so only the first loss of a call is
          // printed.
          if (lost++ == 0)
            std::fprintf(stderr, "lost: %s\n  status %d\n  got      %s\n  expected %s\n", q.target.c_str(),
                         res ? res->status : -1, res ? res->body.c_str() : "", q.expected.c_str());
        }
      }
    });
  for (std::thread& t : threads) t.join();
  f.seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  for (const auto& l : latencies) f.latency_ms.insert(f.latency_ms.end(), l.begin(), l.end());
  std::sort(f.latency_ms.begin(), f.latency_ms.end());
  f.lost = lost;
  return f;
}

// Needs ascending values, as ask leaves them. With 1000 values, p = 0.99 gives index 990, the
// 991st smallest; the min keeps p = 1 on the last one.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())))];
}

void BM_serve_routes(benchmark::State& state) {
  if (!std::filesystem::exists(sample_dir + "/gothenburg.qvl")) {
    state.SkipWithError("no sample network: run scripts/sample first");
    return;
  }
  // Asked before the server starts, so the quorvel-query processes do not compete with it for the
  // cores.
  const std::vector<question> qs = questions();
  server_process server;
  if (server.port == 0) {
    state.SkipWithError("quorvel-serve did not start");
    return;
  }
  run_figures one, sixteen;
  for (auto _ : state) {
    ask(server.port, qs, 1, 100);  // warm: every thread's state and projection made
    one = ask(server.port, qs, 1, 1000);
    sixteen = ask(server.port, qs, 16, 1000);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Divides the requests really sent, which are fewer than asked for if the two-minute limit cut a
  // client short.
  const double rps1 = static_cast<double>(one.latency_ms.size()) / one.seconds;
  const double rps16 = static_cast<double>(sixteen.latency_ms.size()) / sixteen.seconds;
  for (const auto& [name, f, rps] :
       {std::tuple{"1 client", &one, rps1}, std::tuple{"16 clients", &sixteen, rps16}})
    std::printf("%s, %u cores: %zu requests in %.2f s, %.0f requests/s, p50 %.2f ms, p99 %.2f ms, %d lost\n",
                name, cores, f->latency_ms.size(), f->seconds, rps, percentile(f->latency_ms, 0.5),
                percentile(f->latency_ms, 0.99), f->lost);
  std::printf("16 clients: %.2fx the throughput of one\n", rps16 / rps1);
  state.counters["cores"] = cores;
  state.counters["rps_1"] = rps1;
  state.counters["rps_16"] = rps16;
  state.counters["p50_ms_16"] = percentile(sixteen.latency_ms, 0.5);
  state.counters["p99_ms_16"] = percentile(sixteen.latency_ms, 0.99);
  state.counters["lost"] = one.lost + sixteen.lost;
  // Comes last so that the figures are still printed when the run is marked as failed.
  if (one.lost + sixteen.lost) state.SkipWithError("requests were lost or answered wrongly");
}

}  // namespace

BENCHMARK(BM_serve_routes)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
