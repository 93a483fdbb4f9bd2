// Loading the largest network the files can hold (32761 nodes, 65535 links):
// wall time, the bytes the model allocates and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_network.h"
#include "platform/memory.h"

namespace {
void BM_load_network(benchmark::State& state) {
  prepare_bench_network();  // written once, outside the timing
  const char* name = nullptr;
  uint64_t model_bytes = 0;
  for (auto _ : state) {
    uint64_t before = platform_heap_in_use();
    name = load_bench_network();
    model_bytes = platform_heap_in_use() - before;
    state.PauseTiming();
    free_work_arrays();
    state.ResumeTiming();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["links"] = link_count;
  state.counters["nodes"] = node_count;
  state.counters["model_bytes"] = static_cast<double>(model_bytes);
  // 9 bytes per link, 18 per node, the end marker, the 4096-byte table and entry 0.
  state.counters["expected_bytes"] = 9.0 * link_count + 18.0 * node_count + 8 + 4096 + 30;
  state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
  state.SetLabel(name);
}
}  // namespace

BENCHMARK(BM_load_network)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
