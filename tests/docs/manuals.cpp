// The programs' --help and the man pages made from it, read as a user reads
// them: the pages rendered by man in a UTF-8 and in the C locale, the
// examples one by one and unhyphenated, and every file name they give is one
// that the importer writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "installed.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct program {
  std::string name, path;
};

std::vector<program> programs() {
  std::vector<program> list = {{"quorvel", QUORVEL_BIN}, {"quorvel-help", QUORVEL_HELP_BIN}};
#ifdef QUORVEL_IMPORT_BIN
  list.push_back({"quorvel-import", QUORVEL_IMPORT_BIN});
#endif
#ifdef QUORVEL_QUERY_BIN
  list.push_back({"quorvel-query", QUORVEL_QUERY_BIN});
#endif
#ifdef QUORVEL_SERVE_BIN
  list.push_back({"quorvel-serve", QUORVEL_SERVE_BIN});
#endif
  return list;
}

std::string man_page(const std::string& name) {
  return std::string(QUORVEL_BUILD_DIR) + "/man/" + name + ".1";
}

// The page as man shows it, `width` columns wide, in a locale.
std::string render(const std::string& name, const std::string& locale, int width = 80) {
  run_result r =
      run_program(installed_programs::man, {"-l", man_page(name)}, ".",
                  {"LC_ALL=" + locale, "MANWIDTH=" + std::to_string(width), "MANPAGER=cat", "PAGER=cat"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The lines of a rendered section, from its heading to the next one.
std::vector<std::string> section(const std::string& rendered, const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : lines_of(rendered)) {
    if (!line.empty() && line[0] != ' ') {
      in = line == heading;
      continue;
    }
    if (in) out.push_back(line);
  }
  return out;
}

class ManPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(man_page("quorvel"))) GTEST_SKIP() << "no man pages (help2man missing at configure time)";
  }
};

// help2man's output is ASCII with groff's escapes: man shows the names in a
// UTF-8 locale and spells them in ASCII in the C locale.
TEST_F(ManPages, Utf8Names) {
#ifndef QUORVEL_QUERY_BIN
  GTEST_SKIP() << "no quorvel-query";
#else
  for (const program& p : programs()) {
    const std::string source = read_file(man_page(p.name));
    for (unsigned char c : source) ASSERT_LT(c, 0x80) << p.name << ": a byte beyond ASCII in the page source";
  }
  const std::string utf8 = render("quorvel-query", "C.UTF-8");
  EXPECT_NE(utf8.find("route Majorna G\xC3\xB6teborg\n"), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("\"Sant Juli\xC3\xA0 de L\xC3\xB2ria\""), std::string::npos) << utf8;
  EXPECT_EQ(utf8.find('?'), std::string::npos) << utf8;
  const std::string ascii = render("quorvel-query", "C");
  EXPECT_NE(ascii.find("route Majorna Goteborg\n"), std::string::npos) << ascii;
  EXPECT_NE(ascii.find("\"Sant Julia de Loria\""), std::string::npos) << ascii;
  for (unsigned char c : ascii) ASSERT_LT(c, 0x80) << ascii;
#endif
}

// Every line of the --help examples is a line of the page's EXAMPLES, in
// order, a continued command with its backslashes; a blank line between
// examples. No word is hyphenated at a line end, even on a narrow terminal.
TEST_F(ManPages, Examples) {
  for (const program& p : programs()) {
    SCOPED_TRACE(p.name);
    std::vector<std::string> help_examples;
    bool in = false, continued = false;
    size_t entries = 0;
    for (const std::string& line : lines_of(run_program(p.path, {"--help"}).out)) {
      if (line == "Examples:") {
        in = true;
        continue;
      }
      if (in && trimmed(line).empty()) break;
      if (!in) continue;
      if (!continued && !help_examples.empty()) help_examples.push_back("");
      entries += !continued;
      help_examples.push_back(trimmed(line));
      continued = line.back() == '\\';
    }
    const std::string rendered = render(p.name, "C.UTF-8");
    std::vector<std::string> page;
    for (const std::string& line : section(rendered, "EXAMPLES")) page.push_back(trimmed(line));
    while (!page.empty() && page.back().empty()) page.pop_back();
    EXPECT_EQ(page, help_examples);
    if (p.name == "quorvel-import") {
      EXPECT_EQ(entries, 2u);
    }
    if (p.name == "quorvel-query") {
      EXPECT_EQ(entries, 8u);
    }

    EXPECT_NE(read_file(man_page(p.name)).find("\n.nh\n"), std::string::npos);
    for (int width : {80, 50})
      for (const std::string& line : lines_of(render(p.name, "C.UTF-8", width)))
        EXPECT_TRUE(line.size() < 3 || line.compare(line.size() - 3, 3, "\xE2\x80\x90") != 0)
            << "hyphenated at " << width << " columns: " << line;
  }
}

