// The importer's output directory and inputs: long output names, a --force
// replace that leaves a whole network at every step (the importer stopped
// between its steps and killed there), interrupted runs cleaned up by the
// next one, and inputs that are no files.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "import_support.h"
#include "installed.h"
#include "screen_text.h"

using namespace import_test;
namespace fs = std::filesystem;

namespace {

std::string cross(const std::string& dir) {
  return fixture(
      dir, "cross.osm",
      osm_xml({{1, 50.0, 10.0}, {2, 50.0, 10.02}, {3, 49.99, 10.01}, {4, 50.01, 10.01}, {5, 50.0, 10.01}},
              {{10, {1, 5, 2}, {{"highway", "primary"}, {"name", "Main"}}},
               {11, {3, 5, 4}, {{"highway", "secondary"}, {"name", "Cross"}}}}));
}

// Entries beside the output that are not the output or the input.
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name != "net" && name != "cross.osm") found.push_back(name);
  }
  return found;
}

// Starts the importer quietly with the test hooks `environment` (name,
// value) set, and waits until it stops at its step or ends.
pid_t start_until_stopped(const std::vector<std::string>& args,
                          const std::vector<std::pair<const char*, const char*>>& environment, int& status) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : environment) setenv(name, value, 1);
    std::vector<std::string> words = {QUORVEL_IMPORT_BIN};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back("--no-progress");
    words.push_back("--quiet");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  waitpid(pid, &status, WUNTRACED);
  return pid;
}

// Exit status, or 128 + signal when killed.
int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

struct stopped_run {
  bool stopped = false;  // the importer reached the step
  int status = -1;       // exit status, or 128 + signal when killed
};

// Runs the importer with QUORVEL_IMPORT_STOP_AT=step, which stops it there;
// then sends `signal` (and lets it go on for signals it handles).
stopped_run run_until(const std::vector<std::string>& args, const char* step, int signal, bool no_exchange) {
  stopped_run result;
  std::vector<std::pair<const char*, const char*>> environment = {{"QUORVEL_IMPORT_STOP_AT", step}};
  if (no_exchange) environment.push_back({"QUORVEL_IMPORT_NO_EXCHANGE", "1"});
  int status = 0;
  const pid_t pid = start_until_stopped(args, environment, status);
  if (WIFSTOPPED(status)) {
    result.stopped = true;
    kill(pid, signal);
    kill(pid, SIGCONT);
    waitpid(pid, &status, 0);
  }
  result.status = status_of(status);
  return result;
}

// A grid of n by n nodes joined by 2 n ways: a network whose writing takes
// long enough to be interrupted in its midst.
std::string grid(const std::string& dir, int n) {
  std::vector<osm_node> nodes;
  std::vector<osm_way> ways;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) nodes.push_back({1 + i * n + j, 50.0 + i * 0.003, 10.0 + j * 0.004});
  for (int i = 0; i < n; ++i) {
    osm_way across{100000 + i, {}, {{"highway", "primary"}}}, up{200000 + i, {}, {{"highway", "secondary"}}};
    for (int j = 0; j < n; ++j) across.refs.push_back(1 + i * n + j), up.refs.push_back(1 + j * n + i);
    ways.push_back(across), ways.push_back(up);
  }
  return fixture(dir, "grid.osm", osm_xml(nodes, ways));
}

struct paused_run {
  int status = -1;     // exit status, or 128 + signal when killed
  double seconds = 0;  // from going on to the end
};

// Runs the importer with QUORVEL_IMPORT_PAUSE_AT=step, lets it go on from
// there and sends `signal` (0: none) `delay` later, while it works.
paused_run run_paused(const std::vector<std::string>& args, const char* step, std::chrono::microseconds delay,
                      int signal) {
  paused_run result;
  int status = 0;
  const pid_t pid = start_until_stopped(args, {{"QUORVEL_IMPORT_PAUSE_AT", step}}, status);
  if (WIFSTOPPED(status)) {
    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGCONT);
    if (signal != 0) {
      std::this_thread::sleep_for(delay);
      kill(pid, signal);
    }
    waitpid(pid, &status, 0);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  result.status = status_of(status);
  return result;
}

}  // namespace

// A SIGTERM or SIGINT that the importer catches leaves nothing beside the
// output, however late in the writing it lands: the writers stop before the
// temporary directory goes. The importer pauses once its temporary
// directory is made and is signalled at 20 points after it goes on, spread
// over the time the rest of a whole run takes (half of them SIGINT).
TEST(ImportOutput, CaughtSignalLeavesNothing) {
  std::string dir = make_test_dir();
  std::string in = grid(dir, 100);
  const paused_run whole = run_paused({in, "-o", dir + "/whole/net"}, "made", {}, 0);
  ASSERT_EQ(whole.status, 0);
  constexpr int points = 20;
  for (int i = 0; i < points; ++i) {
    const auto delay =
        std::chrono::microseconds(static_cast<int64_t>(whole.seconds * 1e6 * i / (points - 1)));
    const int signal = i % 2 ? SIGINT : SIGTERM;
    SCOPED_TRACE("signal " + std::to_string(signal) + " " + std::to_string(delay.count()) +
                 " us after going on");
    const std::string beside = dir + "/run" + std::to_string(i);
    const paused_run run = run_paused({in, "-o", beside + "/net"}, "made", delay, signal);
    EXPECT_TRUE(run.status == 0 || run.status == 128 + signal) << run.status;
    for (const auto& e : fs::directory_iterator(beside))
      EXPECT_EQ(e.path().filename(), "net") << "left beside the output";
  }
}

