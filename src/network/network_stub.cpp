// Placeholder definitions until the network loaders land.
#include "network/network.h"
// Defines the map's shared tables, counts and bounds at namespace scope, so the pointers start
// null and the numbers zero, and supplies loaders that return without touching them, which leaves
// callers an empty network.
link_record* pointer_segment;
first_link_record* pointer_eerste_rec;
coord_record* pointer_coord;
uint16_t* pointer_ingang;
uint8_t* pointer_weg_type;
work_record* pointer_kortste;
table_slot* pointer_tabel_2;
place_entry* pointer_plaats;
uint16_t link_count, node_count;
int32_t map_x_min, map_y_min, map_x_max, map_y_max;
uint16_t speed_table[17];
uint16_t colour_table[41];
border_segment* border_segments;
uint32_t border_count;
int32_t place_count, added_place_count;
void load_network() {}
void allocate_work_arrays() {}
void free_work_arrays() {}
void build_link_indexes() {}
void load_border() {}
void load_place_list() {}
