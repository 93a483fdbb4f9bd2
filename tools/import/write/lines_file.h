// NAME.lines.fgb: the links' source geometry as a FlatGeobuf (format
// version 3) in the network's projection, for quorvel-query and GIS.
#pragma once
#include <string>
#include <vector>

#include "build/simplify_line.h"
#include "import.h"

namespace importer {

// The links' lines are simplified to this many metres.
constexpr double lines_file_tolerance_m = 5.0;

// Simplifies a line of three or more points that simplify_line cannot
// decide: true, with `out` filled, when `out` is written instead of the line.
using line_simplifier = bool (*)(const std::vector<line_point>& pts, double tolerance,
                                 std::vector<line_point>& out);

// One line a link, in LINKS order, from its first node to its second
// (a one-point line as two equal points), with the link's number (1-based)
// in the Int column "link" and its road in the String columns "name",
// "ref" and "kind" (empty texts where net.link_roads gives none). No spatial index, which would reorder the
// features. `fallback` is called only for the lines simplify_line leaves.
void write_lines_file(const std::string& path, const network& net, const projection& proj,
                      line_simplifier fallback);

}  // namespace importer