TEST(ImportOutput, LongOutputNames) {
  std::string dir = make_test_dir();
  std::string in = cross(dir);
  for (size_t length : {244u, 250u, 255u}) {
    std::string name(length, 'n');
    auto r = import({in, "-o", dir + "/" + name, "--name", "net"});
    ASSERT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_EQ(read_network(dir + "/" + name, "net.qvl").links.size(), 4u) << length;
  }
}

// Every name the import will write is checked before the sources are read
// (the input named here does not even exist): NAME.lines.fgb, the longest,
// must fit a file name (255 bytes), and so must DIR. A name given that does
// not fit is refused naming its option, never a hidden temporary path; a
// default name from DIR is cut to fit, and the summary says so.
TEST(ImportOutput, OutputNamesCheckedBeforeTheImport) {
  std::string dir = make_test_dir();
  const std::string missing = dir + "/missing.osm";
  struct refused {
    std::string dir_name, name;  // name "": the default
    const char* says;
  } refusals[] = {
      {"a", std::string(246, 'o'), "--name \"oooo"},  // NAME.lines.fgb would be 256 bytes
      {std::string(256, 'd'), "net", "-o \"dddd"},
      {std::string(256, 'd'), "", "-o \"dddd"},
  };
  for (const refused& c : refusals) {
    SCOPED_TRACE(std::to_string(c.dir_name.size()) + " bytes of directory, " + std::to_string(c.name.size()) +
                 " of name");
    std::vector<std::string> args = {missing, "-o", dir + "/" + c.dir_name};
    if (!c.name.empty()) args.insert(args.end(), {"--name", c.name});
    auto r = import(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".qvn-"), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 400u) << "quotes at most 80 characters of the name";
  }
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), ".run") << "made before the refusal";  // the runner's own

  // What fits is written, as long as it may be.
  std::string in = cross(dir);
  auto r = import({in, "-o", dir + "/a", "--name", std::string(245, 'o')});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir + "/a/" + std::string(245, 'o') + ".lines.fgb"));
  r = import({in, "-o", dir + "/" + std::string(250, 'd')});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  name       the directory's name cut from 250 to 245 bytes"), std::string::npos)
      << r.out;
  EXPECT_EQ(read_network(dir + "/" + std::string(250, 'd'), std::string(245, 'd') + ".qvl").links.size(), 4u);
}

// The earlier network has four links, the new one (primary roads only) one.
TEST(ImportOutput, ForceReplaceIsAtomic) {
  struct interruption {
    const char* step;
    int signal;
    bool no_exchange;    // the two-rename path of file systems that cannot swap
    size_t links_after;  // in the output when the importer has ended: 0 = none there
    bool leftover;       // something for the next run to clean up
  } cases[] = {
      {"written", SIGKILL, false, 4, true},    // crash before the swap: the old network
      {"exchanged", SIGKILL, false, 1, true},  // crash after it: the new one
      {"written", SIGTERM, false, 4, false},   // SIGTERM removes the temporary directory
      {"exchanged", SIGINT, false, 1, false},
      {"aside", SIGKILL, true, 0, true},   // between two renames: the next run puts it back
      {"aside", SIGTERM, true, 4, false},  // ... or the signal handler does
      {"replaced", SIGKILL, true, 1, true},
  };
  for (const interruption& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " signal " + std::to_string(c.signal) +
                 (c.no_exchange ? " two renames" : ""));
    std::string dir = make_test_dir(std::string("atomic_") + c.step + std::to_string(c.signal) +
                                    (c.no_exchange ? "_r" : ""));
    std::string in = cross(dir), out = dir + "/net";
    ASSERT_EQ(import({in, "-o", out}).status, 0);

    stopped_run run =
        run_until({in, "-o", out, "--force", "--roads", "primary"}, c.step, c.signal, c.no_exchange);
    ASSERT_TRUE(run.stopped);
    EXPECT_EQ(run.status, 128 + c.signal);
    if (c.links_after == 0) {
      EXPECT_FALSE(fs::exists(out));
    } else {
      EXPECT_EQ(read_network(out, "net.qvl").links.size(), c.links_after);
    }
    EXPECT_EQ(leftovers(dir).empty(), !c.leftover);

    // The next run cleans up and says so; then nothing is left beside the output.
    auto next =
        run_program(QUORVEL_IMPORT_BIN, {in, "-o", out, "--force", "--roads", "primary", "--no-progress"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out.find("  earlier    ") != std::string::npos, c.leftover) << next.out;
    if (c.links_after == 0) {
      EXPECT_NE(next.out.find("put back the network .qvo-"), std::string::npos) << next.out;
    }
    EXPECT_EQ(read_network(out, "net.qvl").links.size(), 1u);
    EXPECT_TRUE(leftovers(dir).empty());
  }
}

