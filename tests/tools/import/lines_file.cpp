// NAME.lines.fgb, the links' lines: the importer's own FlatGeobuf writer
// against GDAL's FlatGeobuf driver, byte for byte, for the importer's
// transverse Mercator and for national CRSs; the CRS's description against
// GDAL's; write failures; and an OpenStreetMap import that never loads GDAL.
#include "write/lines_file.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "gdal.h"
#include "import_support.h"
#include "read/centred_projection.h"
#include "read/crs_description.h"

using namespace import_test;
namespace fs = std::filesystem;
using importer::line_point;
using importer::point_m;

namespace {

// How the importer wrote the lines file with GDAL before it had a writer of
// its own: the reference the importer's bytes are held to.
void write_with_gdal(const std::string& file, const importer::network& net,
                     const importer::projection& proj) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("FlatGeobuf");
  ASSERT_NE(driver, nullptr);
  std::unique_ptr<GDALDataset> ds(driver->Create(file.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_NE(ds, nullptr);
  OGRSpatialReference srs;
  ASSERT_EQ(srs.SetFromUserInput(proj.definition.c_str()), OGRERR_NONE);
  const char* layer_options[] = {"SPATIAL_INDEX=NO", nullptr};
  OGRLayer* layer = ds->CreateLayer("links", &srs, wkbLineString, const_cast<char**>(layer_options));
  ASSERT_NE(layer, nullptr);
  OGRFieldDefn link_field("link", OFTInteger);
  ASSERT_EQ(layer->CreateField(&link_field), OGRERR_NONE);
  for (const char* text : {"name", "ref", "kind"}) {
    OGRFieldDefn field(text, OFTString);
    ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
  }
  OGRFeature feature(layer->GetLayerDefn());
  std::vector<line_point> pts, simple_pts;
  for (size_t i = 0; i < net.link_geometry.size(); ++i) {
    pts.clear();
    for (const point_m& p : net.link_geometry[i]) pts.push_back({p.x, p.y});
    if (pts.size() == 1) pts.push_back(pts.front());
    OGRLineString line;
    if (importer::simplify_line(pts, 5.0, simple_pts)) {
      for (const line_point& p : simple_pts) line.addPoint(p.x, p.y);
    } else {
      for (const line_point& p : pts) line.addPoint(p.x, p.y);
      std::unique_ptr<OGRGeometry> simple(line.getNumPoints() > 2 ? line.SimplifyPreserveTopology(5.0)
                                                                  : nullptr);
      if (simple && wkbFlatten(simple->getGeometryType()) == wkbLineString &&
          simple->toLineString()->getNumPoints() >= 2)
        line = *simple->toLineString();
    }
    feature.SetField(0, static_cast<int>(i + 1));
    const importer::network::road road =
        i < net.link_roads.size() ? net.link_roads[i] : importer::network::road{};
    feature.SetField(1, road.name.c_str());
    feature.SetField(2, road.ref.c_str());
    feature.SetField(3, road.kind.c_str());
    feature.SetGeometry(&line);
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    feature.SetFID(OGRNullFID);
  }
  GDALClose(GDALDataset::ToHandle(ds.release()));
}

// The fallback the importer reaches through its GDAL module, counted.
int fallback_calls = 0;
bool counted_fallback(const std::vector<line_point>& pts, double tolerance, std::vector<line_point>& out) {
  ++fallback_calls;
  return importer::simplify_preserve_topology(pts, tolerance, out);
}

// The projection the importer chooses for roads around Gothenburg, or
// `crs`, described as the PROJ module describes it.
importer::projection projection_for(const std::string& crs) {
  struct context {
    PJ_CONTEXT* ctx = proj_context_create();
    ~context() { proj_context_destroy(ctx); }
  } c;
  importer::projection p;
  p.definition = crs.empty() ? importer::centred_crs(57.7, 11.98) : crs;
  importer::describe_crs(c.ctx, p);
  return p;
}

// Links of every shape the writer meets, in metres about (x0, y0).
importer::network sample_network(double x0, double y0) {
  const std::vector<std::vector<point_m>> shapes = {
      {{0, 0}, {10, 0.5}, {20, -0.5}, {30, 0}},                // straight with shape points
      {{0, 0}, {50, 0}, {50, 50}},                             // a bend kept
      {{5, 5}},                                                // one point: two equal points
      {{-40, 3}, {60, 7}},                                     // two points, as they are
      {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}},            // closed: GDAL decides
      {{0, 0}, {20, 1}, {40, 0}, {40, 40}, {0, 40}, {0, 0}},   // closed, a point within 5 m
      {{0, 0}, {10, 5}, {20, 0}},                              // a point at the tolerance: GDAL decides
      {{0, 0}, {100, 0}, {100, 3}, {2, 3}, {2, 6}, {100, 6}},  // hairpin
      {{-300.25, 120.5}, {-280, 118}, {-250.125, 140}, {-200, 90}, {-150, 95.5}},
  };
  importer::network net;
  for (const std::vector<point_m>& s : shapes) {
    std::vector<point_m> line;
    for (const point_m& p : s) line.push_back({x0 + p.x, y0 + p.y});
    net.link_geometry.push_back(std::move(line));
  }
  // Roads with and without names, beyond ASCII, the last link without any.
  net.link_roads = {{"Nils Ericsonsgatan", "E45", "primary"},
                    {"", "E6.20", "trunk"},
                    {"Götaälvbron", "", "secondary"},
                    {"", "", "service"}};
  return net;
}

TEST(ImportLinesFile, BytesAreGdalsForEveryShapeAndCrs) {
  const struct {
    const char* crs;
    double x0, y0;  // where the links lie
  } cases[] = {
      {"", -1234.5, 987.25},  // the importer's transverse Mercator
      {"EPSG:3006", 319000.5, 6400100.25},
      {"EPSG:27700", 530000, 180000},
      {"EPSG:28992", 121000, 487000},
  };
  const std::string dir = make_test_dir();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crs[0] ? c.crs : "transverse Mercator");
    const importer::projection proj = projection_for(c.crs);
    const importer::network net = sample_network(c.x0, c.y0);
    const std::string ours = dir + "/ours.lines.fgb", theirs = dir + "/gdal.lines.fgb";
    fallback_calls = 0;
    importer::write_lines_file(ours, net, proj, counted_fallback);
    EXPECT_EQ(fallback_calls, 3) << "the closed lines and the point at the tolerance";
    write_with_gdal(theirs, net, proj);
    const std::string a = read_file(ours), b = read_file(theirs);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the files differ first at byte "
                        << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  }
}

