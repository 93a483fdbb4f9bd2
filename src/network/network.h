// The road network in memory: plain arrays with 16-bit fields.
//
// The arrays keep the Dutch names of their allocation messages:
//   kortste = shortest (the search's work records), tabel = table (the
//   search's candidate table), plaats = place, ingang = entry (a node's
//   record in the PLACES file), eerste_rec = first record (a node's first
//   links), weg_type = road type.
// `pointer_` in these names means an array; in ui/ the pointer is the mouse
// pointer (pointer_show, pointer_x, ...).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct link_record {
  uint16_t first_node;  // the larger node number
  uint16_t second_node;
  uint16_t length;   // distance units (the file's tenths divided by 10)
  uint16_t next_in;  // next link with the same second node; 0 ends the chain
};
struct first_link_record {
  uint16_t first_out;
  uint16_t first_in;
};
struct coord_record {
  uint16_t x;
  uint16_t y;
};
// The search's work record of one node.
struct work_record {
  uint16_t distance;
  uint16_t time;
  uint16_t predecessor;
  uint8_t status;  // 3 unreached, 2 candidate, 1 settled
  uint8_t link_type;
};
struct table_slot {
  uint16_t cost;
  uint16_t node;
};
struct place_entry {
  char name[26];
  uint16_t x;
  uint16_t y;
};
struct border_segment {
  uint16_t x1, y1, x2, y2;
};
static_assert(sizeof(link_record) == 8);
static_assert(sizeof(work_record) == 8);
static_assert(sizeof(place_entry) == 30);
static_assert(sizeof(border_segment) == 8);

enum : uint8_t { STATUS_SETTLED = 1, STATUS_CANDIDATE = 2, STATUS_UNREACHED = 3 };

extern link_record* pointer_segment;           // link_count + 1 records (end marker)
extern first_link_record* pointer_eerste_rec;  // per node, node n at n - 1
extern coord_record* pointer_coord;
extern uint16_t* pointer_ingang;   // PLACES record per node, 0 = none
extern uint8_t* pointer_weg_type;  // road_type per link
// The search's work records and candidate table are the thread's own, as
// the search's state is (route.h); the loader allocates the planner's.
extern thread_local constinit work_record* pointer_kortste;  // per node
extern thread_local constinit table_slot* pointer_tabel_2;   // candidate table (grows when needed)
// Slots of pointer_tabel_2 in use (1024, doubled when the frontier needs it).
extern thread_local constinit uint32_t table_slots;
extern thread_local constinit uint32_t table_capacity;  // slots allocated in pointer_tabel_2
extern place_entry* pointer_plaats;                     // entry 0, place list, added places

extern uint16_t link_count;
extern uint16_t node_count;
extern int32_t map_x_min, map_y_min, map_x_max, map_y_max;
extern uint16_t speed_table[17];   // entries 1..16
extern uint16_t colour_table[41];  // entries 1..40

// The links of every node in the order the search expands them, built once
// from the link indexes beside them: node n's entries start at
// link_adjacency[adjacency_of[n - 1].first], first the `forward` links it
// leaves as first node (array order), then the `backward` links it reaches
// as second node (its next_in chain). Each entry keeps what the search reads
// of the link: the other node, the length, the road type (a copy, which
// refresh_link_adjacency_types brings up to date) and whether the link is
// followed from its second node. Sized for the largest network the files hold.
struct adjacent_link {
  uint16_t node;
  uint16_t length;
  uint8_t road_type;
  uint8_t backward;  // 1 when the node is the link's second node
};
struct adjacency_range {
  uint32_t first;
  uint16_t forward, backward;
};
constexpr uint32_t adjacency_capacity = 2u * 65535u;
extern adjacent_link link_adjacency[adjacency_capacity];
extern adjacency_range adjacency_of[65535];

extern border_segment* border_segments;
extern uint32_t border_count;
extern int32_t place_count;        // entries read from the place list
extern int32_t added_place_count;  // entries added by commands after them

// The PLACES file, open from start-up to shutdown.
extern FILE* places_file;

// A road_type byte holds a road kind (1 to 16, the entry of speed_table and
// colour_table) and a class: 0 first-to-second only, 1 both ways, 2
// second-to-first only; plus 3 while the link is blocked and plus 6 while it
// lies on a fixed route. Road type 0 (and any above 192) has no valid class.
inline int road_kind(uint8_t t) { return static_cast<uint16_t>(t - 1) % 16 + 1; }
inline int road_class(uint8_t t) { return static_cast<uint16_t>(t - 1) / 16; }
constexpr int blocked_class_offset = 3;
constexpr int route_class_offset = 6;
// What blocking and the route mark add to a road_type.
constexpr uint8_t blocked_type_offset = 16 * blocked_class_offset;
constexpr uint8_t route_type_offset = 16 * route_class_offset;

