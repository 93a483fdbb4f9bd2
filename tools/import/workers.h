// The importer's worker threads: independent pieces of work (searches,
// lines, blocks of vertices) spread over a few threads.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>

namespace importer {

// Calls job(0) .. job(count - 1), spread over the worker threads and the
// calling one; each job must write only its own results and must not throw.
// The first call makes the threads: in an import that is while projecting,
// after PROJ has loaded and before GDAL may (while a library loads, no new
// thread can start).
void run_on_threads(size_t count, const std::function<void(size_t)>& job);

// Calls job(begin, end) for each block of `block` items of 0 .. count - 1
// (the last one shorter), spread as run_on_threads spreads its jobs.
template <class Job>
void run_in_blocks(size_t count, size_t block, Job&& job) {
  run_on_threads((count + block - 1) / block,
                 [&](size_t b) { job(b * block, std::min(count, (b + 1) * block)); });
}

}  // namespace importer
