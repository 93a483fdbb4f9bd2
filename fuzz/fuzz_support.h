// Shared by the fuzz targets: files in a private temporary directory, and a
// guard that runs a loader as the planner would and lets a fatal error end
// the run like a normal return (a fatal error is the correct answer to bad
// input; crashes and sanitizer reports are what the fuzzer looks for).
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/program.h"
#include "network/files.h"
#include "network/network.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "pointer/pointer.h"
#include "state/messages.h"
#include "state/parameters.h"
#include "state/screen.h"
#include "ui/ui.h"

// The files of every input live in memory (/dev/shm) where the system has
// it: rewriting a small file on a disk's file system costs milliseconds (a
// flush at its close), far more than most inputs' own work.
inline const std::string& fuzz_directory() {
  static std::string dir = [] {
    std::string pattern =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/quorvel-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made) std::abort();
    // Gone again when the fuzzer ends normally (a crash leaves it, with
    // the files of the input that crashed).
    static std::string made_dir = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made_dir, ignored);
    });
    display_options headless;
    headless.headless = true;
    display_configure(headless);
    return std::string(made);
  }();
  return dir;
}

inline std::string fuzz_file(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = fuzz_directory() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}
inline std::string fuzz_file(const std::string& name, const std::string& bytes) {
  return fuzz_file(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Runs `body`; a fatal error (program_exit_request) ends it. The messages of
// fatal errors and the search's standard output are dropped unless
// QUORVEL_FUZZ_VERBOSE is set.
template <class F>
bool fuzz_guarded(F body) {
  static const bool verbose = std::getenv("QUORVEL_FUZZ_VERBOSE") != nullptr;
  int saved_err = -1, saved_out = -1;
  if (!verbose) {
    std::fflush(stderr);
    std::fflush(stdout);
    static FILE* null_file = std::fopen("/dev/null", "w");
    saved_err = dup(2);
    saved_out = dup(1);
    dup2(fileno(null_file), 2);
    dup2(fileno(null_file), 1);
  }
  keyboard_clear();
  keyboard_input_key(0x1C0D, 0);  // for the key wait of a fatal error
  bool completed = true;
  try {
    body();
  } catch (const program_exit_request&) {
    completed = false;
  }
  if (!verbose) {
    std::fflush(stderr);
    std::fflush(stdout);
    dup2(saved_err, 2);
    dup2(saved_out, 1);
    close(saved_err);
    close(saved_out);
  }
  return completed;
}

// The fuzz input read a byte or a little-endian word at a time; zeros once it
// is used up.
struct fuzz_reader {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  size_t left() const { return size - at; }
};

// Writes a network that the loader must accept, described by the input: up
// to `max_nodes` nodes in ascending x with coordinates anywhere in the 16-bit
// range, up to `max_links` links of any road type, node names pointing at
// PLACES records that may or may not exist, a PLACES file of arbitrary
// bytes, and (when `optional`) a place list and a BORDER file. Sets
// parameter_lines as the parameter file would.
inline void fuzz_write_network(fuzz_reader& in, uint32_t max_nodes, uint32_t max_links, bool optional) {
  const uint32_t nodes = 2 + in.byte() % (max_nodes - 1);
  const uint32_t links = 1 + in.word() % max_links;
  const uint8_t spread = in.byte();

  std::string speed_colour;
  for (int i = 1; i <= speed_colour_entries; i++) {
    const unsigned speed = in.byte(), colour = in.byte() % 16;
    speed_colour += speed_colour_line(speed, colour, "entry");
  }
  std::vector<stored_link> records;
  for (uint32_t i = 0; i < links; i++) {
    const uint16_t a = static_cast<uint16_t>(1 + in.byte() % nodes),
                   b = static_cast<uint16_t>(1 + in.byte() % nodes);
    const uint16_t length = in.word();
    records.push_back({std::max(a, b), std::min(a, b), length, static_cast<uint8_t>(1 + in.byte() % 48)});
  }
  // The highest node is some link's first node.
  records.push_back({static_cast<uint16_t>(nodes), 1, 10, 17});
  // Sorted by first node only: the order among a node's links stays the input's.
  std::vector<stored_link> sorted;
  for (size_t i : links_in_file_order(records, link_keys::first_node)) sorted.push_back(records[i]);
  // Steps in x from 0 up to 255 << (spread % 9): tight clusters and nodes
  // spread over the whole range.
  std::vector<nodes_file_record> node_records;
  uint32_t x = in.word() & (spread & 0x80 ? 0xFFFF : 0xFF);
  for (uint32_t n = 0; n < nodes; n++) {
    x = std::min<uint32_t>(65535, x + (static_cast<uint32_t>(in.byte()) << (spread % 9)));
    const uint16_t y = (spread & 0x40) ? in.word() : static_cast<uint16_t>(30000 + in.byte());
    const uint16_t record = static_cast<uint16_t>(in.byte() % 8 == 0 ? in.word() : in.byte() % 20);
    node_records.push_back({static_cast<uint16_t>(x), y, record});
  }
  std::string places;
  for (uint32_t n = in.byte() % 12; n > 0; n--)
    for (size_t k = 0; k < places_record_size; k++) places += static_cast<char>(in.byte());
  parameter_lines[parameter_links] = fuzz_file("F.LNK", network_scrambled(links_file_of(sorted)));
  parameter_lines[parameter_nodes] = fuzz_file("F.NOD", network_scrambled(nodes_file_bytes(node_records)));
  parameter_lines[parameter_speed_colour] = fuzz_file("F.SPD", speed_colour);
  parameter_lines[parameter_places] = fuzz_file("F.PLC", places);
  parameter_lines[parameter_road_types] = fuzz_file("F.TYP", network_scrambled(road_types_file_of(sorted)));
  parameter_lines[parameter_place_list] = "*";
  parameter_lines[parameter_border] = "*";
  if (!optional) return;
  std::string list;
  for (uint32_t n = in.byte() % 16; n > 0; n--) {
    // Any name but one starting with a blank: the reader skips the blanks
    // before an entry (a list written so is read out of step, as it should).
    std::string name;
    for (size_t k = 0; k < places_record_size; k++) {
      const uint8_t c = in.byte();
      name += static_cast<char>(k == 0 && c <= ' ' ? 'A' + c % 26 : c < ' ' ? ' ' + c : c);
    }
    const uint16_t px = in.word(), py = in.word();
    list += place_list_line(name, px, py);
  }
  std::vector<border_file_record> border;
  for (uint32_t n = in.byte() % 32; n > 0; n--) {
    const uint16_t x1 = in.word(), y1 = in.word(), x2 = in.word(), y2 = in.word();
    border.push_back({x1, y1, x2, y2});
  }
  parameter_lines[parameter_place_list] = fuzz_file("F.LST", list);
  parameter_lines[parameter_border] = fuzz_file("F.BRD", border_file_bytes(border));
}

// Loads the network that parameter_lines name as the planner's start-up
// does (load_parameter_network: LINKS to ROADTYPES, PLACES opened, BORDER
// and the place list when fuzz_write_network wrote them). False when a
// fatal error ended it.
inline bool fuzz_load_network() {
  places_file = nullptr;
  return fuzz_guarded([] { load_parameter_network(); });
}

// Releases what a loaded network holds, for the next input.
inline void fuzz_unload_network() {
  if (places_file) std::fclose(places_file);
  places_file = nullptr;
  free_border_segments();
  free_work_arrays();
}

// Once per process: into the fuzz directory, on a 640 x 480 16-colour screen
// with the 8 x 16 text cells of the help pages.
inline void fuzz_enter_help_screen() {
  static const bool ready = [] {
    if (chdir(fuzz_directory().c_str()) != 0) std::abort();
    gfx_set_video_mode(GFX_MODE_VGA_16);
    gfx_get_video_config(&video_config);
    cell_width = 8;
    cell_height = 16;
    return true;
  }();
  (void)ready;
}

// The screen of one adapter as the title screen sets it up: the mode and its
// geometry, then the map area below the bar as the start-up leaves it.
inline void fuzz_set_display(uint8_t choice) {
  static const int16_t adapters[][2] = {
      {GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR}, {GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED},
      {GFX_ADAPTER_EGA, GFX_MONITOR_COLOUR}, {GFX_ADAPTER_EGA, GFX_MONITOR_MONO},
      {GFX_ADAPTER_CGA, GFX_MONITOR_COLOUR}, {GFX_ADAPTER_HERCULES, GFX_MONITOR_MONO},
      {GFX_ADAPTER_MCGA, GFX_MONITOR_COLOUR}};
  // Setting a mode clears the screen; the same adapter as in the run before
  // keeps its mode and only has its screen cleared.
  static int last = -1;
  if (last == choice % 7) {
    gfx_set_clip_region(0, 0, static_cast<int16_t>(video_config.x_pixels - 1),
                        static_cast<int16_t>(video_config.y_pixels - 1));
    gfx_clear_screen();
    return;
  }
  last = choice % 7;
  const int16_t* a = adapters[choice % 7];
  gfx_set_adapter(a[0], a[1]);
  gfx_set_video_mode(GFX_DEFAULT_MODE);
  gfx_get_video_config(&video_config);
  int16_t mode = 0;
  if (!choose_display_mode(video_config.adapter, video_config.monitor, &mode, &aspect_factor, &mono_display))
    std::abort();
  if (gfx_set_video_mode(mode) == 0) std::abort();
  gfx_get_video_config(&video_config);
  cell_width = static_cast<int16_t>(video_config.x_pixels / video_config.text_columns);
  cell_height = static_cast<int16_t>(video_config.y_pixels / video_config.text_rows);
  gfx_wrap_off();
}

// The number of button presses a help target's input begins with: its
// first byte says how many (up to 7) of the bytes after it are presses.
inline size_t fuzz_help_presses(const uint8_t* data, size_t size) {
  return std::min<size_t>(data[0] % 8, size - 1);
}

// Opens the help pages on the hlpidx.dat of the fuzz directory (the current
// directory of the help targets) on the 640 x 480 screen with a mouse, and
// presses the buttons that `presses` names (0 PgDn, 1 PgUp, 2 First, 3 Last,
// with either button), then Quit. Returns false when the help ended the
// program (a fatal error).
inline bool fuzz_show_help(const uint8_t* presses, size_t count) {
  colour_table[colour_background] = 0;
  colour_table[colour_bar_text] = 15;
  colour_table[colour_bar_highlight] = 14;
  set_menu_labels();
  // Each press as short as the bar lets it be: one poll down, one up.
  std::string script;
  auto press = [&](int button, const char* which) {
    script += "move " + std::to_string(56 * button + 28) + " 8\nwait 1\npress " + which +
              "\nwait 1\nrelease " + which + "\nwait 1\n";
  };
  for (size_t i = 0; i < count && i < 8; i++) press(presses[i] % 4, presses[i] & 0x80 ? "right" : "left");
  press(4, "left");
  if (!script_load_text("fuzz", script, nullptr)) std::abort();
  mouse_present = 1;
  mouse_set_installed(true);
  const bool completed = fuzz_guarded([] {
    pointer_init();
    help_pages();
  });
  platform_free(page_offsets);  // what a help file that ends the program leaves
  page_offsets = nullptr;
  script_unload();
  return completed;
}
