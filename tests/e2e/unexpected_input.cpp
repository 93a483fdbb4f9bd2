// Input at unexpected moments, in scripted sessions: keys typed ahead
// (without a mouse a key is read at whatever poll comes next, so a command's
// first poll may already find Enter), and a script that runs out in the
// middle of a command.
#include <cstring>

#include "route/route.h"
#include "session.h"

namespace {

// Keyboard geometry: the pointer starts on cell 0 of the bar; Right moves it
// one cell.
std::string keyboard_to_cell(int cell) {
  std::string s;
  for (int i = 0; i < cell; ++i) s += "key Right\nwait 1\n";
  return s;
}

// The first Enter runs the command; the second one follows `polls` polls
// later. For some of these counts it arrives at the very first poll of the
// command's pick (the menu's polls in between find no key), for others at a
// later one: every count must choose the node under the pointer.
std::string enter_typed_ahead(int polls) {
  return "key Enter\nwait " + std::to_string(polls) + "\nkey Enter\nwait 20\nsnap picked.png\nwait 100\n";
}

// The node nearest to the map's centre, where every command puts the pointer.
uint16_t node_at_map_centre(const network_description& net) {
  view_model view(net);
  view.world(vga_map_right / 2, vga_map_bottom / 2, &pointer_world_x, &pointer_world_y);
  find_nearest_node();
  return picked_node;
}

// Each command, chosen with Enter whatever poll of its first pick reads it,
// works on the node under the pointer: its name and number are on the bar.
// (Before, an Enter read at the first poll chose no node at all: Route,
// IsoDis and IsoTim searched from node 0 and Block offered the links of node 0.)
TEST(UnexpectedInputSession, EnterAtFirstPickTakesPointedNode) {
  const std::pair<const char*, int> commands[] = {{"Route", route_cell},
                                                  {"Block", block_cell},
                                                  {"Place", place_cell},
                                                  {"IsoDis", isodis_cell},
                                                  {"IsoTim", isotim_cell}};
  const network_description net = session_network();
  const uint16_t node = node_at_map_centre(net);
  ASSERT_GE(node, 1);
  std::string name = net.nodes[node - 1].name;
  name.resize(26, ' ');
  char number_line[40];
  std::snprintf(number_line, sizeof number_line, "v%6u x%5li y%5li", static_cast<unsigned>(node),
                static_cast<long>(net.nodes[node - 1].x), static_cast<long>(net.nodes[node - 1].y));

  for (const auto& [command, cell] : commands) {
    for (int polls = 4; polls <= 16; ++polls) {
      SCOPED_TRACE(std::string(command) + ", Enter after " + std::to_string(polls) + " polls");
      std::string script = keyboard_start();
      script += "wait 5\n" + keyboard_to_cell(cell) + enter_typed_ahead(polls);
      session s(script, {"--no-mouse"}, net, std::string("enter_ahead_") + command + std::to_string(polls));
      EXPECT_EQ(s.result.status, 3) << s.result.err;
      EXPECT_EQ(s.result.err, "script ended\n");
      indexed_png picked = s.snap("picked.png");
      EXPECT_EQ(screen_text(picked, 1, 1, 26), name);
      EXPECT_EQ(screen_text(picked, 1, 28, static_cast<int>(std::strlen(number_line))), number_line);
    }
  }
}

// The script ends inside each command: the planner ends with status 3 and
// "script ended", and nothing else is reported (the sanitizer build reports
// any block left without an owner).
TEST(UnexpectedInputSession, ScriptEndingInsideACommand) {
  const std::pair<const char*, std::string> cases[] = {
      {"Route, hovering",
       click_cell(route_cell) + "move 318 400\nwait 5\nclick left\nmove 475 160\nwait 20\n"},
      {"Block, highlighting",
       click_cell(block_cell) + "move 475 160\nwait 5\nclick left\nmove 318 400\nwait 20\n"},
      {"Place", click_cell(place_cell) + "move 475 160\nwait 5\nclick left\nwait 20\n"},
      {"Zoom, band drawn",
       click_cell(zoom_cell) + "move 100 100\nwait 5\nclick left\nmove 300 300\nwait 20\n"},
      {"Coord", click_cell(coord_cell) + "move 100 100\nwait 20\n"},
      {"IsoDis, second origin", click_cell(isodis_cell) + "move 318 400\nwait 5\nclick left\nwait 20\n"},
      {"IsoTim, painted",
       click_cell(isotim_cell) + "move 318 400\nwait 5\nclick left\nwait 5\nclick right\nwait 20\n"},
      {"help", click_cell(quit_cell, "right") + "wait 20\n"},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    session s(mouse_start() + steps);
    EXPECT_EQ(s.result.status, 3);
    EXPECT_EQ(s.result.err, "script ended\n");
  }
}

}  // namespace
