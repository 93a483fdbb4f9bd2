// A parameter file named with a directory: the files it names, and the help
// file, are looked for beside it first, then in the current directory; a
// file in neither place is named in the message with both paths. The
// planner and quorvel-query alike.
#include <filesystem>

#include "session.h"

namespace {

namespace fs = std::filesystem;

// The network in DIR/net; the programs run in DIR/elsewhere.
struct layout {
  std::string dir, net, elsewhere;
  explicit layout(const std::string& name) {
    dir = make_test_dir(name);
    net = dir + "/net";
    elsewhere = dir + "/elsewhere";
    fs::create_directories(net);
    fs::create_directories(elsewhere);
    write_network(net, session_network());
  }
};

std::string help_and_quit() {
  return std::string(mouse_start()) + click_cell(clear_cell, "right") + "wait 5\nsnap help.png\n" +
         click_cell(4) + mouse_quit();
}

TEST(Paths, PlannerFindsTheFilesBesideItsParameterFile) {
  for (bool absolute : {false, true}) {
    SCOPED_TRACE(absolute);
    layout l(absolute ? "absolute" : "relative");
    write_file(l.elsewhere + "/session.txt", help_and_quit());
    const std::string qvl = absolute ? l.net + "/net.qvl" : "../net/net.qvl";
    run_result r = run_program(QUORVEL_BIN, {"--headless", "--script", "session.txt", qvl}, l.elsewhere);
    ASSERT_EQ(r.status, 0) << r.err;
    indexed_png help;
    ASSERT_TRUE(read_indexed_png(l.elsewhere + "/help.png", &help));
    EXPECT_EQ(screen_text(help, 4, 2, 22), " QUORVEL ROUTE PLANNER");
  }
}

// A file that is not beside the parameter file is taken from the current
// directory, as before; one in neither place is named with both paths.
TEST(Paths, CurrentDirectorySecondAndTheMessage) {
  layout l("fallback");
  const network_description net = session_network();
  fs::rename(l.net + "/" + net.links_name(), l.elsewhere + "/" + net.links_name());
  fs::rename(l.net + "/hlpidx.dat", l.elsewhere + "/hlpidx.dat");
  write_file(l.elsewhere + "/session.txt", help_and_quit());
  run_result r =
      run_program(QUORVEL_BIN, {"--headless", "--script", "session.txt", "../net/net.qvl"}, l.elsewhere);
  ASSERT_EQ(r.status, 0) << r.err;

  struct missing {
    std::string file, message;
  };
  for (const missing& m :
       {missing{net.nodes_name(),
                "Failed to open file NODES: ../net/" + net.nodes_name() + " or " + net.nodes_name()},
        missing{"hlpidx.dat", "Unable to open file hlpidx.dat: ../net/hlpidx.dat or hlpidx.dat"}}) {
    SCOPED_TRACE(m.file);
    layout gone("missing-" + m.file);
    fs::remove(gone.net + "/" + m.file);
    write_file(gone.elsewhere + "/session.txt", help_and_quit());
    run_result f =
        run_program(QUORVEL_BIN, {"--headless", "--script", "session.txt", "../net/net.qvl"}, gone.elsewhere);
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find(m.message + "\n"), std::string::npos) << f.err;
  }
}

#ifdef QUORVEL_QUERY_BIN
TEST(Paths, QueryAsThePlanner) {
  layout l("query");
  run_result r = run_program(QUORVEL_QUERY_BIN, {"../net/net.qvl", "route", "1", "5"}, l.elsewhere);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Far East"), std::string::npos) << r.out;

  const network_description net = session_network();
  fs::rename(l.net + "/" + net.places_name(), l.elsewhere + "/" + net.places_name());
  r = run_program(QUORVEL_QUERY_BIN, {"../net/net.qvl", "route", "1", "5"}, l.elsewhere);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Far East"), std::string::npos) << r.out;

  fs::remove(l.elsewhere + "/" + net.places_name());
  r = run_program(QUORVEL_QUERY_BIN, {"../net/net.qvl", "route", "1", "5"}, l.elsewhere);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("Failed to open file PLACES: ../net/" + net.places_name() + " or " + net.places_name()),
      std::string::npos)
      << r.err;
}
#endif

}  // namespace
