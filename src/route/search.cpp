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

namespace {
constexpr uint32_t base_slots = 1024;

inline table_slot& slot(uint32_t s) { return pointer_tabel_2[s - 1]; }

// The weights of the cost mix for the running search, each kept to 0..100
// (the parameter file's reader keeps them there). Within that range a sum
// is non-negative and below 2^31, so the cost of a new path (signed
// division) and the cost recomputed for a stored path (unsigned division)
// agree, which finding a candidate's table entry relies on.
int32_t mix_distance, mix_time;

// The cost of a path: the percentage mix of distance and time, in 32 bits,
// the quotient kept to 16 bits.
inline uint16_t path_cost(uint16_t d, uint16_t t) {
  return (uint16_t)(((int32_t)d * mix_distance + (int32_t)t * mix_time) / 100);
}
// The same sum with the division taken without sign, as the cost of a
// stored path is recomputed when a candidate improves.
inline uint16_t stored_cost(uint16_t d, uint16_t t) {
  return (uint16_t)((uint32_t)((int32_t)d * mix_distance + (int32_t)t * mix_time) / 100u);
}

// The first slot after `lower` whose cost is at most target_cost (the dearest
// slot when even that one is).
//
// The costs fall from the dearest slot to the floor at window_high, so the
// slot sought is the one boundary between dearer slots and the others; any
// search finds the same. New and improved candidates mostly land near the
// cheap end, so the search gallops from the floor towards the dear end and
// then halves the bracket it found.
inline uint32_t find_table_slot(uint32_t lower, uint16_t target_cost) {
  if (slot(window_low).cost <= target_cost) return window_low;
  // Invariants: slot `cheap` costs at most target_cost; every slot from
  // `dear` down to lower + 1 costs more (dear = lower stands for none).
  uint32_t cheap = window_high;
  uint32_t dear = lower;
  for (uint32_t step = 1; cheap - dear > step; step *= 2) {
    uint32_t probe = cheap - step;
    if (slot(probe).cost > target_cost) {
      dear = probe;
      break;
    }
    cheap = probe;
  }
  uint32_t count = cheap - dear;  // candidates dear + 1 .. cheap, the answer among them
  uint32_t first = dear + 1;
  while (count > 1) {
    uint32_t half = count / 2;
    uint32_t dearer = slot(first + half - 1).cost > target_cost;
    first += half & (0u - dearer);
    count -= half;
  }
  return first;
}

// Slots from .. to move one slot up.
inline void shift_up(uint32_t from, uint32_t to) {
  if (to - from < 8) {
    for (uint32_t s = to + 1; s > from; s--) slot(s) = slot(s - 1);
    return;
  }
  std::memmove(&slot(from + 1), &slot(from), (to - from + 1) * sizeof(table_slot));
}
// Slots from .. to move one slot down (nothing when to < from).
inline void shift_down(uint32_t from, uint32_t to) {
  if (to < from) return;
  if (to - from < 8) {
    for (uint32_t s = from; s <= to; s++) slot(s - 1) = slot(s);
    return;
  }
  std::memmove(&slot(from - 1), &slot(from), (to - from + 1) * sizeof(table_slot));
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
    shift_up(pos, window_high);
    window_high++;
  } else {
    shift_down(window_low, pos - 1);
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
  if (new_pos > old_pos) shift_down(old_pos + 1, new_pos);
  slot(new_pos) = table_slot{new_cost, node};
}

// Road classes followed from first to second node: 0, 1, 6, 7 (one-way
// forward and two-way, unmarked or on a route); from second to first: 1, 2,
// 7, 8. Blocked classes (3..5, 9..11) and road type 0 or above 192 are never
// followed; neither is a road kind whose speed is 0.
constexpr uint16_t forward_classes = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 7);
constexpr uint16_t backward_classes = (1u << 1) | (1u << 2) | (1u << 7) | (1u << 8);

// Per road type and direction, the multiplier that gives a link's time
// without a division: floor(length * 50 / speed) = (length * 50 * rate) >> 40
// with rate = floor(2^40 / speed) + 1, exact because length * 50 * speed is
// below 2^40. A rate of 0 marks a link that is not followed that way.
uint64_t forward_rate[256];
uint64_t backward_rate[256];

