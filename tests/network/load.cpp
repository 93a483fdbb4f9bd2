// Loading the network files: what ends up in the model, and every refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "network/network.h"
#include "network_writer.h"
#include "state/messages.h"
#include "support.h"

namespace {
// Each test builds a network description in memory, has it written to a test directory as network
// files, loads these and checks either the global model or the fatal message. A description
// produces well-formed files by itself; a test that needs bad bytes puts them in a raw_ field,
// which replaces the content of that one file. The model lives in global arrays and counters, so
// TearDown unloads it after each test, also when loading stopped halfway. An empty message means
// that loading succeeded, and the tests assert this before they read the arrays.
class Load : public ::testing::Test {
 protected:
  void TearDown() override { unload_test_network(); }
  // Loads `net` and returns the fatal message ("" when it loaded).
  std::string load(const network_description& net) {
    dir = make_test_dir();
    return fatal_message_of([&] { load_test_network(dir, net); });
  }
  std::string dir;
};

// Nodes are numbered from 1 in the order they are added. Their x values must not descend (10, 20,
// 35), or the loader refuses NODES. The three links cover both directions, one way and one way
// back, with types 1, 3 and 16.
network_description three_nodes() {
  network_description net;
  net.node(10, 40, "Alpha").node(20, 15).node(35, 60, "Gamma");
  net.link(1, 2, 100).link(2, 3, 250, 3, one_way).link(3, 1, 7, 16, one_way_back);
  return net;
}
}  // namespace

TEST_F(Load, SmallNetworkFillsTheModel) {
  network_description net = three_nodes();
  net.place("Somewhere", 12, 34).place("Elsewhere", 56, 7);
  net.border_line(1, 2, 3, 4);
  ASSERT_EQ(load(net), "");

  EXPECT_EQ(link_count, 3);
  EXPECT_EQ(node_count, 3);
  // Stored larger node first, sorted by first node; directions turned.
  EXPECT_EQ(pointer_segment[0].first_node, 2);
  EXPECT_EQ(pointer_segment[0].second_node, 1);
  EXPECT_EQ(pointer_segment[0].length, 100);
  // A road type byte is 16 * direction + type, with type 1 to 16. Direction 1 is open both ways
  // and direction 2 runs from second to first node, so this link gives 17 and the largest value is
  // 16 * 2 + 16 = 48.
  EXPECT_EQ(pointer_weg_type[0], 16 * 1 + 1);
  EXPECT_EQ(pointer_segment[1].first_node, 3);
  EXPECT_EQ(pointer_segment[1].second_node, 2);
  EXPECT_EQ(pointer_segment[1].length, 250);
  EXPECT_EQ(pointer_weg_type[1], 16 * 2 + 3);  // 2 -> 3 only: second to first
  // Node 3 has two records, with second nodes 2 and then 1: the order within one first node is
  // free, the loader insists just on the order of the first nodes.
  EXPECT_EQ(pointer_segment[2].first_node, 3);
  EXPECT_EQ(pointer_segment[2].second_node, 1);
  EXPECT_EQ(pointer_weg_type[2], 16 * 2 + 16);  // given as 3 -> 1 travelled back: 1 -> 3, second to first
  // End marker.
  EXPECT_EQ(pointer_segment[3].first_node, 0);
  EXPECT_EQ(pointer_segment[3].second_node, 0);
  EXPECT_EQ(pointer_segment[3].length, 0);
  EXPECT_EQ(pointer_segment[3].next_in, 0);

  EXPECT_EQ(pointer_coord[0].x, 10);
  EXPECT_EQ(pointer_coord[2].y, 60);
  EXPECT_EQ(pointer_ingang[0], 1);
  EXPECT_EQ(pointer_ingang[1], 0);
  EXPECT_EQ(pointer_ingang[2], 2);
  // The bounds come from the nodes alone. The border reaches down to x 1 and y 2 and a place lies
  // at x 56, all outside 10 to 35 and 15 to 60, yet they widen nothing.
  EXPECT_EQ(map_x_min, 10);
  EXPECT_EQ(map_x_max, 35);
  EXPECT_EQ(map_y_min, 15);
  EXPECT_EQ(map_y_max, 60);
  // Both tables are used from index 1, while the defaults they are compared with start at 0.
  for (int i = 1; i <= 16; i++) EXPECT_EQ(speed_table[i], default_speeds[i - 1]) << i;
  for (int i = 1; i <= 40; i++) EXPECT_EQ(colour_table[i], default_colours[i - 1]) << i;

  ASSERT_EQ(border_count, 1u);
  EXPECT_EQ(border_segments[0].x1, 1);
  EXPECT_EQ(border_segments[0].y2, 4);
  ASSERT_EQ(place_count, 2);
  // Place entries count from 1. A name fills exactly 26 characters, padded with blanks, so the
  // string is built with its length instead of searching for a closing NUL.
  EXPECT_EQ(std::string(pointer_plaats[1].name, 26), "Somewhere                 ");
  EXPECT_EQ(pointer_plaats[1].x, 12);
  EXPECT_EQ(pointer_plaats[1].y, 34);
  EXPECT_EQ(std::string(pointer_plaats[2].name, 26), "Elsewhere                 ");
  EXPECT_EQ(pointer_plaats[2].x, 56);
}

