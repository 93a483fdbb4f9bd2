// Sources that GDAL/OGR reads: roads (lines with class, name, reference,
// one-way and speed fields), places (points) and border lines (lines or
// polygons, TopoJSON included). Coordinates are turned into WGS 84
// longitude and latitude; the topology of roads comes from equal coordinates.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "gdal.h"
#include "text.h"

namespace importer {

namespace {

// GDAL's own messages stay unwritten: the importer's name the file and what
// is wrong. The drivers were registered by the module's entry (module.cpp).
struct gdal_setup {
  gdal_setup() { CPLSetErrorHandler(CPLQuietErrorHandler); }
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ends_lower(const std::string& path) { return lower(path); }

// The longest line of a CSV roads or border source: 1 MiB, a WKT line of
// some 40000 points.
constexpr size_t wkt_line_bytes = 1 << 20;

struct dataset {
  GDALDatasetUniquePtr ds;
  std::string path;
};

bool ends_with(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() > n && s.compare(s.size() - n, n, end) == 0;
}

// The text files that GDAL reads a line at a time (the CSV driver's
// .csv, .tsv and .psv) are read through once first, a bounded line at a
// time, so that a line without end is refused at once: GDAL's reader would
// take it whole into memory. The lines of a places source are as short as
// every other text the importer reads; roads and border lines may hold a
// whole geometry as WKT (wkt_line_bytes).
void check_line_lengths(const std::string& path, const char* what) {
  const std::string l = lower(path);
  if (!ends_with(l, ".csv") && !ends_with(l, ".tsv") && !ends_with(l, ".psv")) return;
  const size_t limit = std::strcmp(what, "places") == 0 ? tool_line_bytes : wkt_line_bytes;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) return;  // GDAL's open says why
  std::string line;
  for (uint64_t number = 1;; ++number) {
    const int got = tool_read_line(in.get(), line, limit);
    if (got == 0) return;
    if (got < 0)
      tool_fail(path + ": line " + std::to_string(number) + ": line longer than " + std::to_string(limit) +
                " bytes (" + what + ")");
  }
}

dataset open_source(const source_spec& src, const char* what) {
  static gdal_setup setup;
  struct stat st;
  if (stat(src.path.c_str(), &st) != 0) tool_fail(src.path + ": no such file (" + what + ")");
  check_line_lengths(src.path, what);
  std::vector<const char*> open_options;
  std::string l = ends_lower(src.path);
  if (l.size() > 4 && l.compare(l.size() - 4, 4, ".csv") == 0) {
    open_options = {"X_POSSIBLE_NAMES=lon,lng,long,longitude,x", "Y_POSSIBLE_NAMES=lat,latitude,y",
                    "GEOM_POSSIBLE_NAMES=wkt,geometry,geom,the_geom", "KEEP_GEOM_COLUMNS=NO",
                    "AUTODETECT_TYPE=YES"};
  }
  open_options.push_back(nullptr);
  CPLErrorReset();
  GDALDataset* raw = GDALDataset::Open(src.path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                       open_options.data(), nullptr);
  if (!raw) {
    std::string msg = CPLGetLastErrorMsg();
    tool_fail(src.path + ": not a file that GDAL or libosmium reads (" + what + ")" +
              (msg.empty() ? "" : ": " + msg));
  }
  return {GDALDatasetUniquePtr(raw), src.path};
}

std::vector<OGRLayer*> layers_of(const dataset& d, const source_spec& src) {
  std::vector<OGRLayer*> out;
  if (!src.layer.empty()) {
    OGRLayer* l = d.ds->GetLayerByName(src.layer.c_str());
    if (!l) {
      std::string names;
      for (auto* layer : d.ds->GetLayers())
        names += std::string(names.empty() ? "" : ", ") + layer->GetName();
      tool_fail(src.path + ": no layer " + tool_quote(src.layer) + " (layers: " + tool_excerpt(names) + ")");
    }
    out.push_back(l);
  } else {
    for (auto* layer : d.ds->GetLayers()) out.push_back(layer);
  }
  if (out.empty()) tool_fail(src.path + ": no layers");
  return out;
}

// Turns a layer's coordinates into longitude and latitude. A layer that
// declares its CRS keeps it; --source-crs stands in only where the file says
// nothing: no CRS at all (CSV, a Shapefile without .prj), or the WGS 84 that
// the GeoJSON formats assume by default when the coordinates are plainly not
// degrees (GeoJSON written in a national grid).
class to_wgs84 {
 public:
  to_wgs84(const options& opt, const dataset& ds, OGRLayer* layer) : path_(ds.path) {
    const OGRSpatialReference* srs = layer->GetSpatialRef();
    if (!opt.source_crs.empty()) {
      if (source_.SetFromUserInput(opt.source_crs.c_str()) != OGRERR_NONE)
        tool_fail(path_ + ": its CRS given with --source-crs, " + tool_quote(opt.source_crs) +
                  ", is not one that PROJ knows");
      const std::string other = not_horizontal(source_);
      if (!other.empty())
        tool_fail("--source-crs " + tool_quote(opt.source_crs) + " is " + other +
                  "; the sources need a geographic CRS (longitude and latitude) or a projected one "
                  "(for example EPSG:4326, EPSG:3006 or EPSG:27700)");
      have_source_ = true;
    }
    // The GeoJSON formats are WGS 84 unless the file says otherwise
    // (TopoJSON has no CRS of its own at all).
    if (assumes_wgs84(ds) && (!srs || is_wgs84(*srs))) {
      assumed_ = true;
      return;
    }
    if (!srs) {
      if (have_source_)
        use(source_);
      else
        degrees_check_ = true;  // no CRS: longitude and latitude if they look like them
      return;
    }
    const std::string other = not_horizontal(*srs);
    if (!other.empty())
      tool_fail(path_ + ": its CRS " + tool_quote(srs->GetName() ? srs->GetName() : "") + " is " + other +
                "; the importer reads longitude and latitude or projected coordinates");
    use(*srs);
  }
  void apply(std::vector<double>& x, std::vector<double>& y) {
    if (assumed_ && have_source_ && !decided_) {
      // The first coordinates decide: degrees stay WGS 84, anything else is
      // taken to be in the --source-crs.
      decided_ = true;
      if (!all_degrees(x, y)) use(source_);
    }
    if (ct_ && !x.empty()) {
      if (!ct_->Transform(x.size(), x.data(), y.data())) tool_fail(path_ + ": coordinates outside its CRS");
    }
    for (size_t i = 0; i < x.size(); ++i) {
      if (std::fabs(x[i]) <= 180 && std::fabs(y[i]) <= 90) continue;
      if (degrees_check_)
        tool_fail(path_ +
                  ": the file names no CRS and its coordinates are not longitude and "
                  "latitude; say its CRS with --source-crs");
      // A file taken as longitude and latitude (GeoJSON always is) that holds
      // metres of a national grid, or a --source-crs that is not the file's.
      char where[96];
      std::snprintf(where, sizeof where, " (%.6g, %.6g)", x[i], y[i]);
      tool_fail(path_ + ": coordinates outside longitude -180 to 180 and latitude -90 to 90" + where +
                "; if the file is in a projected CRS, say which with --source-crs");
    }
  }

