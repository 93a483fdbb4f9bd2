/*
 * Parses the definition with PROJ and copies what PROJ reports into the projection, ending in
 * tool_fail when parsing or WKT export fails.
 */
#include "read/crs_description.h"

namespace importer {

void describe_crs(PJ_CONTEXT* ctx, projection& p) {
  auto fail = [&](const char* what) {
    const int e = proj_context_errno(ctx);
    tool_fail("cannot describe the projection '" + p.definition + "'" + what + ": " +
              (e ? proj_context_errno_string(ctx, e) : "unknown error"));
  };
  PJ* crs = proj_create(ctx, p.definition.c_str());
  if (!crs) fail("");
  const char* name = proj_get_name(crs);
  p.crs_name = name ? name : "";
  const char* org = proj_get_id_auth_name(crs, 0);
  const char* code = proj_get_id_code(crs, 0);
  // Set together or not at all.
  if (org && code) p.crs_org = org, p.crs_code = code;
  const char* const wkt_options[] = {"MULTILINE=NO", nullptr};
  const char* wkt = proj_as_wkt(ctx, crs, PJ_WKT2_2019, wkt_options);
  if (wkt) p.crs_wkt = wkt;
  // The strings belong to crs, so they are copied before this.
  proj_destroy(crs);
  if (!wkt) fail(" as WKT");
}

}  // namespace importer