// A network of `links` links along a line of links + 1 nodes.
static network_description line_network(int links) {
  network_description net;
  // Using n as x keeps the nodes in the ascending order that the loader demands.
  for (int n = 0; n <= links; n++) net.node(static_cast<uint16_t>(n), static_cast<uint16_t>(n % 7));
  for (int n = 1; n <= links; n++) net.link(static_cast<uint16_t>(n), static_cast<uint16_t>(n + 1), 5);
  return net;
}

TEST_F(Load, TrailingBytesOfLinksAreIgnored) {
  network_description net = three_nodes();
  stored_links stored = store_links(net);
  // Three records of 8 bytes and 3 bytes more make 27; the count is the whole records, 27 / 8 = 3.
  // The explicit length 3 states how many bytes are appended.
  net.raw_links = link_bytes(stored.records) + std::string("\x01\x02\x03", 3);
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(link_count, 3);
}

TEST_F(Load, TwoWholeBlocksOfLinks) {
  ASSERT_EQ(load(line_network(10000)), "");
  EXPECT_EQ(link_count, 10000);
  EXPECT_EQ(node_count, 10001);
  // Link 10000 joins nodes 10000 and 10001 and is stored larger node first, so a record lost or
  // doubled between blocks would show up in this last one.
  EXPECT_EQ(pointer_segment[9999].first_node, 10001);
  EXPECT_EQ(pointer_weg_type[9999], 17);
}

// The file's lengths divided by ten; the reserved field ignored.
TEST_F(Load, LengthsInDistanceUnits) {
  network_description net = three_nodes();
  stored_links stored = store_links(net);
  // The division drops the remainder: 1239 becomes 123, where rounding would give 124.
  stored.records[0].length = 1239;
  stored.records[0].reserved = 0xBEEF;
  stored.records[1].reserved = 2;
  net.raw_links = link_bytes(stored.records);
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(pointer_segment[0].length, 123);
  // Records 0 and 2 both have node 1 as second node, so record 0 points on to index 2. Record 1 is
  // alone with second node 2, and its 0 ends the chain although the file's field held 2.
  EXPECT_EQ(pointer_segment[0].next_in, 2);  // the chain of node 1, not the file's field
  EXPECT_EQ(pointer_segment[1].next_in, 0);
}

TEST_F(Load, NodesAfterTheHighestAreIgnored) {
  network_description net = three_nodes();
  net.node(40, 1, "Beyond");
  ASSERT_EQ(load(net), "");
  // The node count is the highest node number in LINKS, here 3, not the number of nodes in NODES.
  // The fourth node at x 40 therefore does not move the map's edge either.
  EXPECT_EQ(node_count, 3);
  EXPECT_EQ(map_x_max, 35);
}

TEST_F(Load, SpeedColourEntries) {
  network_description net = three_nodes();
  std::string text = speed_colour_text(net.speeds, net.colours);
  // The 40th entry with a speed and no colour: its colour stays that of entry 39.
  size_t last = text.rfind('\n', text.size() - 2) + 1;
  // The text ends right after the five characters of the speed. An entry whose speed converts
  // still counts, whereas leaving out the whole line makes 39 entries and is refused.
  net.raw_speed_colour = text.substr(0, last) + "    0";
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(colour_table[40], colour_table[39]);
  EXPECT_EQ(colour_table[39], default_colours[38]);

  // A 41st line is ignored.
  net.raw_speed_colour = text + "  999  999 one too many        \n";
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(colour_table[40], default_colours[39]);
}

TEST_F(Load, SpeedColourWithoutLineEndsOrWithBlankNames) {
  // The name is exactly 20 characters, blanks and line ends included.
  network_description net = three_nodes();
  std::string text;
  for (int i = 1; i <= 40; i++) {
    char entry[64];
    // Each entry is 5 + 5 + 20 = 30 characters without a line end. A reader that went by lines
    // would find a single one, and one that skipped blanks to find the name would swallow the next
    // entry's numbers.
    std::snprintf(entry, sizeof entry, "%5d%5d%20s", i, i + 100, "");
    text += entry;
  }
  net.raw_speed_colour = text;
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(speed_table[16], 16);
  EXPECT_EQ(colour_table[1], 101);
  EXPECT_EQ(colour_table[40], 140);
}

