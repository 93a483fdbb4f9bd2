// Scripted sessions of the planner: a small network on disk, a script of
// mouse and keyboard input, the real program run headless, its snapshots.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/program.h"
#include "in_process.h"
#include "map/map.h"
#include "network/network.h"
#include "network_writer.h"
#include "screen_text.h"
#include "state/command.h"
#include "state/parameters.h"
#include "state/screen.h"
#include "support.h"

// Geometry of the default mode (VGA, 640 x 480, cells of 8 x 16); the map
// area is vga_map_right x vga_map_bottom (in_process.h).
constexpr int bar_y = 8;                                // the middle of the menu bar
inline int cell_x(int cell) { return 56 * cell + 28; }  // the middle of menu cell (or help button) i

enum menu_cell {
  clear_cell,
  shrink_cell,
  zoom_cell,
  route_cell,
  block_cell,
  place_cell,
  coord_cell,
  isodis_cell,
  isotim_cell,
  quit_cell
};

// A network of a few roads over a wide area; coordinates are shown as they
// are stored (coordinate_factor 1).
inline network_description session_network() {
  network_description net;
  net.node(1000, 2000, "West").node(3000, 5000, "North").node(5000, 1000, "South").node(7000, 4000, "East");
  net.node(9000, 3000, "Far East");
  net.link(1, 2, 300).link(2, 4, 400, 2).link(1, 3, 400, 3).link(3, 4, 300).link(4, 5, 200, 5);
  net.coordinate_factor = 1;
  return net;
}

// The start of a session with a mouse: the title's wait ends with the right
// button, which the menu sees released again.
inline const char* mouse_start() { return "press right\nwait 1\nrelease right\nwait 5\n"; }
// Without a mouse a key ends the wait.
inline const char* keyboard_start() { return "key Enter\n"; }

inline std::string click_cell(int cell, const char* button = "left") {
  return "move " + std::to_string(cell_x(cell)) + " " + std::to_string(bar_y) + "\nwait 3\nclick " + button +
         "\nwait 5\n";
}
inline std::string mouse_quit() { return click_cell(quit_cell); }

struct session {
  std::string dir;
  run_result result;

  // Writes the network (unless one is there) and the script, and runs the planner.
  explicit session(const std::string& script, const std::vector<std::string>& options = {},
                   const network_description& net = session_network(), const std::string& name = "") {
    dir = make_test_dir(name);
    write_network(dir, net);
    write_file(dir + "/session.txt", script);
    std::vector<std::string> args = {"--headless", "--script", "session.txt"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(net.parameter_name);
    result = run_program(QUORVEL_BIN, args, dir);
  }

  indexed_png snap(const std::string& name) const {
    indexed_png image;
    std::string error;
    EXPECT_TRUE(read_indexed_png(dir + "/" + name, &image, &error)) << error;
    return image;
  }
};

// The exit notice as the planner prints it.
inline std::string exit_notice() {
  FILE* f = std::tmpfile();
  print_exit_notice(f);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

// How many pixels of colour `colour` a rectangle holds.
inline int count_colour(const indexed_png& p, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += p.at(x, y) == colour;
  return n;
}

// The colour of the bar's highlight (entry 24) in the default palette.
inline int bar_highlight_colour() { return default_colours[colour_bar_highlight - 1]; }

// The menu cells that carry the highlight (entry 24 on the bar's black background).
inline std::vector<int> highlighted_cells(const indexed_png& p) {
  std::vector<int> cells;
  for (int i = 0; i < 10; ++i)
    if (count_colour(p, 56 * i, 0, 56 * i + 55, 15, bar_highlight_colour()) > 56 * 16 / 2) cells.push_back(i);
  return cells;
}

inline bool same_pixels(const indexed_png& a, const indexed_png& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}
inline bool same_rows(const indexed_png& a, const indexed_png& b, int y1, int y2) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = y1; y <= y2; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// The view the planner shows, computed in this process the way the planner
// computes it: the network loaded, the map area of the default mode, the
// full map fitted.
struct view_model {
  explicit view_model(const network_description& net) {
    // Inside the running test's own directory: tests run in parallel.
    std::string dir = make_test_dir() + "/view_model";
    std::filesystem::create_directories(dir);
    load_test_network(dir, net);
    vga_bar_geometry();
    video_config.x_pixels = 640;
    video_config.y_pixels = 480;
    map_y_max += (map_y_max - map_y_min) * cell_height / 480;
    view_x_min = map_x_min;
    view_x_max = map_x_max;
    view_y_min = map_y_min;
    view_y_max = map_y_max;
    menu_choice = 0;
    fit_view();
  }
  ~view_model() { unload_test_network(); }
  void world(int px, int py, int32_t* x, int32_t* y) const {
    screen_to_world(static_cast<int16_t>(px), static_cast<int16_t>(py), x, y);
  }
  // A Zoom from screen corner a to screen corner b, then the map's fit.
  void zoom(int ax, int ay, int bx, int by) const {
    int32_t x1, y1, x2, y2;
    world(ax, ay, &x1, &y1);
    world(bx, by, &x2, &y2);
    auto widen = [](int32_t* a, int32_t* b) {
      if (std::abs(*b - *a) < 4) {
        int32_t m = (*a + *b) / 2;
        *a = m - 2;
        *b = m + 2;
      }
    };
    widen(&x1, &x2);
    widen(&y1, &y2);
    view_x_min = std::min(x1, x2);
    view_x_max = std::max(x1, x2);
    view_y_min = std::min(y1, y2);
    view_y_max = std::max(y1, y2);
    menu_choice = 2;
    fit_view();
  }
  void shrink() const {
    int32_t dx = (view_x_max - view_x_min) / 2, dy = (view_y_max - view_y_min) / 2;
    view_x_min -= dx;
    view_x_max += dx;
    view_y_min -= dy;
    view_y_max += dy;
    menu_choice = 1;
    fit_view();
  }
  // The two Coord texts for a pointer position.
  std::string coord_x(int px, int py) const {
    int32_t x, y;
    world(px, py, &x, &y);
    char b[40];
    std::snprintf(b, sizeof b, "x %8ld     ", static_cast<long>(x));
    return b;
  }
  std::string coord_y(int px, int py) const {
    int32_t x, y;
    world(px, py, &x, &y);
    char b[40];
    std::snprintf(b, sizeof b, "y %8ld     ", static_cast<long>(y));
    return b;
  }
};
