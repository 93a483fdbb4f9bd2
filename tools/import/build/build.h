// The phases between the data read and the network written: the graph of
// the roads on the 100 m grid, fitting it into the planner's limits, the
// numbered network, the names and places, and the border. What they share
// is declared here; each phase lives in its own file:
//
//   chains.cpp  roads into chains; a link's source geometry along its chain
//   extent.cpp  where the network lies; the 100 m grid
//   graph.cpp   the chains into links and nodes on the grid; small pieces
//               and --strongly-connected
//   components.cpp  the arcs out of every node; strongly connected parts
//   junctions.cpp  junctions generalised for the cells; every node a cell
//   fit.cpp     tolerance, kinds and the distance unit that make it fit;
//               long links cut
//   budget.cpp  the most important ways within a budget of nodes and links
//   ferries.cpp car ferries joined to the roads they reach
//   build.cpp   build_network: the phases in order; nodes and links numbered
//   places.cpp  PLACES records of the nodes and the place list
//   border.cpp  border lines on the grid
#pragma once

#include <cstdint>
#include <functional>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import.h"
#include "workers.h"

namespace importer {

constexpr double grid_m = 100.0;      // one coordinate unit
constexpr int max_link_units = 6553;  // a link's length in whole units, stored in tenths

struct union_find {
  std::vector<uint32_t> parent;
  explicit union_find(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  uint32_t find(uint32_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  }
  void unite(uint32_t a, uint32_t b) {
    a = find(a), b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// A maximal run of road between junctions, with one kind, direction and
// name: its vertices are chain_list::vertex from `first` on, `count` of them.
struct chain {
  uint64_t first;
  uint32_t count;
  uint8_t kind;
  int8_t direction;  // relative to the order of vertices
  uint32_t name, ref;
};
// A chain as make_chains' list shows it.
struct chain_view {
  std::span<const uint32_t> vertices;
  std::span<const double> along;  // metres from the first vertex (none once dropped)
  uint8_t kind;
  int8_t direction;
  uint32_t name, ref;
};
// The chains of a network, their vertices and the metres along them (from
// the ways' measured steps) in one array each: no storage of their own.
struct chain_list {
  std::vector<chain> items;
  std::vector<uint32_t> vertex;
  std::vector<double> along;
  size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  chain_view operator[](size_t i) const {
    const chain& c = items[i];
    return {
        {vertex.data() + c.first, c.count},
        along.empty() ? std::span<const double>{} : std::span<const double>{along.data() + c.first, c.count},
        c.kind,
        c.direction,
        c.name,
        c.ref};
  }
  chain_view at(size_t i) const {
    if (i >= items.size()) throw std::out_of_range("chain_list::at");
    return (*this)[i];
  }
  // The metres along the chains are for building the graph: the links
  // have theirs.
  void drop_along() { std::vector<double>().swap(along); }
};

// A link before numbering: vertices (union-find roots) and metres. Its
// source geometry is the vertices `from` to `to` of chain `chain`, or the
// part of them between the shares `piece_from` and `piece_to` of its
// length when a long link was cut into pieces.
struct raw_link {
  uint32_t a, b;
  double metres;
  uint8_t kind;
  int8_t direction;  // +1 a to b only, -1 b to a only, 0 both
  uint32_t name, ref;
  uint32_t chain = 0, from = 0, to = 0;
  double piece_from = 0, piece_to = 1;
  // The length merged junctions carry into the link (lengths.cpp): apart
  // from metres while the junctions are generalised, so that the nodes'
  // places are chosen by the roads' own lengths, then added to them.
  double carried = 0;
};

// Where the network lies: the roads' box, the box that border and places
// are kept inside, and the offset of coordinate 0, all in projected metres.
struct grid_extent {
  double min_x, min_y, max_x, max_y;          // the roads, metres
  double clip_x0, clip_y0, clip_x1, clip_y1;  // border and places are kept inside
  double off_x, off_y;
};

// What became of the nodes' places on the 100 m cells (junctions.cpp).
struct position_counts {
  uint64_t merged = 0;     // nodes merged into junctions
  uint64_t junctions = 0;  // the junctions they became
  uint64_t moved = 0;      // nodes moved to a free cell
  uint64_t shape = 0;      // shape points dropped where their cell was taken
  uint64_t parallel = 0;   // links equal to another after merging, dropped
  uint64_t dead_ends = 0;  // short dead-end links in a crowd of nodes, dropped
  uint64_t crowded = 0;    // nodes of crowded junctions moved beyond a cell's diagonal
  uint64_t too_dense = 0;  // nodes that found no free cell near enough
};

// A node merged into a junction: the junction's node index and where the
// node really lay.
struct merged_member {
  uint32_t node;
  point_m at;
};

// The network in metres with nodes as union-find roots of vertices.
struct grid_graph {
  std::vector<raw_link> links;
  std::vector<uint32_t> node_vertex;   // node index -> representative vertex
  std::vector<int> node_x, node_y;     // grid
  std::vector<point_m> node_m;         // where the node really lies; a junction's merged position
  std::vector<char> node_merged;       // a junction of merged nodes: its links' lines end at node_m
  std::vector<merged_member> members;  // the true places of the merged nodes
  position_counts positions;
  std::vector<point_m> dense_places;  // nodes that found no cell near enough
  uint64_t self_loops = 0, small_components = 0, cut_off = 0;
  // The largest strongly connected part (nodes) of the graph as it was
  // made, and the nodes it had then.
  uint64_t strong_nodes = 0, nodes_before_strong = 0;
};

// A link with its node numbers and the index of its raw link.
struct numbered_link {
  stored_link link;
  uint32_t source;
};

// ---------------------------------------------------------------- chains.cpp
// Douglas-Peucker: marks the points of pts that must stay.
void simplify(const std::vector<vertex>& vs, std::span<const uint32_t> pts, double tol,
              std::vector<char>& keep);
// Splits the roads of the kept kinds at shared vertices and merges runs
// that agree; with `ways_kept`, only the ways it marks (by way index).
// Needs the ways measured (measure_ways).
chain_list make_chains(const source_data& d, const bool* kept, const std::vector<char>* ways_kept = nullptr);
// The source geometry of a link from its vertex a to b, projected metres.
std::vector<point_m> link_points(const source_data& d, const chain_list& chains, const raw_link& l);
// The point at `share` (0 to 1) of a line's length.
point_m point_along(const std::vector<point_m>& line, double share);

// ---------------------------------------------------------------- extent.cpp
// The extent of the chains' vertices; fails when they do not fit 16-bit coordinates.
grid_extent make_extent(const options& opt, const source_data& d, const chain_list& chains);
// Border and places fill the planner's first view: the roads' box widened
// to the screen's 4:3 shape, plus the margin.
void set_clip(const options& opt, grid_extent& f);
// A projected coordinate on the grid, kept to 0..65535, and the projected
// coordinate of a grid cell's centre.
int cell(double metres, double offset);
inline double cell_centre(int cell, double offset) { return offset + cell * grid_m; }
// Keeps the box of border and places within the 16-bit grid at the extent's
// offset: the padding is cut, the offset stays.
void clip_to_grid(grid_extent& f);

// ---------------------------------------------------------------- graph.cpp
// Links and nodes of the chains at tolerance `tol`, without self-loops, and
// with --strongly-connected and --min-component applied.
grid_graph make_graph(const options& opt, const source_data& d, const chain_list& chains,
                      const grid_extent& f, double tol, progress_bar& bar);

// ---------------------------------------------------------------- components.cpp
// The arcs out of every node, in the order of the links (a link both ways
// gives its first node's arc, then its second's), all in one array.
struct arc_table {
  std::vector<uint32_t> first;  // node -> its first arc; first[n] ends the last
  std::vector<uint32_t> to;
  std::vector<double> d, t;  // metres, and metres at 50 km/h: only with `speed`
};
arc_table make_arc_table(const grid_graph& g, const int* speed = nullptr);
// The node at a link's other end from node n.
inline uint32_t other_end(const raw_link& l, uint32_t n) { return l.a == n ? l.b : l.a; }
// The links at every node, all in one array: node n's from link[first[n]]
// to link[first[n + 1]].
struct incidence {
  std::vector<uint32_t> first, link;
  explicit incidence(const grid_graph& g);
  size_t degree(uint32_t n) const { return first[n + 1] - first[n]; }
};
// Shortest distances over the arcs' metres from one node as far as a bound,
// holding only the nodes reached (one search per thread at a time); with
// `stop`, the search ends once that node's distance is known.
struct local_search {
  const arc_table* arcs = nullptr;
  std::unordered_map<uint32_t, double> reached;
  std::vector<std::pair<double, uint32_t>> heap;
  explicit local_search(const arc_table& a) : arcs(&a) {}
  double dist(uint32_t v) const;  // INFINITY where not reached
  void from(uint32_t start, double most, uint32_t stop = UINT32_MAX);
};
// The strongly connected components (Tarjan's algorithm without
// recursion): the component of every node and the largest component.
std::vector<uint32_t> strongly_connected_components(const grid_graph& g, uint32_t* largest);

// ---------------------------------------------------------------- junctions.cpp
// A node may lie this far from its true place: one cell's diagonal.
constexpr double max_node_shift_m = 141.43;
// Generalises the junctions for the 100 m cells: nodes in one cell or in
// touching cells joined by short links become one node (the links between
// them contracted, their lengths carried into the links that continue
// them; parallel links that became equal dropped unless direction or kind
// differs); a shape point whose cell is taken is dropped, its line joined;
// any other node whose cell is taken moves to the nearest free cell within
// max_node_shift_m of its true place. Nodes that find none are counted in
// g.positions.too_dense and left where they are.
void generalise_junctions(grid_graph& g, const grid_extent& f);
// Nodes added after generalising (the pieces of long links) on free cells:
// the nearest free cell, however far.
void place_new_nodes(grid_graph& g, const grid_extent& f, size_t first_new);
// The summary's figures of the nodes' places: `net` gets the counts and the
// largest and mean distance of every node from its true place.
void position_figures(const grid_graph& g, const grid_extent& f, network& net);

// ---------------------------------------------------------------- lengths.cpp
// The lengths that merging the nodes of each junction (`junction` numbers
// the junction of every node, `count` of them) carries into every link that
// reaches a junction from outside, so that the routes through it, from it
// and to it keep the lengths of the links contracted; 0 for the others.
std::vector<double> lengths_carried(const grid_graph& g, const std::vector<uint32_t>& junction,
                                    uint32_t count);
// The length of every link in whole units of unit_m, as stored. Along a
// run of links through nodes of two links each (which a route passes
// whole, or starts or ends in) the lengths are rounded as they add up, so
// that the run is within half a unit of its length, not half a unit for
// each link.
std::vector<long> link_units(const grid_graph& g, double unit_m);

// ---------------------------------------------------------------- budget.cpp
// Keeping the most important ways within a budget: the one mechanism for
// the planner's node and link limits (fit.cpp) and for a region with more
// nodes than it has grid cells.
//
// The graph is made once; nodes_of_ways tells which of its nodes lie on
// each way (what keeping the way costs). keep_within_budget then takes the
// candidate ways, most important first: by the length of the road each
// belongs to (the ways of one kind with one road number, else one name),
// then whether it joins parts of what is kept (two or more of its nodes
// kept already), then its own length; with `rank` (one per candidate,
// higher first) that comes before all. A way is taken from those that touch
// a kept node while there are any; else, with growth::anywhere, the most
// important one left starts a new part (growth::joined starts none once
// anything is kept; growth::strongly takes only ways that keep what is
// kept one strongly connected part: both ways from a kept node, or with
// both ends kept). A way is kept when the nodes it adds (those not kept yet)
// and its links (one fewer than its nodes) stay within `limit` together
// with `used`; a way that does not fit is passed over and smaller ones may
// still fit. `used`, `node_kept` (by node, over the graph's nodes) and
// `way_kept` (by way index) are updated; the result is what this call added.
//
// Both limits use it through fit.cpp's select_ways (kinds whole while they
// fit, the next in part with keep_within_budget): for the node limit over
// every way's nodes, for a dense region over the nodes that lie in it, with
// the region's cells as limit.nodes. A network rebuilt from fewer ways has
// no more nodes than were counted (junctions of ways left out can merge
// away), so the counts are an upper bound.
struct way_nodes {
  std::vector<uint64_t> start;  // way -> its first entry in `node`; start[ways] ends the last
  std::vector<uint32_t> node;   // graph nodes along each way, in its order (none twice in a row)
  size_t nodes = 0;             // nodes of the graph
};
way_nodes nodes_of_ways(const source_data& d, const chain_list& chains, const grid_graph& g);
struct budget_use {
  uint64_t nodes = 0, links = 0;
};
enum class growth { anywhere, joined, strongly };
budget_use keep_within_budget(const source_data& d, const way_nodes& wn,
                              const std::vector<uint32_t>& candidates, budget_use limit, budget_use& used,
                              std::vector<char>& node_kept, std::vector<char>& way_kept,
                              growth grow = growth::anywhere, const std::vector<int>* rank = nullptr);
// The largest strongly connected part of the network the kept ways make
// on the graph of `wn` (each way in its direction): its nodes marked in
// `in_part`, and the share of the kept nodes it holds (1 when none is kept).
double strong_part_of_ways(const source_data& d, const way_nodes& wn, const std::vector<char>& way_kept,
                           std::vector<char>& in_part);
// Keeps only the kept ways whose nodes all lie in `in_part`; `node_kept`
// and `used` are counted anew, as keep_within_budget counts them.
void keep_only_part(const source_data& d, const way_nodes& wn, const std::vector<char>& in_part,
                    std::vector<char>& way_kept, std::vector<char>& node_kept, budget_use& used);
// A way's length in metres, from the measured steps.
double way_metres(const source_data& d, uint32_t w);

// ---------------------------------------------------------------- fit.cpp
struct fitted_graph {
  chain_list chains;  // the links' source geometry
  grid_graph g;
  grid_extent f;
  double tolerance = 0;
  int distance_factor = 1;
  std::vector<std::string> dropped;    // kinds given up to fit
  std::vector<std::string> too_dense;  // kinds given up where nodes found no cell
  // When ways had to go: the kinds kept whole, and those kept in part (a
  // kind with its ramps) with the share of their length kept.
  bool selected = false;
  std::vector<std::string> whole;
  std::vector<std::string> partial;  // "kinds: share"
};
// The metres between the vertices of every way, once (data::steps).
void measure_ways(source_data& d);
// Speeds from a speed field: the length-weighted mean per kind.
void mean_speeds(const options& opt, const source_data& d, network& net);
// The network of every kept kind, built once; where it does not fit the
// limits, a higher tolerance on the same chains where that can pay, else
// the kinds kept whole that fit, the most important ways of the next kind
// (keep_within_budget) and the rest given up, kept one strongly connected
// network and filled to the limits by a search over the budget on the
// counts each try measures. Regions too dense for the cells are thinned by
// the same choice. Refuses a network that keeps less than half the limit
// it had to meet. Sets the longest path figures of `net`.
fitted_graph fit_graph(const options& opt, const source_data& d, network& net);
// What cut the largest strongly connected part below 95 % of the nodes
// ("" when it is not).
std::string strong_part_note(const grid_graph& g);
// Cuts links too long for the LINKS file into equal pieces; the nodes
// between them lie on the road.
void split_long_links(const source_data& d, const chain_list& chains, const grid_extent& f, grid_graph& g,
                      double unit_m, network& net);

// ---------------------------------------------------------------- ferries.cpp
// Car ferries: a landing on no kept road joined to the nearest kept road
// point within 1.5 km; ferries that then reach roads at fewer than two
// points left out (before the ways are measured).
void join_ferries(source_data& d, network& net);
// The ferries of the network fitted, for the summary.
void list_ferries(const source_data& d, const fitted_graph& fit, network& net);

// ---------------------------------------------------------------- places.cpp
// PLACES: the road number, then the names of the roads meeting at the node.
void name_nodes(const source_data& d, const grid_graph& g, const std::vector<numbered_link>& links,
                network& net);
// The place list: the settlements inside the first view by importance
// (population, then kind), a label that would overlap a more important
// one's on the full map left out; every named place within the network
// goes to net.named_places with its nearest node.
void list_places(const options& opt, const source_data& d, const grid_extent& f, network& net);

// ---------------------------------------------------------------- border.cpp
// Border lines clipped to the first view, simplified, on the grid.
void trace_border(const source_data& d, const grid_extent& f, double tol, network& net);

std::string join(const std::vector<std::string>& v, const char* sep);

}  // namespace importer