 private:
  static bool is_wgs84(const OGRSpatialReference& srs) {
    // EPSG:4326 or OGC:CRS84 (the same with longitude first).
    const char* name = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (!srs.IsGeographic() || !name || !code) return false;
    return (std::strcmp(name, "EPSG") == 0 && std::strcmp(code, "4326") == 0) ||
           (std::strcmp(name, "OGC") == 0 && std::strcmp(code, "CRS84") == 0);
  }
  // What a CRS is when it gives no place on the map from two coordinates
  // (geocentric x, y, z; an engineering site's own axes; heights only; a
  // compound one without a horizontal part): "" for a geographic or
  // projected CRS, compound ones by their horizontal part.
  static std::string not_horizontal(const OGRSpatialReference& srs) {
    if (srs.IsGeographic() || srs.IsProjected()) return "";
    if (srs.IsGeocentric()) return "geocentric";
    if (srs.IsLocal()) return "an engineering CRS";
    if (srs.IsCompound()) return "compound without a geographic or projected part";
    if (srs.IsVertical()) return "vertical";
    return "neither geographic nor projected";
  }
  // The GeoJSON formats give WGS 84 to every file that names no CRS.
  static bool assumes_wgs84(const dataset& ds) {
    std::string driver = ds.ds->GetDriverName() ? ds.ds->GetDriverName() : "";
    return driver == "GeoJSON" || driver == "GeoJSONSeq" || driver == "TopoJSON";
  }
  static bool all_degrees(const std::vector<double>& x, const std::vector<double>& y) {
    for (size_t i = 0; i < x.size(); ++i)
      if (!(std::fabs(x[i]) <= 180 && std::fabs(y[i]) <= 90)) return false;
    return true;
  }
  void use(const OGRSpatialReference& srs) {
    degrees_check_ = false;
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference src(srs);
    src.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (src.IsGeographic() && src.IsSame(&wgs84)) {
      ct_.reset();
      return;
    }
    ct_.reset(OGRCreateCoordinateTransformation(&src, &wgs84));
    if (!ct_) tool_fail(path_ + ": cannot turn its CRS into WGS 84: " + CPLGetLastErrorMsg());
  }