// The entries of colour_table after the road kinds' (entries 1 to 16).
enum colour_entry : int16_t {
  colour_background = 17,     // the map and the menu bar
  colour_route = 18,          // the route (entry 1 when this is 0) and the leg figures
  colour_trip = 19,           // the trip totals
  colour_rubber_band = 20,    // Zoom's band
  colour_place_list = 21,     // the names of the place list
  colour_blocked = 22,        // blocked links
  colour_bar_text = 23,       // the bar's labels and the node number line
  colour_bar_highlight = 24,  // the bar's highlight and notice, node name, Coord texts, help frame
  colour_isochrone_first = 25,
  colour_isochrone_last = 31,  // the seven isochrone bands, nearest first
  colour_annotation = 32,      // the scale bar, the added places' names, the node label
  colour_border = 33,          // BORDER lines
  colour_crosshair = 34,       // the keyboard pointer's arrow
  colour_block_pick = 35,      // the link Block would toggle (0: as after the toggle)
};
// The colour number of an entry (1 to 40).
inline int16_t colour_of(int entry) { return static_cast<int16_t>(colour_table[entry]); }

// The entry in which the map shows a link of this road_type: its road kind's
// while open, colour_blocked while blocked, colour_route (or entry 1 when
// that is 0) while on a fixed route. A road_type without a valid class counts
// as a route link.
inline int16_t link_colour_entry(uint8_t road_type) {
  const int c = road_class(road_type);
  if (c < blocked_class_offset) return static_cast<int16_t>(road_kind(road_type));
  if (c < route_class_offset) return colour_blocked;
  return colour_table[colour_route] != 0 ? colour_route : 1;
}

// The parameter file (state/parameters.h holds what is read; the slots are
// named in network/files.h).
// Converts a parameter token as the parameter file's numbers are converted:
// optional blanks, sign and digits, kept to 16 bits (two's complement).
int16_t convert_parameter_number(const std::string& token);
// Opens parameter_file_name and reads its tokens; fewer than eleven is fatal.
void read_parameter_file();
// The files the parameter file names (and the help file) are looked for
// beside the parameter file first, then as named, from the current
// directory; an absolute name, or a parameter file in the
// current directory, gives one place only. open_named_file opens the first
// place that holds the file; named_file_path is the path to take (the first
// place that holds it, else the last); named_file_places lists the places
// for a message: "DIR/NAME or NAME".
FILE* open_named_file(const std::string& name, const char* mode);
std::string named_file_path(const std::string& name);
std::string named_file_places(const std::string& name);
// Lines 6, 7 and 8 into time_percentage, distance_factor and coordinate_factor.
void convert_parameter_lines();
// time_percentage kept within 0..100; distance_percentage = 100 - time_percentage.
void limit_percentages();
// The relative file names of the parameter lines (the network's files, not
// the "*" of a file left out) taken relative to `directory`.
void resolve_parameter_names(const std::string& directory);

// The one sequence for every program, test and benchmark that loads a
// network, in two steps as the start-up takes them (it probes the mouse in
// between). read_network_parameters reads the parameter file `path` (file
// names in it taken relative to its directory, or with `names_in_place` as
// they stand, relative to the current directory, as the planner reads
// them) and converts and limits the settings of lines 6 to 8; load_parameter_network then loads the network
// (load_network), opens the PLACES file and keeps it open, and loads
// BORDER and the place list. load_network_from takes both steps.
void read_network_parameters(const std::string& path, bool names_in_place = false);
void load_parameter_network();
void load_network_from(const std::string& path);

// Loads LINKS, NODES, SPEED/COLOR and ROADTYPES, named by the parameter
// lines parameter_links, parameter_nodes, parameter_speed_colour and
// parameter_road_types, and builds the model; any failure goes to fatal_error.
// Progress lines are written with the graphics text output on the last text
// row but one (video_config.text_rows - 1). Besides the read errors, data
// that would crash or mislead later is refused with a message naming the
// file and record: unsorted or misordered LINKS records, node number 0,
// more than 65535 links or 32767 nodes, nodes not in ascending x, road types
// outside 1 to 48, SPEED/COLOR speeds above 65535 and colours above 255.
void load_network();
void allocate_work_arrays();
void free_work_arrays();
void build_link_indexes();
// Builds the adjacency from pointer_segment and pointer_eerste_rec
// (build_link_indexes calls it); link_adjacency_is_current tells whether it
// was built for the arrays in use now.
void build_link_adjacency();
bool link_adjacency_is_current();
// Copies the road types into the adjacency again when any has changed
// since it was built or last refreshed (blocking, route marks, Clear).
void refresh_link_adjacency_types();
// Counts the builds of the adjacency, so that what is derived from a network
// can tell a newly loaded one.
extern uint32_t link_adjacency_generation;
// BORDER (parameter_border) and the place list (parameter_place_list); a
// line starting with "*" means none. Larger files than any network could use
// are refused with a message naming the file and the limit: a BORDER of more
// than max_border_segments (64 segments for each of the most links a network
// holds; 32 MiB), a place list of more than max_place_list_entries (the
// range of the signed 16-bit place count).
constexpr uint32_t max_border_segments = 64u * 65536u;
constexpr int32_t max_place_list_entries = 32767;
void load_border();
void load_place_list();
// Releases border_segments (the planner leaves them to the process end;
// tools and tests that load more than once use this).
void free_border_segments();