void fill_rates() {
  uint64_t kind_rate[17];
  for (int k = 1; k <= 16; k++) kind_rate[k] = speed_table[k] ? ((uint64_t)1 << 40) / speed_table[k] + 1 : 0;
  for (int t = 0; t < 256; t++) {
    const int cls = road_class(static_cast<uint8_t>(t));
    uint64_t rate = kind_rate[road_kind(static_cast<uint8_t>(t))];
    forward_rate[t] = cls <= 11 && ((forward_classes >> cls) & 1) ? rate : 0;
    backward_rate[t] = cls <= 11 && ((backward_classes >> cls) & 1) ? rate : 0;
  }
}

// Offers `neighbour` (not settled) the path through the node being expanded,
// whose record is `from`, over a link of `length` and road type `road_type`.
inline void relax_link(const work_record& from, uint16_t from_node, uint16_t length, uint8_t road_type, uint64_t rate,
                       work_record& next, uint16_t neighbour) {
  uint16_t d = (uint16_t)(from.distance + length);
  uint16_t t = (uint16_t)(from.time + (uint32_t)(((uint64_t)length * 50u * rate) >> 40));
  uint16_t new_cost = path_cost(d, t);
  if (next.status == STATUS_UNREACHED) {
    next = work_record{d, t, from_node, STATUS_CANDIDATE, road_type};
    insert_candidate(new_cost, neighbour);
  } else {
    uint16_t old_cost = stored_cost(next.distance, next.time);
    // An equally cheap path never replaces the one found first.
    if (new_cost >= old_cost) return;
    next.distance = d;
    next.time = t;
    next.predecessor = from_node;
    next.link_type = road_type;
    move_candidate(neighbour, old_cost, new_cost);
  }
}
}  // namespace

void shortest_path_search() {
  // The arrays do not move during a search (only the table may grow).
  const link_record* const links = pointer_segment;
  const first_link_record* const first = pointer_eerste_rec;
  const uint8_t* const types = pointer_weg_type;
  work_record* const work = pointer_kortste;
  fill_rates();
  mix_time = time_percentage < 0 ? 0 : time_percentage > 100 ? 100 : time_percentage;
  mix_distance = distance_percentage < 0 ? 0 : distance_percentage > 100 ? 100 : distance_percentage;

  for (uint32_t n = 0; n < node_count; n++) work[n].status = STATUS_UNREACHED;
  work_record& start = work[search_start - 1];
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
    const uint16_t node = current_node;
    const work_record from = work[node - 1];
    const first_link_record index = first[node - 1];
    // Links leaving the node as first node lie together from first_out.
    for (uint32_t i = index.first_out; links[i].first_node == node; i++) {
      const link_record& link = links[i];
      work_record& next = work[link.second_node - 1];
      if (next.status <= STATUS_SETTLED) continue;
      uint64_t rate = forward_rate[types[i]];
      if (rate) relax_link(from, node, link.length, types[i], rate, next, link.second_node);
    }
    // Links reaching it as second node: the next_in chain from first_in; 0
    // leads to the end marker, whose nodes are 0.
    for (uint32_t i = index.first_in; links[i].second_node == node;) {
      const link_record& link = links[i];
      work_record& next = work[link.first_node - 1];
      if (next.status > STATUS_SETTLED) {
        uint64_t rate = backward_rate[types[i]];
        if (rate) relax_link(from, node, link.length, types[i], rate, next, link.first_node);
      }
      i = link.next_in ? link.next_in : link_count;
    }

    if (candidate_count == 0) return;
    // The cheapest candidate is settled; its slot becomes the new floor.
    table_slot& cheapest = slot(window_high - 1);
    current_node = cheapest.node;
    work[current_node - 1].status = STATUS_SETTLED;
    cheapest.cost = 0;
    window_high--;
    candidate_count--;

    if (menu_choice == menu_route && search_iteration % 512 == 0) {
      route_hover_step();
      if (left_button_down() || right_button_down()) {
        abort_flag = 1;
        return;
      }
    }
  }
}
