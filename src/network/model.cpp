// The network model's arrays: allocation, release and the link indexes.
#include <algorithm>
#include <cstring>

#include "network/network.h"
#include "platform/memory.h"
#include "state/messages.h"

link_record* pointer_segment;
first_link_record* pointer_eerste_rec;
coord_record* pointer_coord;
uint16_t* pointer_ingang;
uint8_t* pointer_weg_type;
thread_local constinit work_record* pointer_kortste;
thread_local constinit table_slot* pointer_tabel_2;
thread_local constinit uint32_t table_slots;
thread_local constinit uint32_t table_capacity;
place_entry* pointer_plaats;

uint16_t link_count;
uint16_t node_count;
int32_t map_x_min, map_y_min, map_x_max, map_y_max;
uint16_t speed_table[17];
uint16_t colour_table[41];

adjacent_link link_adjacency[adjacency_capacity];
adjacency_range adjacency_of[65535];
uint32_t link_adjacency_generation;

border_segment* border_segments;
uint32_t border_count;
int32_t place_count;
int32_t added_place_count;
FILE* places_file = nullptr;

namespace {
// The arrays and sizes the adjacency was built from.
const link_record* adjacency_links;
const first_link_record* adjacency_indexes;
uint16_t adjacency_link_count, adjacency_node_count;
bool adjacency_built;

// Allocates one array of `count` elements; on failure the message is shown
// and the program ends.
template <typename T>
T* allocate_or_fail(size_t count, const char* message) {
  T* block = platform_alloc_array<T>(count);
  if (!block) {
    std::snprintf(message_buffer, sizeof message_buffer, "%s", message);
    fatal_error();
  }
  return block;
}
}  // namespace

void allocate_work_arrays() {
  // The order decides which message a short memory produces.
  pointer_kortste =
      allocate_or_fail<work_record>(node_count, "Not enough memory to allocate  pointer_kortste");
  pointer_coord = allocate_or_fail<coord_record>(node_count, "Not enough memory to allocate  pointer_coord ");
  pointer_eerste_rec =
      allocate_or_fail<first_link_record>(node_count, "Not enough memory to allocate    pointer_eerste_rec");
  pointer_weg_type = allocate_or_fail<uint8_t>(link_count, "Not enough memory to allocate  pointer_weg_type");
  pointer_ingang = allocate_or_fail<uint16_t>(node_count, "Not enough memory to allocate  pointer_ingang ");
  // The candidate table starts with 1024 slots; the search doubles it when a
  // frontier outgrows it.
  table_slots = 1024;
  pointer_tabel_2 =
      allocate_or_fail<table_slot>(table_slots, "Not enough memory to allocate  pointer_tabel_2");
  table_capacity = table_slots;
  pointer_plaats = allocate_or_fail<place_entry>(1, "Not enough memory to allocate  pointer_plaats");
  std::memset(pointer_plaats, ' ', sizeof(place_entry::name));
  pointer_plaats[0].x = pointer_plaats[0].y = 0;
}

void free_work_arrays() {
  platform_free(pointer_plaats);
  platform_free(pointer_tabel_2);
  platform_free(pointer_ingang);
  platform_free(pointer_weg_type);
  platform_free(pointer_eerste_rec);
  platform_free(pointer_coord);
  platform_free(pointer_kortste);
  platform_free(pointer_segment);
  pointer_plaats = nullptr;
  pointer_tabel_2 = nullptr;
  pointer_ingang = nullptr;
  pointer_weg_type = nullptr;
  pointer_eerste_rec = nullptr;
  pointer_coord = nullptr;
  pointer_kortste = nullptr;
  pointer_segment = nullptr;
  table_slots = table_capacity = 0;
  adjacency_built = false;
}

void free_border_segments() {
  platform_free(border_segments);
  border_segments = nullptr;
  border_count = 0;
}