  std::unique_ptr<OGRCoordinateTransformation> ct_;
  OGRSpatialReference source_;
  bool have_source_ = false, assumed_ = false, decided_ = false, degrees_check_ = false;
  std::string path_;
};

// The lines of a geometry (polygons give their rings).
void collect_lines(const OGRGeometry* g, std::vector<const OGRSimpleCurve*>& out,
                   std::vector<std::unique_ptr<OGRGeometry>>& keep, bool rings) {
  if (!g) return;
  OGRwkbGeometryType t = wkbFlatten(g->getGeometryType());
  if (t == wkbLineString || t == wkbLinearRing) {
    out.push_back(g->toSimpleCurve());
  } else if (t == wkbPolygon || t == wkbTriangle) {
    if (!rings) return;
    for (const auto* ring : *g->toPolygon()) out.push_back(ring);
  } else if (t == wkbMultiLineString || t == wkbMultiPolygon || t == wkbGeometryCollection) {
    for (const auto* part : *g->toGeometryCollection()) collect_lines(part, out, keep, rings);
  } else if (t == wkbCircularString || t == wkbCompoundCurve || t == wkbCurvePolygon || t == wkbMultiCurve ||
             t == wkbMultiSurface) {
    std::unique_ptr<OGRGeometry> lin(g->getLinearGeometry());
    if (lin) {
      collect_lines(lin.get(), out, keep, rings);
      keep.push_back(std::move(lin));
    }
  }
}

int field(OGRLayer* layer, const std::string& name) {
  if (name.empty()) return -1;
  return layer->GetLayerDefn()->GetFieldIndex(name.c_str());
}

std::string field_names(OGRLayer* layer) {
  std::string s;
  OGRFeatureDefn* def = layer->GetLayerDefn();
  for (int i = 0; i < def->GetFieldCount() && i < 30; ++i)
    s += std::string(i ? ", " : "") + def->GetFieldDefn(i)->GetNameRef();
  return s.empty() ? "none" : s;
}

std::string text(OGRFeature& f, int index) {
  if (index < 0 || !f.IsFieldSetAndNotNull(index)) return "";
  std::string s = f.GetFieldAsString(index);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
  return s;
}

double speed_value(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || !(v > 0 && v < 400)) return 0;
  if (std::strstr(end, "mph")) v *= 1.609344;
  return v;
}

int kind_from_speed(double v) {
  if (v >= 100) return kind_motorway;
  if (v >= 80) return kind_trunk;
  if (v >= 70) return kind_primary;
  if (v >= 60) return kind_secondary;
  if (v >= 45) return kind_tertiary;
  if (v >= 35) return kind_unclassified;
  return kind_residential;
}

struct key_hash {
  size_t operator()(const std::pair<uint64_t, uint64_t>& k) const {
    return std::hash<uint64_t>()(k.first * 0x9E3779B97F4A7C15ULL ^ k.second);
  }
};
uint64_t bits(double v) {
  if (v == 0) v = 0;  // -0 and 0 are the same point
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

std::unordered_map<std::pair<uint64_t, uint64_t>, uint32_t, key_hash>& vertex_index() {
  static std::unordered_map<std::pair<uint64_t, uint64_t>, uint32_t, key_hash> index;
  return index;
}

// The fields of a road layer, by index (-1 = none), checked against what
// the options ask for.
struct road_fields {
  int cls, name, ref, oneway, speed, junction, route, area, access, motorcar, motor_vehicle;
};
road_fields road_fields_of(const options& opt, const source_spec& src, OGRLayer* layer) {
  road_fields f{
      field(layer, opt.class_field),  field(layer, opt.name_field),  field(layer, opt.ref_field),
      field(layer, opt.oneway_field), field(layer, opt.speed_field), field(layer, opt.junction_field),
      field(layer, "route"),          field(layer, "area"),          field(layer, "access"),
      field(layer, "motorcar"),       field(layer, "motor_vehicle")};
  if (opt.class_field_given && f.cls < 0)
    tool_fail(src.path + ": layer " + layer->GetName() + " has no class field '" + opt.class_field +
              "' (fields: " + field_names(layer) + ")");
  if (opt.oneway_field_given && f.oneway < 0)
    tool_fail(src.path + ": layer " + layer->GetName() + " has no one-way field '" + opt.oneway_field +
              "' (fields: " + field_names(layer) + ")");
  if (!opt.speed_field.empty() && f.speed < 0)
    tool_fail(src.path + ": layer " + layer->GetName() + " has no speed field '" + opt.speed_field +
              "' (fields: " + field_names(layer) + ")");
  if (f.cls < 0 && f.speed < 0 && !opt.default_kind)
    tool_fail(src.path + ": layer " + layer->GetName() + " has no field '" + opt.class_field +
              "' for the road class; name one with --class-field or give --default-kind (fields: " +
              field_names(layer) + ")");
  return f;
}

// The road kind of a feature (0 = none): the class mapped by --class-map or
// read as an OpenStreetMap highway value (`osm_class` then true), else its
// speed, a ferry route, or --default-kind.
int road_kind_of(const options& opt, const road_fields& fields, OGRFeature& f, const std::string& cls,
                 double speed, bool& osm_class) {
  int kind = 0;
  osm_class = false;
  if (fields.cls >= 0 && !cls.empty()) {
    auto it = opt.class_map.find(cls);
    if (it != opt.class_map.end())
      kind = it->second;
    else
      kind = kind_from_highway(cls), osm_class = kind != 0;
  } else if (fields.cls < 0 && speed > 0) {
    kind = kind_from_speed(speed);
  }
  if (!kind && lower(text(f, fields.route)) == "ferry") kind = kind_ferry;
  if (!kind) kind = opt.default_kind;
  return kind;
}

// Closed to cars by its motorcar, motor_vehicle or access field.
bool closed_to_cars(const road_fields& fields, OGRFeature& f) {
  auto no = [](const std::string& v) { return v == "no" || v == "private"; };
  std::string car = lower(text(f, fields.motorcar));
  if (car.empty()) car = lower(text(f, fields.motor_vehicle));
  std::string access = lower(text(f, fields.access));
  return (!car.empty() && no(car)) || (car.empty() && no(access));
}

// The direction of a feature: +1 along it, -1 against it, 0 both ways, 2
// not travelled (by --oneway-map).
int road_direction_of(const options& opt, const road_fields& fields, OGRFeature& f, int kind,
                      bool osm_class) {
  std::string ow = text(f, fields.oneway);
  auto m = opt.oneway_map.find(ow);
  if (m != opt.oneway_map.end()) return m->second;
  std::string o = lower(ow);
  if (o == "yes" || o == "true" || o == "1") return 1;
  if (o == "-1" || o == "reverse") return -1;
  if (o.empty() && fields.oneway >= 0 && osm_class) {
    // OpenStreetMap's implied one-way roads, in data that has its one-way
    // tag. A layer without the field says nothing about direction: its
    // roads are two-way.
    std::string j = lower(text(f, fields.junction));
    if (j == "roundabout" || j == "circular" || kind == kind_motorway) return 1;
  }
  return 0;
}

// Each curve of a road feature as a way of `base`, its points joined to
// the vertices of the same coordinates.
void add_road_ways(const std::vector<const OGRSimpleCurve*>& curves, const way& base, to_wgs84& transform,
                   source_data& d, source_count& count) {
  auto& index = vertex_index();
  std::vector<double> xs, ys, tx, ty;
  std::vector<uint32_t> vs;
  for (const OGRSimpleCurve* c : curves) {
    int n = c->getNumPoints();
    xs.resize(n), ys.resize(n);
    for (int i = 0; i < n; ++i) xs[i] = c->getX(i), ys[i] = c->getY(i);
    tx = xs, ty = ys;
    transform.apply(tx, ty);
    vs.clear();
    for (int i = 0; i < n; ++i) {
      if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
      auto [it, inserted] =
          index.try_emplace({bits(xs[i]), bits(ys[i])}, static_cast<uint32_t>(d.locations.size()));
      if (inserted) d.locations.push_back(location::of(tx[i], ty[i]));
      if (vs.empty() || vs.back() != it->second) vs.push_back(it->second);
    }
    if (vs.size() >= 2) {
      ++count.items;
      if (base.direction != 0) ++count.one_way;
      d.add_way(base, vs);
      ++d.stats.ways;
    } else if (n > 0) {
      ++d.stats.zero_length;  // every point of the line is the same
    }
  }
}

}  // namespace

void read_ogr_roads(const options& opt, const source_spec& src, source_data& d, source_count& count) {
  dataset ds = open_source(src, "roads");
  // The index points into d.locations: a new data set starts a new index (an
  // importer run in-process more than once would otherwise join its roads
  // to the vertices of an earlier run).
  if (d.locations.empty()) vertex_index().clear();
  for (OGRLayer* layer : layers_of(ds, src)) {
    if (layer->GetFeatureCount(TRUE) == 0) continue;  // an empty layer has no fields to check
    const road_fields fields = road_fields_of(opt, src, layer);
    to_wgs84 transform(opt, ds, layer);
    progress_bar bar(opt, "reading",
                     static_cast<uint64_t>(std::max<GIntBig>(0, layer->GetFeatureCount(FALSE))));
    uint64_t seen = 0;
    layer->ResetReading();
    for (auto& feature : *layer) {
      bar.update(++seen);
      ++d.stats.features;
      OGRFeature& f = *feature;
      const std::string cls = text(f, fields.cls);
      const double speed = fields.speed >= 0 ? speed_value(text(f, fields.speed)) : 0;
      bool osm_class = false;  // the kind is an OpenStreetMap highway value's
      const int kind = road_kind_of(opt, fields, f, cls, speed, osm_class);
      if (!kind) {
        ++d.stats.unmapped_classes[cls.empty() ? "(none)" : cls];
        continue;
      }
      if (!opt.kept[kind]) continue;
      if (kind != kind_ferry && lower(text(f, fields.area)) == "yes") {
        ++d.stats.skipped_geometry;
        continue;
      }
      if (closed_to_cars(fields, f)) {
        ++d.stats.skipped_access;
        continue;
      }
      const int direction = road_direction_of(opt, fields, f, kind, osm_class);
      if (direction == 2) {
        ++d.stats.skipped_access;
        continue;
      }
      std::vector<const OGRSimpleCurve*> curves;
      std::vector<std::unique_ptr<OGRGeometry>> keep;
      collect_lines(f.GetGeometryRef(), curves, keep, false);
      if (curves.empty()) {
        ++d.stats.skipped_geometry;
        if (const OGRGeometry* g = f.GetGeometryRef()) {
          OGRwkbGeometryType t = wkbFlatten(g->getGeometryType());
          if (t == wkbPoint || t == wkbMultiPoint) ++count.points;
        }
        continue;
      }
      way base;
      base.kind = static_cast<uint8_t>(kind);
      base.direction = static_cast<int8_t>(direction);
      base.name = d.intern(text(f, fields.name));
      std::string ref = text(f, fields.ref);
      if (ref.find(';') != std::string::npos) ref = ref.substr(0, ref.find(';'));
      base.ref = d.intern(ref);
      base.speed = static_cast<float>(speed);
      add_road_ways(curves, base, transform, d, count);
    }
  }
}

void read_ogr_places(const options& opt, const source_spec& src, source_data& d, source_count& count) {
  dataset ds = open_source(src, "places");
  for (OGRLayer* layer : layers_of(ds, src)) {
    int f_name = field(layer, opt.place_name_field), f_pop = field(layer, opt.place_population_field),
        f_kind = field(layer, opt.place_kind_field), f_short = field(layer, opt.place_short_name_field);
    // Without --place-kind-field: the OpenStreetMap or GeoNames field, if any.
    for (const char* name : {"place", "featureCode", "feature_code", "fcode"})
      if (f_kind < 0 && opt.place_kind_field.empty()) f_kind = field(layer, name);
    if (f_name < 0)
      tool_fail(src.path + ": layer " + layer->GetName() + " has no name field '" + opt.place_name_field +
                "' (fields: " + field_names(layer) + "); name one with --place-name-field");
    to_wgs84 transform(opt, ds, layer);
    layer->ResetReading();
    std::vector<double> x(1), y(1);
    for (auto& feature : *layer) {
      OGRGeometry* g = feature->GetGeometryRef();
      if (!g) continue;
      OGRwkbGeometryType t = wkbFlatten(g->getGeometryType());
      const OGRPoint* p = nullptr;
      if (t == wkbPoint)
        p = g->toPoint();
      else if (t == wkbMultiPoint && !g->toMultiPoint()->IsEmpty())
        p = g->toMultiPoint()->getGeometryRef(0);
      if (!p || p->IsEmpty()) continue;
      place pl;
      pl.name = text(*feature, f_name);
      if (pl.name.empty()) continue;
      pl.kind = text(*feature, f_kind);
      pl.short_name = text(*feature, f_short);
      std::string pop = text(*feature, f_pop);
      pl.population = pop.empty() ? 0 : std::max<long long>(0, std::atoll(pop.c_str()));
      x[0] = p->getX(), y[0] = p->getY();
      transform.apply(x, y);
      pl.lon = x[0], pl.lat = y[0];
      d.places.push_back(std::move(pl));
      ++count.items;
    }
  }
}

void read_ogr_border(const options& opt, const source_spec& src, source_data& d, source_count& count) {
  dataset ds = open_source(src, "border");
  for (OGRLayer* layer : layers_of(ds, src)) {
    to_wgs84 transform(opt, ds, layer);
    layer->ResetReading();
    std::vector<double> xs, ys;
    for (auto& feature : *layer) {
      std::vector<const OGRSimpleCurve*> curves;
      std::vector<std::unique_ptr<OGRGeometry>> keep;
      collect_lines(feature->GetGeometryRef(), curves, keep, true);
      for (const OGRSimpleCurve* c : curves) {
        int n = c->getNumPoints();
        if (n < 2) continue;
        xs.resize(n), ys.resize(n);
        for (int i = 0; i < n; ++i) xs[i] = c->getX(i), ys[i] = c->getY(i);
        transform.apply(xs, ys);
        line l;
        l.points.resize(n);
        for (int i = 0; i < n; ++i) l.points[i].lon = xs[i], l.points[i].lat = ys[i];
        d.border.push_back(std::move(l));
        ++count.items;
      }
    }
  }
}

}  // namespace importer
