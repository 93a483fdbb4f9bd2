// Named pipes in place of the files the planner reads: every one is refused at
// once with the message of a file that cannot be opened, never waited on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "session.h"

namespace {

// Runs the planner in `dir`; should it wait on one of the pipes after all,
// a watchdog opens them for writing after a while and closes them again,
// so that the run ends (with another result) instead of hanging the tests.
run_result run_guarded(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& pipes, bool* unblocked,
                       const std::string& program = QUORVEL_BIN) {
  std::atomic<bool> done{false};
  *unblocked = false;
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!done) {
      for (const std::string& p : pipes) {
        const int fd = ::open((dir + "/" + p).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          *unblocked = true;
          ::close(fd);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  run_result r = run_program(program, args, dir);
  done = true;
  watchdog.join();
  return r;
}

void make_pipe(const std::string& path) {
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

network_description pipe_network() {
  network_description net = session_network();
  net.place("West", 1000, 2000);
  net.border_line(1000, 1000, 9000, 1000);
  return net;
}

// The fatal error's screen is snapped, then a key ends it.
const char* fatal_script = "snap fatal.png\nkey Enter\n";

TEST(NamedPipes, FifoInsteadOfLinksIsRefused) {
  const network_description net = pipe_network();
  const std::string dir = make_test_dir();
  write_network(dir, net);
  make_pipe(dir + "/" + net.links_name());
  write_file(dir + "/script.txt", fatal_script);
  bool unblocked = false;
  run_result r =
      run_guarded(dir, {"--headless", "--script", "script.txt", "net.qvl"}, {net.links_name()}, &unblocked);
  EXPECT_FALSE(unblocked) << "the planner waited on the pipe";
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(last_line(r.err), "Failed to open file LINKS: " + net.links_name());
  indexed_png screen;
  ASSERT_TRUE(read_indexed_png(dir + "/fatal.png", &screen));
  EXPECT_EQ(screen_text(screen, 2, 2, 25), "Failed to open file LINKS");
}

TEST(NamedPipes, FifoInsteadOfAnyOtherFileIsRefused) {
  const network_description net = pipe_network();
  struct row {
    std::string pipe;    // the file replaced by a pipe
    std::string script;  // the session up to the failure
    int status;
    std::string message;  // the last line on standard error
  };
  const std::string help =
      std::string(mouse_start()) + click_cell(clear_cell, "right") + "wait 5\n" + fatal_script;
  const row rows[] = {
      {net.nodes_name(), fatal_script, 1, "Failed to open file NODES: " + net.nodes_name()},
      {net.speed_colour_name(), fatal_script, 1,
       "Failed to open file SPEED/COLOR: " + net.speed_colour_name()},
      {net.roadtypes_name(), fatal_script, 1, "Failed to open file ROADTYPES: " + net.roadtypes_name()},
      {net.places_name(), fatal_script, 1, "Failed to open file PLACES: " + net.places_name()},
      {net.border_name(), fatal_script, 1, "Failed to open file BORDER: " + net.border_name()},
      {"net.qvl", fatal_script, 1, "Parameter file net.qvl is not in this directory"},
      // A place list that cannot be opened is no error: the start-up goes on
      // to its pause, where the script ends.
      {net.place_list_name(), "snap pause.png\n", 3, "script ended"},
      {"hlpidx.dat", help, 1, "Unable to open file hlpidx.dat: hlpidx.dat"},
      {"script.txt", "", 2, "quorvel: the script script.txt is not a regular file"},
  };
  int index = 0;
  for (const row& c : rows) {
    SCOPED_TRACE(c.pipe);
    const std::string dir = make_test_dir("NamedPipes.Other." + std::to_string(++index));
    write_network(dir, net);
    write_file(dir + "/script.txt", c.script);
    make_pipe(dir + "/" + c.pipe);
    bool unblocked = false;
    run_result r =
        run_guarded(dir, {"--headless", "--script", "script.txt", "net.qvl"}, {c.pipe}, &unblocked);
    EXPECT_FALSE(unblocked) << "the planner waited on the pipe";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(last_line(r.err), c.message) << r.err;
  }
}

#ifdef QUORVEL_QUERY_BIN
// quorvel-query checks the planner's files before its loaders read them, and
// the sidecar named on parameter line 11 as well.
TEST(NamedPipes, FifoInsteadOfAQueryFileIsRefused) {
  const network_description net = pipe_network();
  struct row {
    std::string pipe;
    std::vector<std::string> args;
    std::string message;  // found in standard error
  };
  const row rows[] = {
      {net.links_name(),
       {"net.qvl", "route", "1", "2"},
       net.links_name() + ": not a regular file (a named pipe)"},
      {net.places_name(),
       {"net.qvl", "route", "1", "2"},
       net.places_name() + ": not a regular file (a named pipe)"},
      {"net.geo.json",
       {"--format", "geojson", "net.qvl", "route", "1", "2"},
       "net.geo.json: not a regular file (a named pipe)"},
  };

  int index = 0;
  for (const row& c : rows) {
    SCOPED_TRACE(c.pipe);
    const std::string dir = make_test_dir("NamedPipes.Query." + std::to_string(++index));
    write_network(dir, net);
    // Line 11 names the sidecar.
    std::string qvl = read_file(dir + "/net.qvl");
    const size_t last = qvl.find_last_not_of(" \n\r\t");
    const size_t start = qvl.find_last_of(" \n\t", last);
    write_file(dir + "/net.qvl", qvl.substr(0, start + 1) + "net.geo.json\n");
    make_pipe(dir + "/" + c.pipe);
    bool unblocked = false;
    run_result r = run_guarded(dir, c.args, {c.pipe}, &unblocked, QUORVEL_QUERY_BIN);
    EXPECT_FALSE(unblocked) << "the query waited on the pipe";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}
#endif

}  // namespace