// The summary comes last, after the network is in place: a run whose
// standard output cannot be written says so and fails, and the network
// stays.
TEST(ImportOutput, SummaryThatCannotBeWrittenFails) {
  std::string dir = make_test_dir();
  std::string in = cross(dir), out = dir + "/net";
  run_result r = run_program(
      installed_programs::sh,
      {"-c", "exec \"$0\" \"$@\" >/dev/full", QUORVEL_IMPORT_BIN, in, "-o", out, "--no-progress"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(last_line(r.err), "quorvel-import: cannot write standard output");
  EXPECT_EQ(read_network(out, "net.qvl").links.size(), 4u);
}

TEST(ImportOutput, InputsThatAreNoFiles) {
  std::string dir = make_test_dir();
  std::string fifo = dir + "/pipe.osm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto r = import({fifo, "-o", dir + "/a"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pipe.osm: not a regular file (a named pipe)"), std::string::npos) << r.err;
  r = import({cross(dir), "--places", fifo, "-o", dir + "/b"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pipe.osm: not a regular file"), std::string::npos) << r.err;
}

TEST(ImportOutput, UnreadableInputSaysPermissionDenied) {
  std::string dir = make_test_dir();
  std::string locked = fixture(dir, "locked.osm", read_file(cross(dir)));
  chmod(locked.c_str(), 0);
  if (access(locked.c_str(), R_OK) == 0) GTEST_SKIP() << "this user reads files without permission";
  auto r = import({locked, "-o", dir + "/c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("locked.osm: permission denied"), std::string::npos) << r.err;
}

// Places without population or kind (a point source with names only): every
// line of the place list is read back in step, as the planner reads it.
TEST(ImportOutput, PlacesWithNamesOnlyAreListedInStep) {
  std::string dir = make_test_dir();
  std::string places = fixture(
      dir, "towns.geojson",
      R"({"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","properties":{"name":"Westby"},"geometry":{"type":"Point","coordinates":[10.001,50.0]}},)"
      R"({"type":"Feature","properties":{"name":"Eastby"},"geometry":{"type":"Point","coordinates":[10.012,50.008]}}]})");
  auto r = import({cross(dir), "--places", places, "--all-places", "--no-osm-places", "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  network_files n = read_network(dir + "/net", "net.qvl");
  ASSERT_EQ(n.place_list.size(), 2u);
  std::vector<std::string> names = {n.place_list[0].name.substr(6), n.place_list[1].name.substr(6)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names[0], "Eastby              ");
  EXPECT_EQ(names[1], "Westby              ");
}

// The network's own help file: the build's pages, then "About this network"
// with the sources, the licence and the figures, read back from the screen
// of the planner run headless on the network, on the help's last page.
TEST(ImportOutput, NetworkHelpFileHasTheAttribution) {
  std::string dir = make_test_dir();
  auto r = import({cross(dir), "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The build's pages come first, byte for byte.
  const std::string standard = read_file(QUORVEL_HELP_FILE), own = read_file(dir + "/net/hlpidx.dat");
  auto u16 = [](const std::string& b) {
    return static_cast<unsigned char>(b[0]) | static_cast<unsigned char>(b[1]) << 8;
  };
  const int pages = u16(standard);
  ASSERT_EQ(u16(own), pages + 1);
  const size_t standard_text = 2 + 4 * static_cast<size_t>(pages);
  EXPECT_EQ(own.substr(2 + 4 * static_cast<size_t>(pages + 1), standard.size() - standard_text),
            standard.substr(standard_text));

  // Right button on the menu bar: the help; then Last.
  write_file(dir + "/net/session.txt",
             "press right\nwait 1\nrelease right\nwait 5\n"
             "move 28 8\nwait 3\nclick right\nwait 5\n"
             "move 196 8\nwait 3\nclick left\nwait 5\nsnap about.png\n"
             "move 252 8\nwait 3\nclick left\nwait 5\nmove 532 8\nwait 3\nclick left\nwait 5\n");
  run_result planner =
      run_program(QUORVEL_BIN, {"--headless", "--script", "session.txt", "net.qvl"}, dir + "/net");
  ASSERT_EQ(planner.status, 0) << planner.err;
  indexed_png about;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/net/about.png", &about, &error)) << error;
  char counter[20];
  std::snprintf(counter, sizeof counter, " Page %2d/%2d ", pages + 1, pages + 1);
  EXPECT_EQ(screen_text(about, 1, 50, 12), counter);
  std::string page;
  for (int row = 4; row < 4 + 21; ++row) page += screen_text(about, row, 3, 78) + "\n";
  EXPECT_EQ(page.find("ABOUT THIS NETWORK"), 0u) << page;
  EXPECT_NE(page.find("\xA9 OpenStreetMap contributors, ODbL 1.0"), std::string::npos) << page;
  EXPECT_NE(page.find("roads   cross.osm"), std::string::npos) << page;
  EXPECT_NE(page.find("5 nodes, 4 links"), std::string::npos) << page;
}
