// The shortest-path search: a label-setting search from search_start to
// every node, its open set a bucket per cost.
//
// Everything a search writes is the thread's own (thread_local), so that
// searches on several threads over one network never meet.
//
// The search settles nodes in the order of a sorted table with a movable
// window (pointer_tabel_2, table_slots slots): the live entries by
// decreasing cost, the cheapest taken first, a new or cheaper entry placed
// after the dearer ones and before those of its own cost or less. The
// buckets give the same order without moving entries. The table's window is
// still kept: it is re-centred on the middle slot when an insertion finds it
// at either end ("tabel bottom" at the high end), and when the frontier is
// too large for that the table doubles; a search whose frontier fits 1024
// slots never grows it and behaves exactly as with a fixed table of 1024.
#include <cstdio>
#include <cstring>

#include "network/network.h"
#include "platform/memory.h"
#include "pointer/pointer.h"
#include "route/route.h"
#include "state/command.h"
#include "state/messages.h"
#include "state/parameters.h"

namespace {
constexpr uint32_t base_slots = 1024;

// The weights of the cost mix for the running search, each kept to 0..100
// (the parameter file's reader keeps them there). Within that range a sum
// is non-negative and below 2^31, so the cost of a new path (signed
// division) equals the cost of the same path recomputed with the division
// taken without sign; the candidate's cost kept in node_cost is that cost.
thread_local constinit int32_t mix_distance, mix_time;

// The cost of a path: the percentage mix of distance and time, in 32 bits,
// the quotient kept to 16 bits.
inline uint16_t path_cost(uint16_t d, uint16_t t) {
  const int32_t mix = static_cast<int32_t>(d) * mix_distance + static_cast<int32_t>(t) * mix_time;
  return static_cast<uint16_t>(mix / 100);
}

// The open set: one first-in first-out bucket of candidates per 16-bit cost,
// chained through the nodes. The cheapest candidate is the first of the
// cheapest bucket, which gives the table's order exactly: an entry entering
// the table (or reaching a lower cost) lands before every entry of its cost
// already there, so among equal costs the one that got its cost first is
// taken first. Which buckets hold candidates is kept in three levels of bit
// words (65536, 1024 and 16 bits), so that the next one is found in a few
// steps whatever the costs.
struct cost_bucket {
  uint16_t head, tail;  // first and last node, valid while size > 0
  uint16_t size;
};
struct bucket_link {
  uint16_t next, prev;  // neighbours in the node's bucket, 0 = none
};
thread_local constinit cost_bucket buckets[65536] = {};
thread_local constinit bucket_link bucket_links[65536] = {};  // by node number
thread_local constinit uint64_t occupied[1024];               // bit c: bucket c holds candidates
thread_local constinit uint64_t occupied_words[16];           // bit w: occupied[w] is not 0
thread_local constinit uint64_t occupied_groups;              // bit g: occupied_words[g] is not 0
// No candidate costs less than this (the cheapest bucket is searched from here).
thread_local constinit uint32_t lowest_cost;

inline void mark_occupied(uint32_t c) {
  occupied[c >> 6] |= static_cast<uint64_t>(1) << (c & 63);
  occupied_words[c >> 12] |= static_cast<uint64_t>(1) << ((c >> 6) & 63);
  occupied_groups |= static_cast<uint64_t>(1) << (c >> 12);
}
inline void mark_empty(uint32_t c) {
  uint64_t& word = occupied[c >> 6];
  word &= ~(static_cast<uint64_t>(1) << (c & 63));
  if (word) return;
  uint64_t& words = occupied_words[c >> 12];
  words &= ~(static_cast<uint64_t>(1) << ((c >> 6) & 63));
  if (words) return;
  occupied_groups &= ~(static_cast<uint64_t>(1) << (c >> 12));
}
// The cheapest occupied bucket from cost c on; 65536 when there is none.
inline uint32_t occupied_from(uint32_t c) {
  if (c > 65535) return 65536;
  uint32_t w = c >> 6;
  uint64_t bits = occupied[w] & (~static_cast<uint64_t>(0) << (c & 63));
  if (bits) return (w << 6) | static_cast<uint32_t>(__builtin_ctzll(bits));
  uint32_t next = w + 1;
  if (next < 1024) {
    uint64_t words = occupied_words[next >> 6] & (~static_cast<uint64_t>(0) << (next & 63));
    if (words) {
      w = ((next >> 6) << 6) | static_cast<uint32_t>(__builtin_ctzll(words));
      return (w << 6) | static_cast<uint32_t>(__builtin_ctzll(occupied[w]));
    }
    uint32_t group = (next >> 6) + 1;
    uint64_t groups = group < 16 ? occupied_groups & (~static_cast<uint64_t>(0) << group) : 0;
    if (groups) {
      group = static_cast<uint32_t>(__builtin_ctzll(groups));
      w = (group << 6) | static_cast<uint32_t>(__builtin_ctzll(occupied_words[group]));
      return (w << 6) | static_cast<uint32_t>(__builtin_ctzll(occupied[w]));
    }
  }
  return 65536;
}
// The dearest occupied bucket up to cost c; one must exist.
inline uint32_t occupied_up_to(uint32_t c) {
  uint32_t w = c >> 6;
  uint64_t bits = occupied[w] & (~static_cast<uint64_t>(0) >> (63 - (c & 63)));
  if (bits) return (w << 6) | (63 - static_cast<uint32_t>(__builtin_clzll(bits)));
  uint32_t group = w >> 6;
  uint64_t words = (w & 63) ? occupied_words[group] & (~static_cast<uint64_t>(0) >> (64 - (w & 63))) : 0;
  if (!words) {
    uint64_t groups = occupied_groups & ((static_cast<uint64_t>(1) << group) - 1);
    group = 63 - static_cast<uint32_t>(__builtin_clzll(groups));
    words = occupied_words[group];
  }
  w = (group << 6) | (63 - static_cast<uint32_t>(__builtin_clzll(words)));
  return (w << 6) | (63 - static_cast<uint32_t>(__builtin_clzll(occupied[w])));
}

inline void bucket_append(uint16_t c, uint16_t node) {
  cost_bucket& b = buckets[c];
  bucket_link& l = bucket_links[node];
  l.next = 0;
  if (b.size++ == 0) {
    b.head = b.tail = node;
    l.prev = 0;
    mark_occupied(c);
  } else {
    bucket_links[b.tail].next = node;
    l.prev = b.tail;
    b.tail = node;
  }
  if (c < lowest_cost) lowest_cost = c;
}
inline void bucket_remove(uint16_t c, uint16_t node) {
  cost_bucket& b = buckets[c];
  const bucket_link l = bucket_links[node];
  if (l.prev)
    bucket_links[l.prev].next = l.next;
  else
    b.head = l.next;
  if (l.next)
    bucket_links[l.next].prev = l.prev;
  else
    b.tail = l.prev;
  if (--b.size == 0) mark_empty(c);
}
// Takes the first node of the cheapest bucket, with its cost.
inline uint16_t bucket_take_cheapest(uint16_t* cost) {
  const uint32_t c = occupied_from(lowest_cost);
  lowest_cost = c;
  cost_bucket& b = buckets[c];
  const uint16_t node = b.head;
  b.head = bucket_links[node].next;
  if (b.head) bucket_links[b.head].prev = 0;
  if (--b.size == 0) mark_empty(c);
  *cost = static_cast<uint16_t>(c);
  return node;
}
// Buckets left filled by a search that ended early are emptied.
void empty_buckets() {
  for (uint32_t c = occupied_from(0); c < 65536; c = occupied_from(c + 1)) buckets[c].size = 0;
  std::memset(occupied, 0, sizeof occupied);
  std::memset(occupied_words, 0, sizeof occupied_words);
  occupied_groups = 0;
}

// Where the table would put an entry decides which side of its window moves,
// and so when "tabel bottom" is printed and the table grows. The entry goes
// to the slot after every dearer entry, which is past the window's middle
// when more than half of the candidates cost more than it; that is, when it
// is cheaper than the candidate of rank (count + 1) / 2 counted from the
// cheap end. That candidate's cost is followed as the candidates change:
// median_cost, and median_below, the number of candidates that cost less.
thread_local constinit uint32_t median_cost;
thread_local constinit uint32_t median_below;

// Whether more than half of the candidates cost more than `cost` (some are there).
inline bool more_than_half_dearer(uint16_t cost) {
  const uint32_t rank = (candidate_count + 1) / 2;
  while (median_below >= rank) {
    median_cost = occupied_up_to(median_cost - 1);
    median_below -= buckets[median_cost].size;
  }
  while (median_below + buckets[median_cost].size < rank) {
    median_below += buckets[median_cost].size;
    median_cost = occupied_from(median_cost + 1);
  }
  return cost < median_cost;
}

// Doubles the table until it has at least `needed` slots. Its memory grows as
// the table's would, although the buckets hold the candidates now.
void grow_table(uint32_t needed) {
  uint32_t slots = table_slots;
  while (slots < needed) slots *= 2;
  if (slots > table_capacity) {
    table_slot* grown = platform_realloc_array(pointer_tabel_2, static_cast<size_t>(slots));
    if (!grown) fatal_errorf("Not enough memory to reallocate  pointer_tabel_2");
    pointer_tabel_2 = grown;
    table_capacity = slots;
  }
  table_slots = slots;
}

// The window moves to start at the middle slot.
void move_window_to_centre() {
  window_low = table_slots / 2;
  window_high = window_low + candidate_count;
}

// Re-centring; when the entries and the floor would not fit from the middle
// slot on, the table doubles first.
void recentre() {
  if (table_slots / 2 + candidate_count > table_slots) grow_table(2 * candidate_count);
  move_window_to_centre();
}

// A new candidate. The window moves as the table's: re-centred at either end
// ("tabel bottom" at the high end), then widened on the side the entry's
// slot is nearer to.
[[gnu::cold, gnu::noinline]] void recentre_at_the_low_end() { recentre(); }
[[gnu::cold, gnu::noinline]] void recentre_at_the_high_end() {
  std::fputs("tabel bottom\n", console_output);
  recentre();
}
[[gnu::cold, gnu::noinline]] void grow_at_the_high_end() {
  // The floor is in the last slot: there is no room above it. The table
  // doubles and the window moves to its middle.
  grow_table(2 * table_slots);
  move_window_to_centre();
}

inline void insert_candidate(uint16_t cost, uint16_t node) {
  if (window_low == 1)
    recentre_at_the_low_end();
  else if (window_high == table_slots)
    recentre_at_the_high_end();
  if (candidate_count > 0 && more_than_half_dearer(cost)) {
    if (window_high == table_slots) grow_at_the_high_end();
    window_high++;
  } else {
    window_low--;
  }
  if (candidate_count == 0) {
    median_cost = cost;
    median_below = 0;
  } else if (cost < median_cost) {
    median_below++;
  }
  bucket_append(cost, node);
  candidate_count++;
}

// A candidate's cost dropped from old_cost to new_cost: it goes to the end of
// its new bucket. The window does not change.
inline void move_candidate(uint16_t node, uint16_t old_cost, uint16_t new_cost) {
  bucket_remove(old_cost, node);
  bucket_append(new_cost, node);
  median_below += (new_cost < median_cost) - (old_cost < median_cost);
}

// Road classes followed from first to second node: 0, 1, 6, 7 (one-way
// forward and two-way, unmarked or on a route); from second to first: 1, 2,
// 7, 8. Blocked classes (3..5, 9..11) and road type 0 or above 192 are never
// followed; neither is a road kind whose speed is 0.
constexpr uint16_t forward_classes = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 7);
constexpr uint16_t backward_classes = (1u << 1) | (1u << 2) | (1u << 7) | (1u << 8);

