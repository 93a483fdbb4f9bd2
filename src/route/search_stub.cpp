// Placeholder definitions until the search lands.
#include "route/route.h"
uint16_t search_start, current_node, search_iteration;
uint32_t candidate_count, window_low, window_high, table_slots;
void shortest_path_search() {}
