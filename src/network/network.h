// The road network in memory: plain arrays with 16-bit fields.
#pragma once
#include <cstdint>

// Every byte of the LINKS, NODES and ROADTYPES files is stored exclusive-or this mask.
constexpr uint8_t network_scramble_mask = 0xA5;

struct link_record {
  uint16_t first_node;   // the larger node number
  uint16_t second_node;
  uint16_t length;       // distance units (the file's tenths divided by 10)
  uint16_t next_in;      // next link with the same second node; 0 ends the chain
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

extern link_record* pointer_segment;        // link_count + 1 records (end marker)
extern first_link_record* pointer_eerste_rec;  // per node, node n at n - 1
extern coord_record* pointer_coord;
extern uint16_t* pointer_ingang;             // PLACES record per node, 0 = none
extern uint8_t* pointer_weg_type;            // road_type per link
extern work_record* pointer_kortste;         // per node
extern table_slot* pointer_tabel_2;          // candidate table (grows when needed)
extern uint32_t table_capacity;              // slots allocated in pointer_tabel_2
extern place_entry* pointer_plaats;          // entry 0, place list, added places

extern uint16_t link_count;
extern uint16_t node_count;
extern int32_t map_x_min, map_y_min, map_x_max, map_y_max;
extern uint16_t speed_table[17];   // entries 1..16
extern uint16_t colour_table[41];  // entries 1..40

extern border_segment* border_segments;
extern uint32_t border_count;
extern int32_t place_count;        // entries read from the place list
extern int32_t added_place_count;  // entries added by commands after them

inline int road_kind(uint8_t t) { return ((uint16_t)(t - 1) % 16) + 1; }
inline int road_class(uint8_t t) { return (uint16_t)(t - 1) / 16; }

// Loads LINKS, NODES, SPEED/COLOR and ROADTYPES, named by parameter_lines[0],
// [1], [2] and [4], and builds the model; any failure goes to fatal_error.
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
// BORDER (parameter_lines[9]) and the place list (parameter_lines[8]); a
// line starting with "*" means none.
void load_border();
void load_place_list();
// Releases border_segments (the planner leaves them to the process end;
// tools and tests that load more than once use this).
void free_border_segments();
