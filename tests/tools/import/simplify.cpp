// The importer's line simplification against GDAL's SimplifyPreserveTopology:
// wherever it answers itself, the vertices must be GDAL's, one for one.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_geometry.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "build/simplify_line.h"

namespace {

using importer::line_point;

std::vector<line_point> gdal_simplified(const std::vector<line_point>& pts, double tolerance) {
  OGRLineString line;
  for (const line_point& p : pts) line.addPoint(p.x, p.y);
  std::unique_ptr<OGRGeometry> simple(line.SimplifyPreserveTopology(tolerance));
  std::vector<line_point> out;
  if (!simple || wkbFlatten(simple->getGeometryType()) != wkbLineString) return out;
  for (const OGRPoint& p : *simple->toLineString()) out.push_back({p.getX(), p.getY()});
  return out;
}

std::string text(const std::vector<line_point>& pts) {
  std::string s;
  char b[64];
  for (const line_point& p : pts) std::snprintf(b, sizeof b, "(%.17g %.17g) ", p.x, p.y), s += b;
  return s;
}

// Compares one line; returns whether the importer answered it itself.
bool expect_as_gdal(const std::vector<line_point>& pts, double tolerance, const std::string& what) {
  std::vector<line_point> ours;
  if (!importer::simplify_line(pts, tolerance, ours)) return false;
  std::vector<line_point> theirs = gdal_simplified(pts, tolerance);
  EXPECT_EQ(text(ours), text(theirs)) << what << ": " << text(pts);
  return true;
}

TEST(ImportSimplify, SmallCasesAreGdals) {
  struct shape {
    const char* what;
    std::vector<line_point> pts;
    bool answered;  // whether the importer decides it without GDAL
  };
  const std::vector<shape> shapes = {
      {"straight with shape points", {{0, 0}, {10, 0.5}, {20, -0.5}, {30, 0}}, true},
      {"a bend kept", {{0, 0}, {50, 0}, {50, 50}}, true},
      {"a wiggle within 5 m", {{0, 0}, {10, 4}, {20, -4}, {30, 4.9}, {40, 0}}, true},
      {"a wiggle beyond 5 m", {{0, 0}, {10, 6}, {20, -6}, {30, 0}}, true},
      {"zigzag street", {{0, 0}, {20, 3}, {40, 0}, {60, 30}, {80, 33}, {100, 30}}, true},
      // A hairpin: flattening the loop's section would cross its other leg.
      {"hairpin", {{0, 0}, {100, 0}, {100, 3}, {2, 3}, {2, 6}, {100, 6}}, true},
      // A road looping round to pass its own start 0.2 m away (in Gothenburg):
      // the flattened loop would certainly cross the road's last segments.
      {"a loop past its start",
       {{-1355.403, -1907.022},
        {-1360.219, -1910.851},
        {-1366.151, -1917.810},
        {-1370.780, -1919.167},
        {-1377.086, -1918.831},
        {-1384.046, -1914.452},
        {-1386.353, -1909.706},
        {-1386.131, -1905.875},
        {-1383.380, -1901.900},
        {-1380.665, -1900.153},
        {-1377.807, -1899.296},
        {-1374.288, -1900.322},
        {-1365.872, -1905.749},
        {-1360.480, -1907.633},
        {-1355.433, -1906.810},
        {-1351.698, -1904.361},
        {-1343.692, -1903.918},
        {-1330.204, -1904.079}},
       true},
      {"a point at the tolerance", {{0, 0}, {10, 5}, {20, 0}}, false},
      {"closed loop", {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}}, false},
      {"two points", {{0, 0}, {1, 1}}, false},
  };
  for (const shape& s : shapes) {
    EXPECT_EQ(expect_as_gdal(s.pts, 5.0, s.what), s.answered) << s.what;
  }
}

TEST(ImportSimplify, RandomRoadsAreGdals) {
  // Random walks with the turns of real roads: gentle curves, sharp bends,
  // loops back over themselves, repeated points; in metres far from the origin.
  std::mt19937 random(13);
  std::uniform_real_distribution<double> turn(-0.6, 0.6), sharp(-3.0, 3.0), step(1.0, 25.0), chance(0, 1);
  int answered = 0, lines = 0;
  for (int n = 0; n < 4000; ++n) {
    std::vector<line_point> pts{{650000.0 + n, 6400000.0 - n}};
    double heading = chance(random) * 6.28;
    const int size = 3 + static_cast<int>(chance(random) * 60);
    for (int k = 1; k < size; ++k) {
      heading += chance(random) < 0.1 ? sharp(random) : turn(random);
      const double d = chance(random) < 0.03 ? 0.0 : step(random);
      pts.push_back({pts.back().x + d * std::cos(heading), pts.back().y + d * std::sin(heading)});
    }
    ++lines;
    if (expect_as_gdal(pts, 5.0, "random line " + std::to_string(n))) ++answered;
    if (HasFailure()) break;
  }
  // The walks are harsher than roads (repeated points and crossings send a
  // line to GDAL), yet a good share must have been compared at all.
  EXPECT_GT(answered, lines / 3);
}

}  // namespace
