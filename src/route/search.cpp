// The shortest-path search: a label-setting search from search_start to
// every node, its open set a sorted table with a movable window.
//
// The table pointer_tabel_2 holds table_slots slots, numbered 1 to
// table_slots here (slot s is pointer_tabel_2[s - 1]). The live entries lie
// in slots window_low .. window_high - 1 by decreasing cost, the cheapest
// last; slot window_high holds cost 0, the floor that stops every binary
// search. The window is re-centred on the middle slot when an insertion finds
// it at either end. When the frontier is too large for that, the table
// doubles (the entries keep their order); a search whose frontier fits 1024
// slots never grows it and behaves exactly as with a fixed table of 1024.
#include <cstdio>
#include <cstring>

#include "frame/frame.h"
#include "network/network.h"
#include "platform/memory.h"
#include "route/route.h"
#include "ui/ui.h"

uint16_t search_start;
uint16_t current_node;
uint16_t search_iteration;
uint32_t candidate_count;
uint32_t window_low;
uint32_t window_high;
uint32_t table_slots;

namespace {
constexpr uint32_t base_slots = 1024;

inline table_slot& slot(uint32_t s) { return pointer_tabel_2[s - 1]; }

// The cost of a path: the percentage mix of distance and time, computed in
// 32 bits as two's complement (the percentages may be anything the
// parameter file gives), the quotient kept to 16 bits.
inline uint16_t path_cost(uint16_t d, uint16_t t) {
  uint32_t sum = (uint32_t)d * (uint32_t)distance_percentage + (uint32_t)t * (uint32_t)time_percentage;
  return (uint16_t)((int32_t)sum / 100);
}
// The same sum with the division taken without sign, as the cost of a
// stored path is recomputed when a candidate improves.
inline uint16_t stored_cost(uint16_t d, uint16_t t) {
  uint32_t sum = (uint32_t)d * (uint32_t)distance_percentage + (uint32_t)t * (uint32_t)time_percentage;
  return (uint16_t)(sum / 100);
}

// The first slot after `lower` whose cost is at most target_cost (the dearest
// slot when even that one is).
inline uint32_t find_table_slot(uint32_t lower, uint16_t target_cost) {
  if (slot(window_low).cost <= target_cost) return window_low;
  uint32_t pos = window_high;
  while (pos - 1 > lower) {
    uint32_t mid = (pos + lower) / 2;
    if (slot(mid).cost > target_cost)
      lower = mid;
    else
      pos = mid;
  }
  return pos;
}

// Doubles the table (keeping its slots) until it has at least `needed` slots.
void grow_table(uint32_t needed) {
  uint32_t slots = table_slots;
  while (slots < needed) slots *= 2;
  if (slots > table_capacity) {
    void* grown = platform_realloc(pointer_tabel_2, (size_t)slots * sizeof(table_slot));
    if (!grown) fatal_errorf("Not enough memory to reallocate  pointer_tabel_2");
    pointer_tabel_2 = (table_slot*)grown;
    table_capacity = slots;
  }
  table_slots = slots;
}

// Moves the live entries and the floor so that they start at the middle slot.
void move_window_to_centre() {
  uint32_t centre = table_slots / 2;
  std::memmove(&slot(centre), &slot(window_low), (candidate_count + 1) * sizeof(table_slot));
  window_low = centre;
  window_high = centre + candidate_count;
}

// Re-centring; when the entries and the floor would not fit from the middle
// slot on, the table doubles first.
void recentre() {
  if (table_slots / 2 + candidate_count > table_slots) grow_table(2 * candidate_count);
  move_window_to_centre();
}

// The new entry lands directly before the first entry whose cost is at most
// its own, so among equal costs the one placed first is taken first. Only the
// shorter side of the window is shifted.
void insert_candidate(uint16_t cost, uint16_t node) {
  if (window_low == 1) {
    recentre();
  } else if (window_high == table_slots) {
    std::fputs("tabel bottom\n", stdout);
    recentre();
  }
  uint32_t pos = find_table_slot(window_low, cost);
  if (pos > (window_low + window_high) / 2) {
    if (window_high == table_slots) {
      // The floor is in the last slot: there is no room above it. The table
      // doubles and the window moves to its middle; the shift below stays on
      // the same side, as the window's middle moves with it.
      uint32_t offset = pos - window_low;
      grow_table(2 * table_slots);
      move_window_to_centre();
      pos = window_low + offset;
    }
    std::memmove(&slot(pos + 1), &slot(pos), (window_high - pos + 1) * sizeof(table_slot));
    window_high++;
  } else {
    std::memmove(&slot(window_low - 1), &slot(window_low), (pos - window_low) * sizeof(table_slot));
    window_low--;
    pos--;
  }
  slot(pos) = table_slot{cost, node};
  candidate_count++;
}

// A candidate's cost dropped from old_cost to new_cost: its entry moves
// towards the cheap end, to directly before the first entry whose cost is at
// most new_cost. The window does not change.
void move_candidate(uint16_t node, uint16_t old_cost, uint16_t new_cost) {
  uint32_t pos = find_table_slot(window_low, old_cost);
  if (slot(pos).node != node) {
    if (slot(pos).cost != old_cost && pos > window_low) pos--;
    while (slot(pos).node != node && slot(pos).cost == old_cost && pos < window_high) pos++;
    while (slot(pos).node != node && slot(pos).cost == old_cost && pos > window_low) pos--;
  }
  uint32_t old_pos = pos;
  uint32_t new_pos = find_table_slot(old_pos, new_cost) - 1;
  if (new_pos > old_pos) std::memmove(&slot(old_pos), &slot(old_pos + 1), (new_pos - old_pos) * sizeof(table_slot));
  slot(new_pos) = table_slot{new_cost, node};
}

// Offers `neighbour` the path through current_node and `link`.
inline void relax_link(uint16_t link, uint16_t neighbour, uint16_t speed) {
  const work_record& cur = pointer_kortste[current_node - 1];
  work_record& next = pointer_kortste[neighbour - 1];
  uint16_t length = pointer_segment[link].length;
  uint16_t d = (uint16_t)(cur.distance + length);
  uint16_t t = (uint16_t)(cur.time + (uint32_t)length * 50u / speed);
  uint16_t new_cost = path_cost(d, t);
  if (next.status == STATUS_UNREACHED) {
    next = work_record{d, t, current_node, STATUS_CANDIDATE, pointer_weg_type[link]};
    insert_candidate(new_cost, neighbour);
  } else {
    uint16_t old_cost = stored_cost(next.distance, next.time);
    // An equally cheap path never replaces the one found first.
    if (new_cost >= old_cost) return;
    next.distance = d;
    next.time = t;
    next.predecessor = current_node;
    next.link_type = pointer_weg_type[link];
    move_candidate(neighbour, old_cost, new_cost);
  }
}

// Road classes followed from first to second node: 0, 1, 6, 7 (one-way
// forward and two-way, unmarked or on a route); from second to first: 1, 2,
// 7, 8. Blocked classes (3..5, 9..11) and road type 0 or above 192 are never
// followed; neither is a road kind whose speed is 0.
constexpr uint16_t forward_classes = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 7);
constexpr uint16_t backward_classes = (1u << 1) | (1u << 2) | (1u << 7) | (1u << 8);

