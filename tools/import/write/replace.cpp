// The output directory: the network is written into a temporary directory
// beside it and swapped into place in one step, so that the output always
// holds a whole network, the old one or the new one.
//
// Names beside the output DIR (short, so that any legal DIR fits):
//   .qvn-HHHHHHHH-XXXXXX  a network being written (after the swap: the old one)
//   .qvo-HHHHHHHH-XXXXXX  the old network moved aside, where the file system
//                         cannot swap two directories in one step
// HHHHHHHH is a hash of DIR's name, so that a later run finds what an
// interrupted run of the same output left. SIGINT and SIGTERM remove the
// temporary directory (and put a network moved aside back) and end the run
// with 128 + the signal's number; SIGKILL cannot be caught, and the next
// run cleans up after it.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "import.h"
#include "text.h"

namespace fs = std::filesystem;

namespace importer {

namespace {

// The state an interruption must undo, shared with the signal thread: the
// temporary directory and a network moved aside. Every change to the output
// directory and this state happens under output_directory_lock(), files
// made by the writers included, so the signal thread sees the directories
// as the state says; and once it holds the lock no writer makes another
// file in what it removes.
std::mutex& state_lock = output_directory_lock();
std::string temporary_path;  // "" when there is none
std::string aside_path;      // the old network moved aside, "" when none
std::string output_path;

// Waits for SIGINT or SIGTERM (blocked in every other thread) and undoes the
// unfinished steps before the process ends. The writers are stopped first:
// the lock is never released, so the next file a writer makes waits for
// ever, and the directory is removed with nothing being written into it.
void wait_for_signals(sigset_t signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  state_lock.lock();  // never released: the process ends here
  std::error_code ec;
  if (!aside_path.empty() && !fs::exists(output_path, ec))
    std::rename(aside_path.c_str(), output_path.c_str());
  if (!temporary_path.empty()) fs::remove_all(temporary_path, ec);
  std::fflush(stdout);
  _exit(128 + signal);
}

std::string output_key(const fs::path& out) {
  uint32_t hash = 2166136261u;  // FNV-1a of the directory's name
  for (unsigned char c : out.filename().string()) hash = (hash ^ c) * 16777619u;
  char key[16];
  std::snprintf(key, sizeof key, "%08x", hash);
  return key;
}

fs::path output_of(const options& opt) {
  fs::path out = fs::absolute(opt.output).lexically_normal();
  if (out.filename().empty()) out = out.parent_path();
  return out;
}

// The length of the names above: ".qvn-" or ".qvo-", the hash, "-" and
// mkdtemp's six letters.
constexpr size_t temporary_name_bytes = 5 + 8 + 1 + 6;

// The limits of the file system where `path` goes, from the nearest
// directory on its way that exists: the longest file name, and the longest
// path a call takes (without its ending zero).
void file_system_limits(fs::path path, size_t& name_bytes, size_t& path_bytes) {
  std::error_code ec;
  while (!fs::is_directory(path, ec) && path.has_relative_path()) path = path.parent_path();
  const long name_max = pathconf(path.c_str(), _PC_NAME_MAX);
  const long path_max = pathconf(path.c_str(), _PC_PATH_MAX);
  name_bytes = name_max > 0 ? static_cast<size_t>(name_max) : NAME_MAX;
  path_bytes = (path_max > 0 ? static_cast<size_t>(path_max) : PATH_MAX) - 1;
}

std::string make_directory(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    tool_fail(parent.string() + ": cannot make a directory there: " + std::strerror(errno));
  return pattern;
}

// The step hooks of the tests: QUORVEL_IMPORT_STOP_AT=STEP stops the
// process there (SIGSTOP, which its parent sees) and, once continued, waits
// for a signal for ever: the import stands still between two steps until a
// test kills it. QUORVEL_IMPORT_PAUSE_AT=STEP stops it there the same way
// and, once continued, goes on: a test's signal lands while it works.
void step(const char* name) {
  const char* pause_at = std::getenv("QUORVEL_IMPORT_PAUSE_AT");
  if (pause_at != nullptr && std::strcmp(pause_at, name) == 0) raise(SIGSTOP);
  const char* wanted = std::getenv("QUORVEL_IMPORT_STOP_AT");
  if (wanted == nullptr || std::strcmp(wanted, name) != 0) return;
  raise(SIGSTOP);
  for (;;) pause();
}

// Swaps two directories in one step; false where the file system cannot.
bool exchange(const fs::path& a, const fs::path& b) {
  if (std::getenv("QUORVEL_IMPORT_NO_EXCHANGE") != nullptr) return false;
  return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), 2 /* RENAME_EXCHANGE */) == 0;
}

}  // namespace

void install_signal_handlers() {
  // Once per process, however often an import runs in it (the fuzz
  // target's do), and blocked before any other thread starts, so that only
  // the signal thread takes them.
  static std::once_flag installed;
  std::call_once(installed, [] {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_signals, signals).detach();
  });
}

