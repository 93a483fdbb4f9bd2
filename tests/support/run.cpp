/*
 * Runs programs for the tests and manages the directories and files they use. run_program forks,
 * the child redirects its streams to files and replaces itself with the program, and the parent
 * waits and reads those files back into the result. The files lie under the directory that
 * make_test_dir gives the running test, so both share its rule on when a directory is emptied.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support.h"

extern char** environ;

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

void exec_program_in_child(const std::string& program, const std::vector<std::string>& args,
                           const std::string& directory, const std::vector<std::string>& env,
                           const std::string& out_path, const std::string& err_path) {
  // Comes first, so a relative program or output path is resolved from `directory`. Status 126
  // means the setup failed, 127 that execv did.
  if (chdir(directory.c_str()) != 0) _exit(126);
  FILE* in = std::freopen("/dev/null", "r", stdin);
  FILE* out = std::freopen(out_path.c_str(), "w", stdout);
  FILE* err = std::freopen(err_path.c_str(), "w", stderr);
  if (!in || !out || !err) _exit(126);
  // putenv keeps the pointer it is given, hence the copy, which is left to the exec to discard.
  for (const auto& e : env) putenv(strdup(e.c_str()));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // _exit skips the exit handlers and stdio buffers inherited from the test process, which exit
  // would run and flush a second time.
  _exit(127);
}

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory, const std::vector<std::string>& env) {
  namespace fs = std::filesystem;
  run_result result;
  std::string base = make_test_dir() + "/.run";
  fs::create_directories(base);
  // Programs may be run from several threads at once (a test or a
  // benchmark asking many questions in parallel): each run has files of its own.
  static std::atomic<int> counter{0};
  const int run = counter++;
  std::string out_path = base + "/out" + std::to_string(run) + ".txt";
  std::string err_path = base + "/err" + std::to_string(run) + ".txt";

  pid_t pid = fork();
  if (pid == 0) exec_program_in_child(program, args, directory, env, out_path, err_path);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal gives 128 plus its number, as in a shell: signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

std::string make_test_dir(const std::string& name) {
  namespace fs = std::filesystem;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string leaf = name;
  if (leaf.empty()) {
    leaf = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Names of parameterised tests contain slashes, which would otherwise create nested
    // directories.
    for (char& c : leaf)
      if (c == '/') c = '_';
  }
  fs::path dir = fs::path(QUORVEL_TEST_TMP) / leaf;
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  static std::string last;
  // Emptied when the name differs from the previous call's, so repeated calls within a test keep
  // its files. Alternating between two names empties each again on return, and run_program itself
  // calls this with the default name.
  if (dir.string() != last) {
    fs::remove_all(dir);
    last = dir.string();
  }
  fs::create_directories(dir);
  return dir.string();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string read_file(const std::string& path) { return slurp(path); }

std::string last_line(const std::string& text) {
  std::string last;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Skips empty lines, so "a\nb\n\n" gives "b".
    if (end > start) last = text.substr(start, end - start);
    start = end + 1;
  }
  return last;
}
