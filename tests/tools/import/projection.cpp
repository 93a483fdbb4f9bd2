// The importer's centred projection: its written-out pipeline gives the
// coordinates PROJ's own choice of operation gives, bit for bit, so that
// skipping the database lookup changes no network.
#include <gtest/gtest.h>
#include <proj.h>

#include <cstring>
#include <random>
#include <string>

#include "read/centred_projection.h"

namespace {

struct context {
  PJ_CONTEXT* ctx = proj_context_create();
  ~context() { proj_context_destroy(ctx); }
};

TEST(CentredProjection, PipelineGivesPROJsOwnOperationToTheBit) {
  struct centre {
    double lat, lon;
  };
  // Both hemispheres, high latitudes, the antimeridian, centres rounded
  // to hundredths as the importer rounds them.
  const centre centres[] = {{57.70, 11.98}, {42.51, 1.52},    {-33.87, 151.21}, {64.15, -21.94}, {0.00, 0.00},
                            {78.22, 15.65}, {-54.80, -68.30}, {51.50, 179.99},  {-17.71, -179.5}};
  context c;
  std::mt19937 rng(7);
  for (const centre& at : centres) {
    SCOPED_TRACE(std::to_string(at.lat) + " " + std::to_string(at.lon));
    PJ* raw =
        proj_create_crs_to_crs(c.ctx, "EPSG:4326", importer::centred_crs(at.lat, at.lon).c_str(), nullptr);
    ASSERT_NE(raw, nullptr);
    PJ* theirs = proj_normalize_for_visualization(c.ctx, raw);
    PJ* ours = proj_create(c.ctx, importer::centred_pipeline(at.lat, at.lon).c_str());
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(ours, nullptr);
    // Points up to 6 degrees away, as far as a national network reaches.
    std::uniform_real_distribution<double> dlat(-6, 6), dlon(-6, 6);
    int differ = 0;
    for (int i = 0; i < 20000; ++i) {
      double lat = std::clamp(at.lat + dlat(rng), -89.0, 89.0), lon = at.lon + dlon(rng);
      PJ_COORD a = proj_trans(theirs, PJ_FWD, proj_coord(lon, lat, 0, 0));
      PJ_COORD b = proj_trans(ours, PJ_FWD, proj_coord(lon, lat, 0, 0));
      if (std::memcmp(&a.xy, &b.xy, sizeof a.xy) != 0) ++differ;
    }
    EXPECT_EQ(differ, 0);
    proj_destroy(ours);
    proj_destroy(theirs);
    proj_destroy(raw);
  }
}

}  // namespace
