// The links' lines simplified the way GDAL's SimplifyPreserveTopology does
// it for one open line, without a round trip through GDAL per line.
#pragma once

#include <vector>

namespace importer {

struct line_point {
  double x, y;
};

// Douglas-Peucker to `tolerance` that never flattens a section into a
// segment crossing the rest of the line. Fills `out` and returns true when
// the result is certain to be GDAL's; returns false (and `out` is not to be
// used) for a closed line, or where a flattened segment comes so close to
// another segment of the line that only GDAL's exact arithmetic can tell.
bool simplify_line(const std::vector<line_point>& pts, double tolerance, std::vector<line_point>& out);

}  // namespace importer