// The words in capitals of every --help and man page are the files the
// importer writes, or the placeholders and names of things below; file names
// of the form NAME.ext and hlpidx.dat are the importer's files too.
TEST_F(ManPages, FileNames) {
#ifndef QUORVEL_IMPORT_BIN
  GTEST_SKIP() << "no quorvel-import";
#else
  const std::string dir = make_test_dir();
  write_file(dir + "/road.osm",
             "<?xml version='1.0' encoding='UTF-8'?>\n<osm version=\"0.6\">\n"
             "  <node id=\"1\" version=\"1\" lat=\"50.0\" lon=\"10.0\"/>\n"
             "  <node id=\"2\" version=\"1\" lat=\"50.0\" lon=\"10.02\"/>\n"
             "  <way id=\"3\" version=\"1\"><nd ref=\"1\"/><nd ref=\"2\"/>"
             "<tag k=\"highway\" v=\"primary\"/></way>\n"
             "  <node id=\"4\" version=\"1\" lat=\"50.001\" lon=\"10.01\">"
             "<tag k=\"place\" v=\"town\"/><tag k=\"name\" v=\"Town\"/></node>\n"
             "  <node id=\"5\" version=\"1\" lat=\"49.999\" lon=\"10.0\"/>\n"
             "  <node id=\"6\" version=\"1\" lat=\"49.999\" lon=\"10.02\"/>\n"
             "  <way id=\"7\" version=\"1\"><nd ref=\"5\"/><nd ref=\"6\"/>"
             "<tag k=\"natural\" v=\"coastline\"/></way>\n</osm>\n");
  run_result import =
      run_program(QUORVEL_IMPORT_BIN, {"road.osm", "-o", "net", "--name", "NAME", "--quiet"}, dir);
  ASSERT_EQ(import.status, 0) << import.err;
  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(dir + "/net")) written.insert(e.path().filename().string());
  ASSERT_TRUE(written.count("LINKS")) << "the import wrote no LINKS";

  // Placeholders, formats, libraries, signals, keys and the kind of file
  // that COLOURS and COLOURBW are.
  const std::set<std::string> not_files = {
      "ARGS",    "BY",     "BYTES",  "CC",      "COMMAND",   "CRS",     "CSV",  "DIR",   "EPSG",
      "F11",     "FILE",   "FROM",   "GDAL",    "INPUT",     "KIND",    "KMH",  "LAYER", "LIST",
      "METRES",  "NAME",   "ORIGIN", "OUTPUT",  "PARAMFILE", "PERCENT", "PROJ", "QVL",   "SIGINT",
      "SIGTERM", "SOURCE", "SPEED",  "COLOR",   "TEXT",      "TO",      "VIA",  "WKT",   "SPEED/COLOR",
      "GPX",     "JSON",   "HTTP",   "GIS",     "LON",       "LAT",     "WGS",  "UTF",   "URL",
      "CORS",    "GET",    "HEAD",   "ADDRESS", "PORT",      "GEOJSON", "KB",
  };
  const std::regex capitals("\\b[A-Z][A-Z0-9_/]+\\b");
  const std::regex named("\\b(NAME[A-Za-z]*(\\.[A-Za-z]+)+|hlpidx\\.dat)\\b");
  auto check = [&](const std::string& where, const std::string& text) {
    for (std::sregex_iterator m(text.begin(), text.end(), capitals), end; m != end; ++m) {
      const std::string word = m->str();
      if (not_files.count(word) || (word.rfind("NAME", 0) == 0 && text[m->position() + word.size()] == '.'))
        continue;
      EXPECT_TRUE(written.count(word)) << where << ": " << word << " is no file the importer writes";
    }
    for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m)
      EXPECT_TRUE(written.count(m->str())) << where << ": " << m->str() << " is no file the importer writes";
  };
  for (const program& p : programs()) {
    check(p.name + " --help", run_program(p.path, {"--help"}).out);
    // The page's text without its headings (the lines that are not indented).
    std::string body;
    for (const std::string& line : lines_of(render(p.name, "C")))
      if (!line.empty() && line[0] == ' ') body += line + "\n";
    check(p.name + ".1", body);
  }
#endif
}

}  // namespace