// Per direction and road type (index 256 * backward + road type), the
// multiplier that gives a link's time without a division:
// floor(length * 50 / speed) = (length * 50 * rate) >> 40 with
// rate = floor(2^40 / speed) + 1, exact because length * 50 * speed is
// below 2^40. A rate of 0 marks a link that is not followed that way.
thread_local constinit uint64_t link_rate[512];

void fill_rates() {
  uint64_t kind_rate[17];
  for (int k = 1; k <= 16; k++)
    kind_rate[k] = speed_table[k] ? (static_cast<uint64_t>(1) << 40) / speed_table[k] + 1 : 0;
  for (int t = 0; t < 256; t++) {
    const int cls = road_class(static_cast<uint8_t>(t));
    uint64_t rate = kind_rate[road_kind(static_cast<uint8_t>(t))];
    link_rate[t] = cls <= 11 && ((forward_classes >> cls) & 1) ? rate : 0;
    link_rate[256 + t] = cls <= 11 && ((backward_classes >> cls) & 1) ? rate : 0;
  }
}

// The search's own copy of what the relaxation reads of every node, by node
// number, kept beside the work records (which hold the same and are what the
// rest of the program reads): the status, and the cost of a candidate. A
// byte and a word per node stay in the first-level cache far better than
// the records, so that the status of most neighbours is read from there.
thread_local constinit uint8_t node_status[65536];
thread_local constinit uint16_t node_cost[65536];

