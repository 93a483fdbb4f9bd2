// The parts of the importer that need large libraries live in modules beside
// the program, opened with dlopen only by runs that use them: GDAL (line,
// point and polygon sources; gdal.h) and PROJ (projection.h). Loading such a
// library and the ones it pulls in costs milliseconds to tens of
// milliseconds; --help and --version never pay it, and an import loads
// PROJ on a thread of its own while it reads.
#pragma once
#include <future>
#include <mutex>
#include <string>

namespace importer {

// Opens the module `file_name` (beside the program in the build tree, in
// the library directory of an install) and returns what its function
// `entry` returns. Fails with a message naming the module and what needs it.
const void* open_module(const char* file_name, const char* entry, const std::string& needed_for);

class background_work {
 public:
  background_work();
  virtual void wait() const = 0;

 protected:
  ~background_work() = default;
};

// Waits for every load started on a thread of its own: a run that fails
// while a module loads must not end with the loading thread still at work
// while the program's statics go.
void wait_for_background_work();

// A value made once on a thread of its own and waited for where it is first
// needed; the thread's exception, if any, comes out of get(). start() may be
// called from any thread, get() from the main thread.
template <class T>
class made_in_background : public background_work {
 public:
  template <class F>
  void start(F make) {
    std::call_once(started_, [&] { value_ = std::async(std::launch::async, std::move(make)).share(); });
  }
  T get() const { return value_.get(); }
  void wait() const override {
    if (value_.valid()) value_.wait();
  }

 private:
  std::once_flag started_;
  std::shared_future<T> value_;
};

}  // namespace importer
