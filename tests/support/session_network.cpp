/*
 * Builds the fixed network in which the trip from A to C has a short way over B (57 + 43 = 100)
 * and a longer one over D (90 + 80 = 170).
 */
#include "session_network.h"

network_description session_network() {
  network_description net;
  net.node(500, 500)
      .node(1000, 1000, "Node  Alpha")
      .node(1570, 1000, "Node  Bravo")
      .node(1600, 1600)
      .node(2000, 1000, "Node  Charlie")
      .node(2600, 2000);
  net.link(2, 3, 57, 7).link(3, 5, 43, 7).link(2, 4, 90, 7).link(4, 5, 80, 7).link(1, 6, 3000, 8);
  // The arrays count from 0, so index 7 is road kind 8 or colour entry 8, and index 17 is colour
  // entry 18.
  net.speeds[7] = 50;
  net.colours[7] = 7;
  net.speeds[6] = 50;
  net.colours[6] = session_road_colour;
  net.colours[17] = session_route_colour;
  net.colours[18] = session_totals_colour;
  net.colours[31] = session_label_colour;
  net.colours[20] = 11;  // place-list names (there are none)
  net.colours[33] = 15;  // crosshair
  net.time_percentage = 0;
  net.distance_factor = 100;
  net.coordinate_factor = 10;
  return net;
}