// Offers `neighbour` (not settled) the path through the node being expanded,
// whose record is `from`, over a link of `length` and road type `road_type`.
inline void relax_link(const work_record& from, uint16_t from_node, uint16_t length, uint8_t road_type,
                       uint64_t rate, work_record& next, uint16_t neighbour) {
  uint16_t d = static_cast<uint16_t>(from.distance + length);
  uint16_t t = static_cast<uint16_t>(
      from.time + static_cast<uint32_t>((static_cast<uint64_t>(length) * 50u * rate) >> 40));
  uint16_t new_cost = path_cost(d, t);
  if (node_status[neighbour] == STATUS_UNREACHED) {
    next = work_record{d, t, from_node, STATUS_CANDIDATE, road_type};
    node_status[neighbour] = STATUS_CANDIDATE;
    node_cost[neighbour] = new_cost;
    insert_candidate(new_cost, neighbour);
  } else {
    const uint16_t old_cost = node_cost[neighbour];
    // An equally cheap path never replaces the one found first.
    if (new_cost >= old_cost) return;
    next.distance = d;
    next.time = t;
    next.predecessor = from_node;
    next.link_type = road_type;
    node_cost[neighbour] = new_cost;
    move_candidate(neighbour, old_cost, new_cost);
  }
}
}  // namespace