TEST_F(Load, RoadTypesLongerThanNeeded) {
  network_description net = three_nodes();
  stored_links stored = store_links(net);
  net.raw_roadtypes = std::string(stored.road_types.begin(), stored.road_types.end()) + "\x07\x08";
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(pointer_weg_type[2], stored.road_types[2]);
}

TEST_F(Load, NodeOneWithoutOutgoingLinks) {
  network_description net;
  net.node(0, 0).node(5, 5).node(9, 9);
  net.link(2, 3, 4);
  ASSERT_EQ(load(net), "");
  EXPECT_EQ(node_count, 3);
  EXPECT_EQ(pointer_eerste_rec[0].first_out, 0);
  // Index 0 is also a real record, here the link from 3 to 2, so first_out 0 does not by itself
  // mean "no link"; the first node of record 0 has to be compared as well.
  EXPECT_NE(pointer_segment[0].first_node, 1);
}

TEST_F(Load, ProgressLinesLeaveTheLastOne) {
  ASSERT_EQ(load(three_nodes()), "");
  // The buffer also carries progress lines, so text in it is no sign of an error. The blanks at
  // the end belong to the line.
  EXPECT_EQ(std::string(message_buffer), "3 nodes                ");
}

// Every refusal, each a table row: what is broken and the message.
struct refusal {
  const char* what;
  // Changes the description before it is written, either a field or the raw bytes of one file.
  std::function<void(network_description&)> spoil;
  std::string message;
};

class Refusals : public Load, public ::testing::WithParamInterface<refusal> {};

TEST_P(Refusals, EndWithTheirMessage) {
  network_description net = three_nodes();
  GetParam().spoil(net);
  EXPECT_EQ(load(net), GetParam().message) << GetParam().what;
  // 79 characters and the closing NUL just fit the 80-character message buffer, so these messages
  // appear whole on the screen.
  EXPECT_LE(GetParam().message.size(), 79u);
}

// The parameter type lets the rows below give records as plain braces: first node, second node,
// length in tenths, reserved field.
static std::string records(std::vector<links_file_record> r) { return link_bytes(r); }