void check_output_names(options& opt, bool name_given) {
  const fs::path out = output_of(opt);
  const std::string dir_name = out.filename().string();
  size_t name_bytes = 0, path_bytes = 0;
  file_system_limits(out.parent_path(), name_bytes, path_bytes);
  if (dir_name.size() > name_bytes)
    tool_usage_error("-o " + tool_quote(dir_name) + ": the directory's name is " +
                     std::to_string(dir_name.size()) + " bytes long; file names there have at most " +
                     std::to_string(name_bytes));
  // The files go into the temporary directory first, then into DIR:
  // NAME.lines.fgb must fit as a name and as the end of either path.
  const size_t directory =
      out.parent_path().string().size() + 1 + std::max(dir_name.size(), temporary_name_bytes);
  const size_t suffix = lines_file_name(opt).size() - opt.name.size();
  if (directory + 1 + suffix + 1 > path_bytes)
    tool_usage_error("-o " + tool_quote(out.string()) +
                     ": the path is too long for the files of a network in it (at most " +
                     std::to_string(path_bytes) + " bytes to a file)");
  const size_t most = std::min(name_bytes, path_bytes - directory - 1);
  const size_t room = most > suffix ? most - suffix : 0;
  if (opt.name.size() <= room) return;
  if (room == 0)
    tool_usage_error("-o " + tool_quote(out.string()) + ": file names there have at most " +
                     std::to_string(name_bytes) + " bytes, too few for NAME.lines.fgb");
  if (name_given)
    tool_usage_error("--name " + tool_quote(opt.name) + " is too long: " + std::to_string(opt.name.size()) +
                     " bytes, and " + std::to_string(room) +
                     " is the most that leaves room for NAME.lines.fgb in " +
                     (room + suffix < name_bytes ? "a path" : "a file name") + " there");
  opt.name_shortened_from = opt.name.size();
  opt.name.resize(room);
}

std::vector<std::string> recover_interrupted_runs(const options& opt) {
  const fs::path out = output_of(opt);
  const fs::path parent = out.parent_path();
  const std::string key = output_key(out), name = out.filename().string();
  std::vector<std::string> notes;
  std::error_code ec;
  if (!fs::is_directory(parent, ec)) return notes;
  for (const auto& e : fs::directory_iterator(parent, ec)) {
    const std::string entry = e.path().filename().string();
    const bool unfinished =
        entry.rfind(".qvn-" + key + "-", 0) == 0 || entry.rfind("." + name + ".tmp-", 0) == 0;
    const bool aside = entry.rfind(".qvo-" + key + "-", 0) == 0 || entry.rfind("." + name + ".old-", 0) == 0;
    if (!e.is_directory(ec) || (!unfinished && !aside)) continue;
    // An earlier version kept the old network in a directory "previous".
    fs::path network = e.path();
    if (fs::is_directory(network / "previous", ec)) network /= "previous";
    if (aside && !fs::exists(out, ec) && std::rename(network.c_str(), out.c_str()) == 0) {
      notes.push_back("put back the network " + entry + " that an interrupted run had moved aside");
      fs::remove_all(e.path(), ec);
      continue;
    }
    fs::remove_all(e.path(), ec);
    notes.push_back("removed " + entry + (ec ? " (in part: " + ec.message() + ")" : std::string()) +
                    ", left by an interrupted run");
  }
  return notes;
}

std::string make_temporary_output(const options& opt) {
  const fs::path out = output_of(opt);
  const fs::path parent = out.parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) tool_fail(parent.string() + ": cannot be made: " + ec.message());
  std::string dir;
  {
    std::lock_guard<std::mutex> hold(state_lock);
    output_path = out.string();
    dir = make_directory(parent, ".qvn-" + output_key(out) + "-");
    temporary_path = dir;
    chmod(dir.c_str(), 0755);
  }
  step("made");
  return dir;
}

void discard_temporary_output() {
  std::lock_guard<std::mutex> hold(state_lock);
  if (temporary_path.empty()) return;
  std::error_code ec;
  fs::remove_all(temporary_path, ec);
  temporary_path.clear();
}

void move_into_place(const std::string& temporary) {
  const fs::path out = output_path, dir = temporary;
  step("written");
  std::unique_lock<std::mutex> hold(state_lock);
  std::error_code ec;
  if (fs::exists(out, ec) && fs::is_empty(out, ec)) fs::remove(out, ec);
  if (!fs::exists(out, ec)) {
    if (std::rename(dir.c_str(), out.c_str()) != 0)
      tool_fail(out.string() + ": cannot be made: " + std::strerror(errno));
    temporary_path.clear();
    return;
  }
  if (exchange(dir, out)) {
    // The temporary directory now holds the old network.
    hold.unlock();
    step("exchanged");
    discard_temporary_output();
    return;
  }
  // Two renames where the file system cannot swap: the old network aside,
  // the new one in. An interruption between them is undone by the signal
  // thread or, after a crash, by the next run.
  const std::string aside = make_directory(out.parent_path(), ".qvo-" + output_key(out) + "-");
  if (std::rename(out.c_str(), aside.c_str()) != 0) {
    int e = errno;
    rmdir(aside.c_str());
    tool_fail(out.string() + ": cannot be moved aside: " + std::strerror(e));
  }
  aside_path = aside;
  hold.unlock();
  step("aside");
  hold.lock();
  if (std::rename(dir.c_str(), out.c_str()) != 0) {
    int e = errno;
    std::rename(aside.c_str(), out.c_str());
    aside_path.clear();
    tool_fail(out.string() + ": cannot be replaced: " + std::strerror(e));
  }
  // The old network is no longer needed: from here on it is a leftover like
  // any other, removed now or by the next run.
  temporary_path = aside;
  aside_path.clear();
  hold.unlock();
  step("replaced");
  discard_temporary_output();
}

}  // namespace importer