// A network without links (which the importer refuses before writing)
// still makes a whole file, one that GDAL reads as a layer without
// features. (GDAL's own writer leaves an empty file.)
TEST(ImportLinesFile, NoLinksIsAnEmptyLayer) {
  const std::string file = make_test_dir() + "/net.lines.fgb";
  importer::write_lines_file(file, importer::network{}, projection_for("EPSG:3006"), counted_fallback);
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_NE(ds, nullptr);
  OGRLayer* layer = ds->GetLayerByName("links");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetFeatureCount(), 0);
  EXPECT_EQ(layer->GetLayerDefn()->GetFieldIndex("link"), 0);
  std::unique_ptr<OGRFeature> none(layer->GetNextFeature());
  EXPECT_EQ(none, nullptr);
}

TEST(ImportLinesFile, ReadBackByGdal) {
  const std::string file = make_test_dir() + "/net.lines.fgb";
  const importer::network net = sample_network(319000, 6400000);
  importer::write_lines_file(file, net, projection_for("EPSG:3006"), importer::simplify_preserve_topology);
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_NE(ds, nullptr);
  OGRLayer* layer = ds->GetLayerByName("links");
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->GetSpatialRef(), nullptr);
  EXPECT_STREQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), "3006");
  EXPECT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(net.link_geometry.size()));
  int number = 0;
  for (auto& f : *layer) {
    ++number;
    EXPECT_EQ(f->GetFieldAsInteger("link"), number);
    const importer::network::road road = number <= static_cast<int>(net.link_roads.size())
                                             ? net.link_roads[number - 1]
                                             : importer::network::road{};
    EXPECT_EQ(f->GetFieldAsString("name"), road.name);
    EXPECT_EQ(f->GetFieldAsString("ref"), road.ref);
    EXPECT_EQ(f->GetFieldAsString("kind"), road.kind);
    const OGRLineString* line = f->GetGeometryRef()->toLineString();
    ASSERT_GE(line->getNumPoints(), 2);
    // Every line runs from its link's first point to its last.
    const std::vector<point_m>& g = net.link_geometry[number - 1];
    EXPECT_EQ(line->getX(0), g.front().x);
    EXPECT_EQ(line->getY(0), g.front().y);
    EXPECT_EQ(line->getX(line->getNumPoints() - 1), g.back().x);
    EXPECT_EQ(line->getY(line->getNumPoints() - 1), g.back().y);
  }
  EXPECT_EQ(number, static_cast<int>(net.link_geometry.size()));
}