// Each row spoils one file of an otherwise good network, so the message has to come from that
// file. Record and entry numbers in the messages count from 1.
INSTANTIATE_TEST_SUITE_P(
    Files, Refusals,
    ::testing::Values(
        refusal{"empty LINKS", [](network_description& n) { n.raw_links = ""; },
                "Error in read file LINKS 0"},
        refusal{"LINKS of 7 bytes", [](network_description& n) { n.raw_links = std::string(7, 'x'); },
                "Error in read file LINKS 0"},
        refusal{"65536 links",
                [](network_description& n) {
                  // Every record is valid and in order, which leaves the count, one above the
                  // 16-bit range, as the reason to refuse.
                  std::vector<links_file_record> r(65536, links_file_record{3, 2, 10, 0});
                  n.raw_links = records(r);
                },
                "Error in file LINKS: 65536 links, at most 65535"},
        refusal{"node number 0",
                [](network_description& n) {
                  n.raw_links = records({{2, 1, 10, 0}, {3, 0, 10, 0}, {3, 1, 10, 0}});
                },
                "Error in file LINKS record 2: node number 0"},
        refusal{"first node below second",
                [](network_description& n) {
                  n.raw_links = records({{2, 1, 10, 0}, {2, 3, 10, 0}, {3, 1, 10, 0}});
                },
                "Error in file LINKS record 2: first node 2 below second node 3"},
        refusal{"not sorted by first node",
                [](network_description& n) {
                  // Each record has its larger node first; just the step from 3 down to 2 is
                  // wrong.
                  n.raw_links = records({{3, 1, 10, 0}, {2, 1, 10, 0}, {3, 2, 10, 0}});
                },
                "Error in file LINKS record 2: first node 2 below 3 before it"},
        refusal{"32768 nodes",
                [](network_description& n) {
                  // The highest node number is the node count, so three links are enough to exceed
                  // the limit.
                  n.raw_links = records({{2, 1, 10, 0}, {32768, 3, 10, 0}, {32768, 1, 10, 0}});
                },
                "Error in file LINKS: 32768 nodes, at most 32767"},
        refusal{"NODES short by one byte",
                [](network_description& n) {
                  // Three nodes take 18 bytes, 4 for the coordinates and 2 for the pointer_ingang
                  // value of each. One byte missing is enough to refuse the file.
                  n.raw_nodes = node_bytes(n.nodes, {1, 0, 2}).substr(0, 17);
                },
                "Error in read file NODES 0"},
        refusal{"NODES without the last coordinates",
                [](network_description& n) {
                  n.raw_nodes = node_bytes(n.nodes, {1, 0, 2}).substr(0, 12);
                },
                "Error in read file NODES 0"},
        refusal{"nodes not in ascending x", [](network_description& n) { n.nodes[2].x = 19; },
                "Error in file NODES record 3: x 19 below x 20 of the node before"},
        refusal{"39 SPEED/COLOR entries",
                [](network_description& n) {
                  std::string t = speed_colour_text(n.speeds, n.colours);
                  n.raw_speed_colour = t.substr(0, t.rfind('\n', t.size() - 2) + 1);
                },
                "Error in read file SPEED/COLOR"},
        refusal{"empty SPEED/COLOR", [](network_description& n) { n.raw_speed_colour = ""; },
                "Error in read file SPEED/COLOR"},
        refusal{"SPEED/COLOR entry without a number",
                [](network_description& n) {
                  std::string t = speed_colour_text(n.speeds, n.colours);
                  // A line is 31 characters with its line end, so 31 * 5 is the start of entry 6.
                  // Four characters of its speed field are replaced, and the conversion meets the
                  // x first.
                  n.raw_speed_colour = t.substr(0, 31 * 5) + "   x" + t.substr(31 * 5 + 4);
                },
                "Error in read file SPEED/COLOR"},
        refusal{"speed above 16 bits",
                [](network_description& n) {
                  std::string t = speed_colour_text(n.speeds, n.colours);
                  // Entry 2 starts at 31 and its speed takes five characters, up to 35. 99999 fits
                  // that width but not 16 bits.
                  n.raw_speed_colour = t.substr(0, 31) + "99999" + t.substr(36);
                },
                "Error in file SPEED/COLOR entry 2: speed 99999 above 65535"},
        refusal{"negative speed",
                [](network_description& n) {
                  std::string t = speed_colour_text(n.speeds, n.colours);
                  // The speed is read as an unsigned 32-bit number, so -1 turns into 4294967295.
                  // The check against 65535 then catches it, and the message shows the converted
                  // value.
                  n.raw_speed_colour = t.substr(0, 31) + "   -1" + t.substr(36);
                },
                "Error in file SPEED/COLOR entry 2: speed 4294967295 above 65535"},
        refusal{"colour above 255", [](network_description& n) { n.colours[33] = 256; },
                "Error in file SPEED/COLOR entry 34: colour 256 above 255"},
        refusal{"ROADTYPES one byte short",
                [](network_description& n) { n.raw_roadtypes = std::string("\x11\x23", 2); },
                "Error in read file ROADTYPES 2"},
        refusal{"road type 0",
                [](network_description& n) { n.raw_roadtypes = std::string("\x11\x00\x11", 3); },
                "Error in file ROADTYPES record 2: road type 0 not in 1 to 48"},
        refusal{"road type 49",
                [](network_description& n) { n.raw_roadtypes = std::string("\x11\x11\x31", 3); },
                "Error in file ROADTYPES record 3: road type 49 not in 1 to 48"}));

TEST_F(Load, RoadTypesShortInTheSecondBlockShowTheTotal) {
  network_description net = line_network(6000);
  // 6000 links need 6000 bytes. The number in the message counts the bytes of all blocks together,
  // not those of the block that fell short.
  net.raw_roadtypes = std::string(5999, '\x11');
  EXPECT_EQ(load(net), "Error in read file ROADTYPES 5999");
}

TEST_F(Load, MissingFiles) {
  struct missing {
    std::string (network_description::*name)() const;
    std::string message;
  };
  // The place list is not in this table because its absence is no error.
  const missing cases[] = {
      {&network_description::links_name, "Failed to open file LINKS"},
      {&network_description::nodes_name, "Failed to open file NODES"},
      {&network_description::speed_colour_name, "Failed to open file SPEED/COLOR"},
      {&network_description::roadtypes_name, "Failed to open file ROADTYPES"},
      {&network_description::border_name, "Failed to open file BORDER"},
  };
  for (const missing& m : cases) {
    network_description net = three_nodes();
    dir = make_test_dir();
    write_network(dir, net);
    std::filesystem::remove(dir + "/" + (net.*m.name)());
    std::string message = fatal_message_of([&] {
      // The case before left a partly loaded model behind. Writing, removing and loading are
      // separate steps here because the file has to disappear between the first and the last.
      unload_test_network();
      use_network_parameters(dir, net);
      load_network();
      // The border is loaded by its own call after the network; for the four files before it the
      // fatal error has already ended the sequence.
      load_border();
    });
    // The message names the path tried: the file in the network's directory.
    EXPECT_EQ(message, m.message + ": " + dir + "/" + (net.*m.name)());
  }
}
