// The PROJ module (see projection.h): the projection of the network, a
// transverse Mercator projection centred on the data or a metric CRS the
// user names, and lengths measured on the ellipsoid, so that they do not
// depend on the projection.
#include "projection.h"

#include <geodesic.h>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "build/build.h"
#include "read/centred_projection.h"
#include "read/crs_description.h"

namespace importer {

namespace {

double geodesic(double lon1, double lat1, double lon2, double lat2) {
  static const geod_geodesic g = [] {
    geod_geodesic x;
    geod_init(&x, 6378137.0, 1 / 298.257223563);
    return x;
  }();
  double s12 = 0;
  geod_inverse(&g, lat1, lon1, lat2, lon2, &s12, nullptr, nullptr);
  return s12;
}

// PROJ's own log lines ("proj_create: crs not found") stay unwritten: the
// importer's messages say what went wrong, once, naming the option.
struct proj_context {
  PJ_CONTEXT* ctx = [] {
    PJ_CONTEXT* c = proj_context_create();
    proj_log_level(c, PJ_LOG_NONE);
    return c;
  }();
  ~proj_context() { proj_context_destroy(ctx); }
};
struct pj_deleter {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using pj_ptr = std::unique_ptr<PJ, pj_deleter>;

std::string proj_error(PJ_CONTEXT* ctx) {
  int e = proj_context_errno(ctx);
  return e ? proj_context_errno_string(ctx, e) : "unknown error";
}

// A projected CRS with metre axes pointing east and north.
void check_metric(PJ_CONTEXT* ctx, const std::string& crs_text) {
  pj_ptr crs(proj_create(ctx, crs_text.c_str()));
  if (!crs) tool_fail("--crs '" + crs_text + "' is not a CRS that PROJ knows (" + proj_error(ctx) + ")");
  PJ_TYPE type = proj_get_type(crs.get());
  pj_ptr horizontal;
  if (type == PJ_TYPE_COMPOUND_CRS) {
    horizontal.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    type = horizontal ? proj_get_type(horizontal.get()) : PJ_TYPE_UNKNOWN;
  }
  PJ* base = horizontal ? horizontal.get() : crs.get();
  if (type != PJ_TYPE_PROJECTED_CRS)
    tool_fail("--crs '" + crs_text +
              "' is not a projected CRS; the planner needs metres (for "
              "example EPSG:3006, EPSG:27700 or EPSG:28992)");
  pj_ptr cs(proj_crs_get_coordinate_system(ctx, base));
  if (!cs || proj_cs_get_axis_count(ctx, cs.get()) < 2)
    tool_fail("--crs '" + crs_text + "': cannot read its axes");
  bool east = false, north = false;
  for (int i = 0; i < 2; ++i) {
    const char* direction = nullptr;
    double factor = 0;
    proj_cs_get_axis_info(ctx, cs.get(), i, nullptr, nullptr, &direction, &factor, nullptr, nullptr, nullptr);
    if (std::fabs(factor - 1.0) > 1e-9)
      tool_fail("--crs '" + crs_text + "' is not in metres; the planner's coordinates are 100 m units");
    std::string d = direction ? direction : "";
    east |= d == "east";
    north |= d == "north";
  }
  if (!east || !north) tool_fail("--crs '" + crs_text + "' does not have axes pointing east and north");
}

proj_context context;

// A CRS the user names, checked and with its operation from WGS 84 made
// while the data is read: PROJ's database answers that in tens of
// milliseconds.
struct named_crs {
  std::string definition, description;
  pj_ptr operation;
} named;

void prepare(const options& opt) {
  PJ_CONTEXT* ctx = context.ctx;
  if (opt.crs.empty()) {
    // A context's first object opens PROJ's database, 10-15 ms even for a
    // pipeline that needs nothing from it: done here too, so that the
    // centred projection is made at once when the roads' centre is known.
    pj_ptr first(proj_create(ctx, centred_pipeline(0, 0).c_str()));
    return;
  }
  check_metric(ctx, opt.crs);
  named.definition = opt.crs;
  pj_ptr crs(proj_create(ctx, opt.crs.c_str()));
  const char* name = crs ? proj_get_name(crs.get()) : nullptr;
  named.description = name ? name : opt.crs;
  pj_ptr raw(proj_create_crs_to_crs(ctx, "EPSG:4326", opt.crs.c_str(), nullptr));
  if (raw) named.operation.reset(proj_normalize_for_visualization(ctx, raw.get()));
  if (!named.operation) tool_fail("cannot project into '" + opt.crs + "': " + proj_error(ctx));
}

projection project(const options& opt, source_data& d) {
  PJ_CONTEXT* ctx = context.ctx;
  projection p;
  // Centre of the roads, rounded so that the projection reads well.
  double w = 1e9, s = 1e9, e = -1e9, n = -1e9;
  for (const way& wy : d.ways)
    for (uint32_t v : d.vertices_of(wy)) {
      const location& x = d.locations[v];
      w = std::min(w, x.lon()), e = std::max(e, x.lon());
      s = std::min(s, x.lat()), n = std::max(n, x.lat());
    }
  if (w > e) w = e = s = n = 0;
  p.centre_lon = std::round((w + e) / 2 * 100) / 100;
  p.centre_lat = std::round((s + n) / 2 * 100) / 100;
  if (opt.crs.empty()) {
    p.definition = centred_crs(p.centre_lat, p.centre_lon);
    char desc[120];
    std::snprintf(desc, sizeof desc, "transverse Mercator centred on %.2f %c %.2f %c (WGS 84)",
                  std::fabs(p.centre_lat), p.centre_lat < 0 ? 'S' : 'N', std::fabs(p.centre_lon),
                  p.centre_lon < 0 ? 'W' : 'E');
    p.description = desc;
  } else {
    p.definition = named.definition;
    p.description = named.description;
  }
  describe_crs(ctx, p);
  pj_ptr centred;
  if (opt.crs.empty()) {
    centred.reset(proj_create(ctx, centred_pipeline(p.centre_lat, p.centre_lon).c_str()));
    if (!centred) tool_fail("cannot project into '" + p.definition + "': " + proj_error(ctx));
  }
  PJ* pj = opt.crs.empty() ? centred.get() : named.operation.get();

  auto lies_inside = [](const PJ_COORD& r) {
    return std::isfinite(r.xy.x) && std::isfinite(r.xy.y) && std::fabs(r.xy.x) <= 1e8 &&
           std::fabs(r.xy.y) <= 1e8;
  };
  // Only vertices of roads are projected; the others are never used. The
  // worker threads share them in blocks, each block with its own copy of the
  // operation (PROJ's objects are not to be shared between threads); the
  // first vertex outside the projection, in order, is the one reported.
  const size_t count = d.locations.size();
  std::vector<char> used(count, 0);
  for (const way& wy : d.ways)
    for (uint32_t v : d.vertices_of(wy)) used[v] = 1;
  d.vertices.assign(count, vertex{});
  progress_bar bar(opt, "projecting", count);
  constexpr size_t block = 4096;
  std::atomic<size_t> first_outside{count};
  run_in_blocks(count, block, [&](size_t begin, size_t end) {
    struct own_context {
      PJ_CONTEXT* ctx = proj_context_create();
      ~own_context() { proj_context_destroy(ctx); }
    } own;
    pj_ptr copy(own.ctx ? proj_clone(own.ctx, pj) : nullptr);
    for (size_t i = begin; i < end; ++i) {
      if (!used[i]) continue;
      vertex& v = d.vertices[i];
      const location& l = d.locations[i];
      // Without a copy this block is left to the check below.
      const PJ_COORD r =
          copy ? proj_trans(copy.get(), PJ_FWD, proj_coord(l.lon(), l.lat(), 0, 0)) : PJ_COORD{};
      if (!copy || !lies_inside(r)) {
        for (size_t seen = first_outside; i < seen && !first_outside.compare_exchange_weak(seen, i);) {
        }
        return;
      }
      v.x = r.xy.x, v.y = r.xy.y;
    }
  });
  // The blocks from the first vertex not projected on are done again here,
  // in order, and fail at the first vertex outside.
  for (size_t i = first_outside; i < count; ++i) {
    if (!used[i]) continue;
    vertex& v = d.vertices[i];
    const location& l = d.locations[i];
    const PJ_COORD r = proj_trans(pj, PJ_FWD, proj_coord(l.lon(), l.lat(), 0, 0));
    if (!lies_inside(r)) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "a road at %.6f, %.6f lies outside the projection %s", l.lon(), l.lat(),
                    p.definition.c_str());
      tool_fail(buf);
    }
    v.x = r.xy.x, v.y = r.xy.y;
  }
  bar.done();
  // Places and border lines far from the roads may lie outside a national
  // projection's area: those are left out rather than refused.
  auto try_project = [&](double lon, double lat, double& x, double& y) {
    PJ_COORD r = proj_trans(pj, PJ_FWD, proj_coord(lon, lat, 0, 0));
    if (!std::isfinite(r.xy.x) || !std::isfinite(r.xy.y)) return false;
    x = r.xy.x, y = r.xy.y;
    return true;
  };
  // A generous box around the roads: things beyond it are never drawn.
  double margin_deg = std::max(e - w, n - s) + 1.0;
  auto near = [&](double lon, double lat) {
    return lon >= w - margin_deg && lon <= e + margin_deg && lat >= s - margin_deg && lat <= n + margin_deg;
  };
  std::vector<place> places;
  for (place& pl : d.places)
    if (near(pl.lon, pl.lat) && try_project(pl.lon, pl.lat, pl.x, pl.y)) places.push_back(pl);
  d.places = std::move(places);
  std::vector<line> border;
  for (line& l : d.border) {
    line cur;
    for (border_point& v : l.points) {
      if (near(v.lon, v.lat) && try_project(v.lon, v.lat, v.x, v.y)) {
        cur.points.push_back(v);
      } else {
        if (cur.points.size() >= 2) border.push_back(std::move(cur));
        cur.points.clear();
      }
    }
    if (cur.points.size() >= 2) border.push_back(std::move(cur));
  }
  d.border = std::move(border);
  return p;
}

}  // namespace

}  // namespace importer

extern "C" const importer::projection_functions* quorvel_import_proj_functions() {
  static const importer::projection_functions functions = {importer::prepare, importer::project,
                                                           importer::geodesic};
  return &functions;
}
