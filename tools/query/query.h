// quorvel-query's parts: opening the network, naming nodes, the three
// commands and their output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class query_format { text, json, geojson, csv };

struct query_block {
  uint16_t a = 0;
  uint16_t b = 0;
};

struct query_options {
  query_format format = query_format::text;
  bool format_given = false;
  bool by_time = false;
  bool by_given = false;
  std::vector<query_block> blocks;
};

// Reads the parameter file and loads the network, the PLACES file and the place
// list with the planner's own loaders; their messages go to standard error.
void query_open_network(const std::string& parameter_file);
// A node number, or a name of the place list or the PLACES file; an unknown or
// ambiguous name ends the program with status 1 and a list of candidates.
uint16_t query_resolve_node(const std::string& text);
// The PLACES record of a node, blanks trimmed ("" when it has none).
std::string query_node_name(uint16_t node);
// Closes the links between each pair, as the Block command does.
void query_apply_blocks(const std::vector<query_block>& blocks);

int query_route(const query_options& options, const std::vector<uint16_t>& stops);
int query_search(const query_options& options, uint16_t from);
int query_info(const query_options& options);
int query_isochrones(const query_options& options, const std::vector<uint16_t>& origins);

// Longitude and latitude of network coordinates through the sidecar's
// projection; network coordinates unchanged when there is no sidecar.
struct query_geo;
bool query_geo_open(std::string* error);
bool query_geo_projected();
void query_geo_point(uint16_t x, uint16_t y, double* out_x, double* out_y);
std::string query_geo_crs_name();

