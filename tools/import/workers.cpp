#include "workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace importer {

namespace {
// Worker threads made once; they live until the process ends.
struct worker_pool {
  std::mutex m;
  std::condition_variable start, finished;
  const std::function<void(size_t)>* job = nullptr;
  size_t count = 0, busy = 0;
  uint64_t round = 0;
  std::atomic<size_t> next{0};
  size_t helpers = 0;  // threads besides the calling one
  void work() {
    for (size_t i; (i = next++) < count;) (*job)(i);
  }
  void serve() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m);
        start.wait(lock, [&] { return round != seen; });
        seen = round;
      }
      work();
      std::lock_guard<std::mutex> lock(m);
      if (--busy == 0) finished.notify_one();
    }
  }
};
worker_pool* pool = nullptr;
std::once_flag pool_made;

void start_worker_threads() {
  std::call_once(pool_made, [] {
    pool = new worker_pool;  // never freed: its threads wait on it to the end
    // As many threads as cores, the calling one among them; past 16 the
    // pieces of work are too few to share.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    for (unsigned i = 1; i < n; ++i, ++pool->helpers) std::thread([] { pool->serve(); }).detach();
  });
}
}  // namespace

void run_on_threads(size_t count, const std::function<void(size_t)>& job) {
  start_worker_threads();
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> turn(one_at_a_time);
  {
    std::lock_guard<std::mutex> lock(pool->m);
    pool->job = &job, pool->count = count, pool->next = 0, pool->busy = pool->helpers;
    ++pool->round;
  }
  pool->start.notify_all();
  pool->work();
  std::unique_lock<std::mutex> lock(pool->m);
  pool->finished.wait(lock, [] { return pool->busy == 0; });
}

}  // namespace importer