// The CRS as the lines file records it: what GDAL makes of the same
// definition (name, authority, WKT2 2019 on one line).
TEST(ImportLinesFile, CrsDescriptionIsGdals) {
  for (const char* crs : {"", "EPSG:3006", "EPSG:27700", "EPSG:28992"}) {
    SCOPED_TRACE(crs);
    const importer::projection proj = projection_for(crs);
    OGRSpatialReference srs;
    ASSERT_EQ(srs.SetFromUserInput(proj.definition.c_str()), OGRERR_NONE);
    EXPECT_EQ(proj.crs_name, srs.GetName());
    const char* org = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    EXPECT_EQ(proj.crs_org, org ? org : "");
    EXPECT_EQ(proj.crs_code, code ? code : "");
    char* wkt = nullptr;
    const char* options[] = {"FORMAT=WKT2_2019", nullptr};
    ASSERT_EQ(srs.exportToWkt(&wkt, options), OGRERR_NONE);
    EXPECT_EQ(proj.crs_wkt, wkt);
    CPLFree(wkt);
  }
  EXPECT_EQ(projection_for("").crs_name, "unknown");
  EXPECT_EQ(projection_for("EPSG:3006").crs_org, "EPSG");
}

// The real importer's lines file records the CRS the sidecar names: GDAL
// reads back the CRS it makes of the sidecar's definition.
TEST(ImportLinesFile, ImportRecordsTheSidecarsCrs) {
  const std::string dir = make_test_dir();
  const std::string osm = fixture(dir, "road.osm",
                                  osm_xml({{1, 57.7, 11.97}, {2, 57.7, 11.99}, {3, 57.705, 11.98}},
                                          {{10, {1, 3, 2}, {{"highway", "primary"}}}}));
  GDALAllRegister();
  for (const char* crs : {"", "EPSG:3006"}) {
    SCOPED_TRACE(crs);
    std::vector<std::string> args = {osm, "-o", dir + "/net", "--name", "net", "--force", "--quiet"};
    if (*crs) args.insert(args.end(), {"--crs", crs});
    const run_result r = import(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto sidecar = nlohmann::json::parse(read_file(dir + "/net/net.geo.json"));
    OGRSpatialReference expected;
    ASSERT_EQ(expected.SetFromUserInput(sidecar["projection"]["definition"].get<std::string>().c_str()),
              OGRERR_NONE);
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open((dir + "/net/net.lines.fgb").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_NE(ds, nullptr);
    const OGRSpatialReference* srs = ds->GetLayer(0)->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    // GDAL's reader sets the axes east-north for its data: the CRSs themselves are compared.
    const char* same_options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    EXPECT_TRUE(srs->IsSame(&expected, same_options));
    EXPECT_STREQ(srs->GetName(), expected.GetName());
    EXPECT_EQ(ds->GetLayer(0)->GetFeatureCount(), 2);
  }
}

// A file that cannot be written, or whose data cannot reach the disk, ends
// the run with a message naming it.
TEST(ImportLinesFile, WriteFailuresNameTheFile) {
  const importer::network net = sample_network(0, 0);
  const importer::projection proj = projection_for("");
  const std::string missing = make_test_dir() + "/no/such/dir/net.lines.fgb";
  const struct {
    std::string path, message;
  } cases[] = {
      {missing, missing + ": cannot be written: No such file or directory"},
      {"/dev/full", "/dev/full: write failed: No space left on device"},
  };
  for (const auto& c : cases) {
    try {
      importer::write_lines_file(c.path, net, proj, importer::simplify_preserve_topology);
      ADD_FAILURE() << c.path << " was written";
    } catch (const tool_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.status, tool_status_failure);
    }
  }
}

// A copy of the importer with its PROJ module but without its GDAL module
// beside it (nor in an install's library directory) imports OpenStreetMap files all the same:
// it never loads GDAL for them. A GeoJSON source, which needs GDAL, shows
// that the copy really cannot load it.
TEST(ImportLinesFile, OsmImportWithoutGdal) {
  const std::string dir = make_test_dir();
  const std::string lone = dir + "/bin/quorvel-import";
  fs::create_directories(dir + "/bin");
  fs::copy_file(QUORVEL_IMPORT_BIN, lone);
  // PROJ's module, which every import needs, goes with it.
  fs::copy_file(fs::path(QUORVEL_IMPORT_BIN).parent_path() / "quorvel-import-proj.so",
                dir + "/bin/quorvel-import-proj.so");
  ASSERT_FALSE(fs::exists(dir + "/bin/quorvel-import-gdal.so"));
  const std::string osm = fixture(dir, "cross.osm",
                                  osm_xml({{1, 57.7, 11.97},
                                           {2, 57.7, 11.99},
                                           {3, 57.69, 11.98},
                                           {4, 57.71, 11.98},
                                           {5, 57.7, 11.98},
                                           {6, 57.7015, 11.9851},
                                           {7, 57.6995, 11.9882}},
                                          {{10, {1, 5, 6, 7, 2}, {{"highway", "primary"}, {"name", "Main"}}},
                                           {11, {3, 5, 4}, {{"highway", "secondary"}, {"name", "Cross"}}}}));
  const std::vector<std::string> common = {"--help-file", QUORVEL_HELP_FILE, "--name",
                                           "net",         "--quiet",         "--no-progress"};
  std::vector<std::string> args = {osm, "-o", dir + "/net"};
  args.insert(args.end(), common.begin(), common.end());
  run_result r = run_program(lone, args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string lines = read_file(dir + "/net/net.lines.fgb");
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines.substr(0, 8), std::string("fgb\3fgb\1", 8));
  // Every link carries its way's name and kind.
  {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open((dir + "/net/net.lines.fgb").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_NE(ds, nullptr);
    std::set<std::string> roads;
    for (auto& f : *ds->GetLayer(0))
      roads.insert(std::string(f->GetFieldAsString("name")) + "/" + f->GetFieldAsString("kind") + "/" +
                   f->GetFieldAsString("ref"));
    EXPECT_EQ(roads, (std::set<std::string>{"Main/primary/", "Cross/secondary/"}));
  }

  const std::string geojson = fixture(dir, "roads.geojson",
                                      R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
                                      R"("properties":{"highway":"primary"},"geometry":{"type":)"
                                      R"("LineString","coordinates":[[11.97,57.7],[11.99,57.7]]}}]})");
  args = {geojson, "-o", dir + "/net2"};
  args.insert(args.end(), common.begin(), common.end());
  r = run_program(lone, args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot load GDAL"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir + "/net2"));
}

}  // namespace
