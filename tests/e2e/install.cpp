// The install: cmake --install into a fresh prefix puts the four programs,
// the importer's modules, the help file, the tiny network, the man pages,
// the desktop entry (valid) and its icon in every hicolor size, the README's
// pictures in place; the installed planner answers
// --version and opens the installed tiny network headless, and the installed
// importer imports with its modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installed.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

TEST(Install, InstalledProgramsRunOnTheInstalledTinyNetwork) {
  const std::string prefix = make_test_dir() + "/prefix";
  run_result install = run_program(QUORVEL_CMAKE, {"--install", QUORVEL_BUILD_DIR, "--prefix", prefix});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  std::vector<std::string> programs = {"quorvel", "quorvel-help"};
#if defined(QUORVEL_IMPORT_BIN)
  programs.push_back("quorvel-import");
#endif
#if defined(QUORVEL_QUERY_BIN)
  programs.push_back("quorvel-query");
#endif
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/bin/" + program));
    EXPECT_GT(fs::file_size(prefix + "/share/man/man1/" + program + ".1"), 100u);
    run_result version = run_program(prefix + "/bin/" + program, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, program + " " + QUORVEL_VERSION + "\n");
  }
  for (const char* file :
       {"/share/quorvel/hlpidx.dat", "/share/quorvel/tiny/TINY.QVL", "/share/quorvel/tiny/quit.txt",
        "/share/doc/quorvel/LICENSE", "/share/pixmaps/quorvel.png"})
    EXPECT_TRUE(fs::is_regular_file(prefix + file)) << file;

  // The desktop entry starts the installed planner in the installed tiny network.
  const std::string entry = read_file(prefix + "/share/applications/quorvel.desktop");
  EXPECT_NE(entry.find("\nExec=" + prefix + "/bin/quorvel\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nPath=" + prefix + "/share/quorvel/tiny\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=quorvel\n"), std::string::npos) << entry;
  const std::string icon = read_file(prefix + "/share/pixmaps/quorvel.png");
  EXPECT_EQ(icon.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The entry is valid, and the icon comes in every size desktops look up,
  // each PNG as wide and high as its directory says, none of them blank.
  run_result valid = run_program(installed_programs::desktop_file_validate,
                                 {prefix + "/share/applications/quorvel.desktop"});
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out + valid.err, "");
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string side = std::to_string(size);
    const std::string png =
        read_file(prefix + "/share/icons/hicolor/" + side + "x" + side + "/apps/quorvel.png");
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    auto be32 = [&](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
             static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), static_cast<uint32_t>(size));
    EXPECT_EQ(be32(20), static_cast<uint32_t>(size));
    EXPECT_EQ(png[25], 6);  // RGBA
  }
  // The pictures and pages the installed README links are installed beside it.
  const std::string readme = read_file(prefix + "/share/doc/quorvel/README.md");
  int links = 0;
  for (size_t at = readme.find("](docs/"); at != std::string::npos; at = readme.find("](docs/", at + 1)) {
    const std::string target = readme.substr(at + 2, readme.find(')', at) - at - 2);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/doc/quorvel/" + target)) << target;
    ++links;
  }
  EXPECT_GE(links, 5);

#if defined(QUORVEL_IMPORT_BIN)
  // The installed importer finds its modules in the library directory:
  // PROJ's for every import, GDAL's for a GeoJSON source.
  for (const char* module : {"quorvel-import-proj.so", "quorvel-import-gdal.so"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/lib/quorvel/" + module)) << module;
  const std::string dir = make_test_dir();
  write_file(dir + "/road.osm",
             "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n"
             "  <node id=\"1\" version=\"1\" lat=\"50.0\" lon=\"10.0\"/>\n"
             "  <node id=\"2\" version=\"1\" lat=\"50.0\" lon=\"10.02\"/>\n"
             "  <way id=\"3\" version=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/>"
             "<tag k=\"highway\" v=\"primary\"/></way>\n</osm>\n");
  write_file(dir + "/road.geojson",
             "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", "
             "\"properties\": {\"highway\": \"primary\"}, \"geometry\": {\"type\": \"LineString\", "
             "\"coordinates\": [[10.0, 50.0], [10.02, 50.0]]}}]}\n");
  for (const char* source : {"road.osm", "road.geojson"}) {
    SCOPED_TRACE(source);
    run_result import =
        run_program(prefix + "/bin/quorvel-import", {dir + "/" + source, "-o", dir + "/net-" + source});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_TRUE(fs::is_regular_file(dir + "/net-" + source + "/LINKS"));
  }
#endif

  // The --help examples, as written, in the installed tiny network.
  run_result run = run_program(prefix + "/bin/quorvel", {"--headless", "--script", "quit.txt"},
                               prefix + "/share/quorvel/tiny");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(run.out.empty());  // the exit notice
}

}  // namespace
