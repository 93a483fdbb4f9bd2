// The FlatGeobuf writer of NAME.lines.fgb. The file is 8 magic bytes, the
// header as a size-prefixed flatbuffer, and each feature as one; the tables
// are built strings and vectors first, as a GIS library of the format does,
// so that readers find the layout they expect.
#include "write/lines_file.h"

#include <flatbuffers/flatbuffers.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "workers.h"
#include "write/flatgeobuf/feature_generated.h"

namespace importer {

namespace {

namespace fgb = quorvel::fgb;

// "fgb", format version 3, "fgb", patch level 1.
constexpr uint8_t magic[8] = {0x66, 0x67, 0x62, 0x03, 0x66, 0x67, 0x62, 0x01};

// The simplified lines, their coordinates one after another (x0, y0, x1,
// y1, ...), and their bounding box.
struct simplified_lines {
  std::vector<double> xy;
  std::vector<size_t> start;  // line i is xy[start[i], start[i + 1])
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
};

// The lines are simplified in blocks on the worker threads; those that
// simplify_line leaves go to `fallback` afterwards, on the calling thread,
// as it may have to load a library.
simplified_lines simplify_all(const network& net, line_simplifier fallback) {
  const size_t n = net.link_geometry.size();
  std::vector<std::vector<line_point>> lines(n);
  std::vector<char> undecided(n, 0);
  constexpr size_t block = 512;
  run_in_blocks(n, block, [&](size_t begin, size_t end) {
    std::vector<line_point> pts;
    for (size_t i = begin; i < end; ++i) {
      pts.clear();
      for (const point_m& p : net.link_geometry[i]) pts.push_back({p.x, p.y});
      if (pts.size() == 1) pts.push_back(pts.front());
      if (!simplify_line(pts, lines_file_tolerance_m, lines[i])) {
        undecided[i] = pts.size() > 2;
        lines[i] = pts;
      }
    }
  });
  simplified_lines s;
  s.start.reserve(n + 1);
  std::vector<line_point> simple;
  for (size_t i = 0; i < n; ++i) {
    if (undecided[i] && fallback(lines[i], lines_file_tolerance_m, simple)) lines[i].swap(simple);
    s.start.push_back(s.xy.size());
    for (const line_point& p : lines[i]) {
      s.xy.push_back(p.x), s.xy.push_back(p.y);
      s.min_x = std::min(s.min_x, p.x), s.max_x = std::max(s.max_x, p.x);
      s.min_y = std::min(s.min_y, p.y), s.max_y = std::max(s.max_y, p.y);
    }
  }
  s.start.push_back(s.xy.size());
  return s;
}

// The header: layer "links" of line strings, the columns (link, then the
// road's name, ref and kind), the CRS.
void build_header(flatbuffers::FlatBufferBuilder& b, const simplified_lines& s, const projection& proj) {
  std::vector<flatbuffers::Offset<fgb::Column>> columns = {
      fgb::CreateColumnDirect(b, "link", fgb::ColumnType::Int, nullptr, nullptr, 0)};
  for (const char* text : {"name", "ref", "kind"})
    columns.push_back(fgb::CreateColumnDirect(b, text, fgb::ColumnType::String, nullptr, nullptr, 0));
  // A numeric authority code is the code; any other is code_string.
  const bool numeric =
      !proj.crs_code.empty() && proj.crs_code.size() < 10 &&
      std::all_of(proj.crs_code.begin(), proj.crs_code.end(), [](char c) { return c >= '0' && c <= '9'; });
  auto crs = fgb::CreateCrsDirect(b, proj.crs_org.empty() ? nullptr : proj.crs_org.c_str(),
                                  numeric ? std::stoi(proj.crs_code) : 0, proj.crs_name.c_str(), nullptr,
                                  proj.crs_wkt.c_str(),
                                  numeric || proj.crs_code.empty() ? nullptr : proj.crs_code.c_str());
  const std::vector<double> envelope = {s.min_x, s.min_y, s.max_x, s.max_y};
  const uint64_t count = s.start.size() - 1;
  auto header =
      fgb::CreateHeaderDirect(b, "links", s.xy.empty() ? nullptr : &envelope, fgb::GeometryType::LineString,
                              false, false, false, false, &columns, count, 0, crs);
  b.FinishSizePrefixed(header);
}

// One feature: the line's coordinates, its link number in column 0 and its
// road's texts in columns 1 to 3, each value after its column's number
// (little-endian; a text as its length and its bytes).
void build_feature(flatbuffers::FlatBufferBuilder& b, const simplified_lines& s, const network& net, size_t i,
                   std::string& properties) {
  b.Clear();
  auto xy = b.CreateVector(s.xy.data() + s.start[i], s.start[i + 1] - s.start[i]);
  auto geometry = fgb::CreateGeometry(b, 0, xy);
  auto put = [&properties](uint32_t value, int bytes) {
    for (int k = 0; k < bytes; k++) properties += static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  properties.clear();
  put(0, 2);
  put(static_cast<uint32_t>(i + 1), 4);
  static const network::road none;
  const network::road& road = i < net.link_roads.size() ? net.link_roads[i] : none;
  uint32_t column = 1;
  for (const std::string* text : {&road.name, &road.ref, &road.kind}) {
    put(column++, 2);
    put(static_cast<uint32_t>(text->size()), 4);
    properties += *text;
  }
  auto values = b.CreateVector(reinterpret_cast<const uint8_t*>(properties.data()), properties.size());
  b.FinishSizePrefixed(fgb::CreateFeature(b, geometry, values));
}

}  // namespace

void write_lines_file(const std::string& path, const network& net, const projection& proj,
                      line_simplifier fallback) {
  const simplified_lines s = simplify_all(net, fallback);
  output_file f(path);
  f.put(magic, sizeof magic);
  flatbuffers::FlatBufferBuilder b(64 * 1024);
  build_header(b, s, proj);
  f.put(b.GetBufferPointer(), b.GetSize());
  // Each feature is a flatbuffer of its own: blocks of them are built on
  // the worker threads and written in order.
  const size_t n = s.start.size() - 1;
  constexpr size_t block = 512;
  std::vector<std::string> blocks((n + block - 1) / block);
  run_in_blocks(n, block, [&](size_t begin, size_t end) {
    flatbuffers::FlatBufferBuilder fb(4 * 1024);
    std::string& bytes = blocks[begin / block];
    std::string properties;
    for (size_t i = begin; i < end; ++i) {
      build_feature(fb, s, net, i, properties);
      bytes.append(reinterpret_cast<const char*>(fb.GetBufferPointer()), fb.GetSize());
    }
  });
  for (const std::string& bytes : blocks) f.put(bytes.data(), bytes.size());
  f.close();
}

}  // namespace importer
