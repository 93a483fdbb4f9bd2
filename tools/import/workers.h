// The importer's worker threads: independent pieces of work (searches,
// lines, blocks of vertices) spread over a few threads.
#pragma once
#include <cstddef>
#include <functional>

namespace importer {

// Calls job(0) .. job(count - 1), spread over the worker threads and the
// calling one; each job must write only its own results and must not throw.
// The first call makes the threads: in an import that is while projecting,
// after PROJ has loaded and before GDAL may (while a library loads, no new
// thread can start).
void run_on_threads(size_t count, const std::function<void(size_t)>& job);

}  // namespace importer