// first_out: the first link whose first node is the node (the records are
// sorted by first node, so its links follow it). first_in: the head of the
// chain, in file order, of the links whose second node is the node, chained
// through next_in; 0 ends a chain, which is unambiguous because link 0 can
// only ever be a chain's head.
//
// Each chain is appended at its tail; while the indexes are built the tail
// of every node's chain is kept in the node's search work record (distance =
// tail link, status 2 = has a chain), which gives the same chains as walking
// each chain from its head, without the walk's quadratic cost on nodes with
// many incoming links. The work records are reset afterwards.
void build_link_indexes() {
  for (uint32_t n = 0; n < node_count; n++) {
    pointer_eerste_rec[n].first_out = pointer_eerste_rec[n].first_in = 0;
    pointer_kortste[n] = work_record{0, 0, 0, STATUS_UNREACHED, 0};
  }
  uint16_t prev = 0;
  for (uint32_t i = 0; i < link_count; i++) {
    link_record& link = pointer_segment[i];
    uint16_t m = link.first_node;
    if (m != prev) {
      prev = m;
      pointer_eerste_rec[m - 1].first_out = static_cast<uint16_t>(i);
    }
    work_record& tail = pointer_kortste[link.second_node - 1];
    if (tail.status == STATUS_UNREACHED) {
      pointer_eerste_rec[link.second_node - 1].first_in = static_cast<uint16_t>(i);
      tail.status = STATUS_CANDIDATE;
    } else {
      pointer_segment[tail.distance].next_in = static_cast<uint16_t>(i);
    }
    tail.distance = static_cast<uint16_t>(i);
  }
  for (uint32_t n = 0; n < node_count; n++) pointer_kortste[n] = work_record{0, 0, 0, STATUS_UNREACHED, 0};
  build_link_adjacency();
}

namespace {
// The road types as the adjacency holds them, by link.
uint8_t adjacency_types[65535];

// Walks, for each node, the same links the search would walk through the
// indexes: from first_out while the first node is the node, then the
// first_in chain while the second node is the node (0 leads to the end
// marker, whose nodes are 0). Each link is met at most once from each end.
void fill_link_adjacency() {
  const link_record* const links = pointer_segment;
  const uint8_t* const types = pointer_weg_type;
  uint32_t at = 0;
  for (uint32_t n = 0; n < node_count; n++) {
    const uint16_t node = static_cast<uint16_t>(n + 1);
    const uint32_t first = at;
    for (uint32_t i = pointer_eerste_rec[n].first_out; links[i].first_node == node && at < adjacency_capacity;
         i++)
      link_adjacency[at++] = adjacent_link{links[i].second_node, links[i].length, types[i], 0};
    const uint32_t backward = at;
    for (uint32_t i = pointer_eerste_rec[n].first_in;
         links[i].second_node == node && at < adjacency_capacity;) {
      link_adjacency[at++] = adjacent_link{links[i].first_node, links[i].length, types[i], 1};
      i = links[i].next_in ? links[i].next_in : link_count;
    }
    adjacency_of[n] =
        adjacency_range{first, static_cast<uint16_t>(backward - first), static_cast<uint16_t>(at - backward)};
  }
  std::memcpy(adjacency_types, types, link_count);
}
}  // namespace

void build_link_adjacency() {
  fill_link_adjacency();
  adjacency_links = pointer_segment;
  adjacency_indexes = pointer_eerste_rec;
  adjacency_link_count = link_count;
  adjacency_node_count = node_count;
  adjacency_built = true;
  link_adjacency_generation++;
}

namespace {
// Gives link i's entries its road type: the forward one among the first
// node's links (which follow its first_out), the backward one at the link's
// place in the second node's first_in chain, as fill_link_adjacency put them.
void copy_road_type(uint32_t i) {
  const link_record* const links = pointer_segment;
  const uint8_t type = pointer_weg_type[i];
  const uint16_t first = links[i].first_node, second = links[i].second_node;
  if (first >= 1 && first <= node_count) {
    const adjacency_range r = adjacency_of[first - 1];
    const uint32_t from = pointer_eerste_rec[first - 1].first_out;
    if (i >= from && i - from < r.forward) link_adjacency[r.first + (i - from)].road_type = type;
  }
  if (second >= 1 && second <= node_count) {
    const adjacency_range r = adjacency_of[second - 1];
    uint32_t j = pointer_eerste_rec[second - 1].first_in;
    for (uint32_t k = 0; k < r.backward; k++) {
      if (j == i) link_adjacency[r.first + r.forward + k].road_type = type;
      j = links[j].next_in ? links[j].next_in : link_count;
    }
  }
  adjacency_types[i] = type;
}
}  // namespace

// The copy is compared 64 links at a time (64 KiB at most, far less than a
// search reads); only the links whose type changed are looked up.
void refresh_link_adjacency_types() {
  const uint8_t* const types = pointer_weg_type;
  for (uint32_t from = 0; from < link_count; from += 64) {
    const uint32_t to = std::min<uint32_t>(from + 64, link_count);
    if (std::memcmp(adjacency_types + from, types + from, to - from) == 0) continue;
    for (uint32_t i = from; i < to; i++)
      if (adjacency_types[i] != types[i]) copy_road_type(i);
  }
}

bool link_adjacency_is_current() {
  return adjacency_built && adjacency_links == pointer_segment && adjacency_indexes == pointer_eerste_rec &&
         adjacency_link_count == link_count && adjacency_node_count == node_count;
}