// The speed of a link's road kind if the link may be travelled in the
// direction given by `classes`, otherwise 0.
inline uint16_t usable_speed(uint8_t road_type, uint16_t classes) {
  uint16_t cls = (uint16_t)(road_type - 1) / 16;
  if (cls > 11 || !((classes >> cls) & 1)) return 0;
  return speed_table[((uint16_t)(road_type - 1) % 16) + 1];
}
}  // namespace

void shortest_path_search() {
  for (uint32_t n = 0; n < node_count; n++) pointer_kortste[n].status = STATUS_UNREACHED;
  work_record& start = pointer_kortste[search_start - 1];
  start.distance = 0;
  start.time = 0;
  start.predecessor = search_start;
  start.status = STATUS_SETTLED;
  current_node = search_start;

  // A table that grew in an earlier search starts again with 1024 slots (its
  // memory is kept), so that every search behaves the same.
  table_slots = base_slots;
  window_low = window_high = base_slots / 2;
  candidate_count = 0;
  slot(window_low).cost = 0;
  search_iteration = 1;

  for (;;) {
    search_iteration++;
    // Links leaving current_node as first node lie together from first_out.
    const first_link_record& index = pointer_eerste_rec[current_node - 1];
    for (uint32_t i = index.first_out; pointer_segment[i].first_node == current_node; i++) {
      uint16_t other = pointer_segment[i].second_node;
      if (pointer_kortste[other - 1].status <= STATUS_SETTLED) continue;
      uint16_t speed = usable_speed(pointer_weg_type[i], forward_classes);
      if (speed) relax_link((uint16_t)i, other, speed);
    }
    // Links reaching it as second node: the next_in chain from first_in; 0
    // leads to the end marker, whose nodes are 0.
    for (uint32_t i = index.first_in; pointer_segment[i].second_node == current_node;) {
      uint16_t other = pointer_segment[i].first_node;
      if (pointer_kortste[other - 1].status > STATUS_SETTLED) {
        uint16_t speed = usable_speed(pointer_weg_type[i], backward_classes);
        if (speed) relax_link((uint16_t)i, other, speed);
      }
      i = pointer_segment[i].next_in;
      if (i == 0) i = link_count;
    }

    if (candidate_count == 0) return;
    // The cheapest candidate is settled; its slot becomes the new floor.
    table_slot& cheapest = slot(window_high - 1);
    current_node = cheapest.node;
    pointer_kortste[current_node - 1].status = STATUS_SETTLED;
    cheapest.cost = 0;
    window_high--;
    candidate_count--;

    if (menu_choice == 3 && search_iteration % 512 == 0) {
      route_hover_step();
      if (left_button_down() || right_button_down()) {
        abort_flag = 1;
        return;
      }
    }
  }
}
