// The default palette: the contrast it was chosen for, measured in CIELAB on
// the 16 colours the platform shows; the files the importer and the build
// write from it; a user's own COLOURS file (--colours).
#include "write/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import_support.h"
#include "platform/display.h"
#include "platform/graphics.h"

using namespace import_test;
namespace fs = std::filesystem;

namespace {

struct lab {
  double l, a, b;
};

// CIELAB (D65 white) of an sRGB colour.
lab to_lab(const uint8_t* rgb) {
  auto linear = [](uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  double r = linear(rgb[0]), g = linear(rgb[1]), b = linear(rgb[2]);
  double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  auto f = [](double t) {
    const double d = 6.0 / 29;
    return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The colours of the 16-colour modes, as the platform shows them.
std::array<lab, 16> screen_colours() {
  display_options options;
  options.headless = true;
  display_configure(options);
  gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
  gfx_set_video_mode(GFX_MODE_VGA_16);
  EXPECT_EQ(gfx_palette_size(), 16);
  std::array<lab, 16> out;
  for (int i = 0; i < 16; ++i) out[i] = to_lab(gfx_palette() + 3 * i);
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  return out;
}

// ΔE*ab: the distance of two colours in CIELAB.
double delta_e(const lab& p, const lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

int entry_by_name(const char* what) {
  for (int n = 1; n <= palette::kind_count; ++n)
    if (std::string(palette::default_entry(n).what) == what) return n;
  ADD_FAILURE() << "no road kind " << what;
  return 1;
}

}  // namespace

// Route, blocked links, Block's pick and place names stand at least 40 ΔE
// from every road kind's colour, from the background and from each other;
// the more
// important a road, the brighter its colour; the border is dimmer than any
// road.
TEST(Palette, ContrastInCielab) {
  const std::array<lab, 16> screen = screen_colours();
  const palette::colours c = palette::default_colours(false);
  auto colour_of = [&](int entry) { return screen.at(static_cast<size_t>(c[entry])); };

  struct mark {
    const char* what;
    int entry;
  };
  const mark marks[] = {{"route", colour_route},
                        {"blocked link", colour_blocked},
                        {"Block's pick", colour_block_pick},
                        {"place names", colour_place_list}};
  for (const mark& m : marks) {
    double nearest = 1e9;
    for (int kind = 1; kind <= palette::kind_count; ++kind) {
      double d = delta_e(colour_of(m.entry), colour_of(kind));
      nearest = std::min(nearest, d);
      EXPECT_GE(d, 40) << m.what << " against " << palette::default_entry(kind).what;
    }
    double background = delta_e(colour_of(m.entry), colour_of(colour_background));
    EXPECT_GE(background, 40) << m.what << " against the background";
    for (const mark& other : marks)
      if (&other != &m) {
        EXPECT_GE(delta_e(colour_of(m.entry), colour_of(other.entry)), 40) << m.what << ", " << other.what;
      }
    std::printf("%-13s nearest road %5.1f, background %5.1f (delta E, CIELAB)\n", m.what, nearest,
                background);
  }

  // Lightness by importance: each main road (with its links) brighter than
  // the next, the least of them brighter than every minor kind, and the
  // minor kinds in their order. The ferry is no road class and stands aside.
  const std::vector<std::vector<const char*>> tiers = {{"motorway", "motorway_link"},
                                                       {"trunk", "trunk_link"},
                                                       {"primary", "primary_link"},
                                                       {"secondary", "secondary_link"},
                                                       {"tertiary", "tertiary_link"},
                                                       {"unclassified"},
                                                       {"residential"},
                                                       {"living_street"},
                                                       {"service"},
                                                       {"track"}};
  const size_t main_tiers = 5;
  for (size_t t = 0; t + 1 < tiers.size(); ++t)
    for (const char* brighter : tiers[t])
      for (size_t u = t + 1; u < tiers.size(); ++u)
        for (const char* dimmer : tiers[u]) {
          double lb = colour_of(entry_by_name(brighter)).l, ld = colour_of(entry_by_name(dimmer)).l;
          if (t < main_tiers)
            EXPECT_GT(lb, ld) << brighter << " against " << dimmer;
          else
            EXPECT_GE(lb, ld) << brighter << " against " << dimmer;
        }
  for (const auto& tier : tiers)
    for (const char* kind : tier)
      EXPECT_EQ(c[entry_by_name(kind)], c[entry_by_name(tier[0])]) << kind << " as " << tier[0];

  double dimmest_road = 100;
  for (int kind = 1; kind <= palette::kind_count; ++kind)
    dimmest_road = std::min(dimmest_road, colour_of(kind).l);
  EXPECT_LT(colour_of(colour_border).l, dimmest_road) << "border against the dimmest road";
  std::printf("border        lightness %5.1f, dimmest road %5.1f\n", colour_of(colour_border).l,
              dimmest_road);

  // Seven isochrone bands of seven colours, none of them the background.
  std::vector<int> bands(c.begin() + colour_isochrone_first, c.begin() + colour_isochrone_last + 1);
  std::sort(bands.begin(), bands.end());
  EXPECT_EQ(std::unique(bands.begin(), bands.end()), bands.end());
  EXPECT_EQ(std::count(bands.begin(), bands.end(), c[colour_background]), 0);
}

// Two colours: white roads on black, the route colour 0 so that its preview
// is drawn dotted over them, closed roads black, Block's pick white (drawn
// dashed on black).
TEST(Palette, TwoColours) {
  const palette::colours c = palette::default_colours(true);
  for (int n = 1; n <= palette::entry_count; ++n) EXPECT_TRUE(c[n] == 0 || c[n] == 1) << n;
  for (int kind = 1; kind <= palette::kind_count; ++kind) EXPECT_EQ(c[kind], 1) << kind;
  EXPECT_EQ(c[colour_background], 0);
  EXPECT_EQ(c[colour_route], 0);
  EXPECT_EQ(c[colour_blocked], 0);
  EXPECT_EQ(c[colour_block_pick], 1);
  EXPECT_EQ(c[colour_place_list], 1);
}

namespace {

std::string line_osm(const std::string& dir) {
  return fixture(dir, "line.osm",
                 osm_xml({{1, 50.00, 9.99}, {2, 50.00, 10.00}, {3, 50.00, 10.01}},
                         {{10, {1, 2}, {{"highway", "primary"}}}, {11, {2, 3}, {{"highway", "tertiary"}}}}));
}

std::vector<int> colours_of(const network_files& n) {
  return std::vector<int>(n.colour.begin() + 1, n.colour.end());
}

std::vector<int> expected(bool two_colours) {
  palette::colours c = palette::default_colours(two_colours);
  return std::vector<int>(c.begin() + 1, c.end());
}

}  // namespace

// The importer and the tiny network write the same palette; the sidecar
// names each kind with the palette's description of its entry.
TEST(Palette, WrittenByTheImporterAndForTheTinyNetwork) {
  std::string dir = make_test_dir();
  ASSERT_EQ(import({line_osm(dir), "-o", dir + "/net"}).status, 0);
  EXPECT_EQ(colours_of(read_network(dir + "/net", "net.qvl")), expected(false));
  EXPECT_EQ(colours_of(read_network(dir + "/net", "netBW.QVL")), expected(true));
  auto geo = nlohmann::json::parse(read_file(dir + "/net/net.geo.json"));
  for (const auto& k : geo["kinds"]) {
    int n = k["kind"];
    EXPECT_EQ(k["name"], palette::default_entry(n).what);
    EXPECT_EQ(k["colour"], palette::default_colours(false)[n]);
  }

  std::string tiny = (fs::path(QUORVEL_HELP_FILE).parent_path() / "tiny").string();
  EXPECT_EQ(colours_of(read_network(tiny, "TINY.QVL")), expected(false));
  EXPECT_EQ(colours_of(read_network(tiny, "TINYBW.QVL")), expected(true));
}

// --colours FILE: the colours of COLOURS come from the file, the speeds stay
// the importer's; COLOURBW keeps the default.
TEST(Palette, ColoursFileOfTheUser) {
  std::string dir = make_test_dir();
  palette::colours mine = palette::default_colours(false);
  mine[5] = 12, mine[18] = 14, mine[33] = 1;
  std::array<int, palette::kind_count + 1> speeds{};
  speeds.fill(99);
  // As the importer writes it, with CR LF line ends and a blank line after.
  std::string text = palette::colour_file_text(mine, speeds);
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::string file = fixture(dir, "my.colours", crlf + "\r\n");
  auto r = import({line_osm(dir), "--colours", file, "-o", dir + "/net"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto n = read_network(dir + "/net", "net.qvl");
  EXPECT_EQ(colours_of(n), std::vector<int>(mine.begin() + 1, mine.end()));
  EXPECT_EQ(n.speed[5], 70) << "the importer's speed, not the file's";
  EXPECT_EQ(colours_of(read_network(dir + "/net", "netBW.QVL")), expected(true));
  auto geo = nlohmann::json::parse(read_file(dir + "/net/net.geo.json"));
  EXPECT_EQ(geo["kinds"][4]["colour"], 12);

  // Hand-written: numbers in any columns, descriptions of any length or none.
  std::string loose;
  for (int e = 1; e <= 40; ++e)
    loose += " 0 " + std::to_string(e % 16) + (e % 2 ? " a long description of this entry" : "") + "\n";
  file = fixture(dir, "loose.colours", loose);
  r = import({line_osm(dir), "--colours", file, "-o", dir + "/loose"});
  ASSERT_EQ(r.status, 0) << r.err;
  n = read_network(dir + "/loose", "loose.qvl");
  for (int e = 1; e <= 40; ++e) EXPECT_EQ(n.colour[e], e % 16) << e;
}

// A file that does not fit stops the import before anything is written, with
// a message that names the file and what is wrong.
TEST(Palette, BadColoursFiles) {
  std::string dir = make_test_dir();
  std::string good = palette::colour_file_text(palette::default_colours(false), {});
  auto with_line = [&](int n, const std::string& line) {
    std::string s;
    size_t at = 0;
    for (int i = 1; i <= 40; ++i) {
      size_t end = good.find('\n', at);
      s += (i == n ? line : good.substr(at, end - at)) + "\n";
      at = end + 1;
    }
    return s;
  };
  struct bad {
    const char* name;
    std::string text;  // empty: no such file
    std::string message;
  };
  const std::vector<bad> cases = {
      {"missing", "", "missing.colours: cannot be read: No such file or directory"},
      {"colour too large", with_line(18, "    0   16route"), "colour 16 is not 0 to 15"},
      {"no colour", with_line(3, "   90"), "line 3: no colour number"},
      {"word for a number", with_line(1, "  fast  15motorway"), "line 1: no speed"},
      {"negative colour", with_line(2, "   60   -1motorway_link"), "line 2: no colour number"},
      {"empty line", with_line(7, ""), "line 7: empty line"},
      {"39 entries", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "39 entries, 40 are needed"},
      {"41 entries", good + "    0    0one more\n", "line 41: more than 40 entries"},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir + "/" + (c.text.empty() ? std::string("missing") : c.name) + ".colours";
    if (!c.text.empty()) write_file(file, c.text);
    std::string out = dir + "/out";
    auto r = import({line_osm(dir), "--colours", file, "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(file + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  auto r = import({line_osm(dir), "--colours", dir, "-o", dir + "/out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir + ": is not a regular file"), std::string::npos) << r.err;
}
