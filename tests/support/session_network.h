// The small network of the scripted Route sessions, shared by the planner's
// session tests and the query tool's, so that both plan the same trips.
//
//   A (1000,1000) --57-- B (1570,1000) --43-- C (2000,1000)
//     \                                       /
//      90 ------- D (1600,1600) ------- 80 --
// E (500,500) and F (2600,2000), linked only to each other, keep the others
// away from the edges of the map. Node numbers: E 1, A 2, B 3, D 4, C 5, F 6.
#pragma once
#include "network_writer.h"

// Colours chosen so that each thing checked has a colour of its own.
constexpr int session_road_colour = 9;     // road kind 7 (50 km/h: one time unit per length unit)
constexpr int session_route_colour = 13;   // entry 18
constexpr int session_totals_colour = 14;  // entry 19
constexpr int session_label_colour = 12;   // entry 32: node labels and added places

network_description session_network();