void shortest_path_search() {
  if (!link_adjacency_is_current()) build_link_adjacency();
  refresh_link_adjacency_types();
  // The arrays do not move during a search (only the table may grow).
  const adjacent_link* const adjacency = link_adjacency;
  work_record* const work = pointer_kortste;
  fill_rates();
  mix_time = time_percentage < 0 ? 0 : time_percentage > 100 ? 100 : time_percentage;
  mix_distance = distance_percentage < 0 ? 0 : distance_percentage > 100 ? 100 : distance_percentage;

  for (uint32_t n = 0; n < node_count; n++) work[n].status = STATUS_UNREACHED;
  std::memset(node_status + 1, STATUS_UNREACHED, node_count);
  node_status[search_start] = STATUS_SETTLED;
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
  if (occupied_groups) empty_buckets();
  lowest_cost = 65536;
  search_iteration = 1;

  for (;;) {
    search_iteration++;
    const uint16_t node = current_node;
    const work_record from = work[node - 1];
    // The links leaving the node as first node, then those reaching it as
    // second node, in the order of the link indexes.
    const adjacency_range range = adjacency_of[node - 1];
    const uint32_t end = range.first + range.forward + range.backward;
    for (uint32_t e = range.first; e < end; e++) {
      const adjacent_link a = adjacency[e];
      if (node_status[a.node] <= STATUS_SETTLED) continue;
      const uint64_t rate = link_rate[a.backward << 8 | a.road_type];
      if (rate) relax_link(from, node, a.length, a.road_type, rate, work[a.node - 1], a.node);
    }

    if (candidate_count == 0) return;
    // The cheapest candidate is settled; the table's window loses its
    // cheapest slot.
    uint16_t cost;
    current_node = bucket_take_cheapest(&cost);
    if (cost < median_cost) median_below--;
    // The links of the candidate likely to be taken next, and where the links
    // of the one after it lie, are fetched while this one is expanded.
    {
      uint32_t c = cost;
      uint16_t ahead = buckets[c].size ? buckets[c].head : 0;
      if (!ahead && (c = occupied_from(c + 1)) < 65536) ahead = buckets[c].head;
      if (ahead) {
        __builtin_prefetch(&link_adjacency[adjacency_of[ahead - 1].first]);
        uint16_t after = bucket_links[ahead].next;
        if (!after && (c = occupied_from(c + 1)) < 65536) after = buckets[c].head;
        if (after) __builtin_prefetch(&adjacency_of[after - 1]);
      }
    }
    work[current_node - 1].status = STATUS_SETTLED;
    node_status[current_node] = STATUS_SETTLED;
    window_high--;
    candidate_count--;

    if (menu_choice == menu_route && search_progress && search_iteration % 512 == 0) {
      search_progress();
      if (left_button_down() || right_button_down()) {
        abort_flag = 1;
        return;
      }
    }
  }
}
