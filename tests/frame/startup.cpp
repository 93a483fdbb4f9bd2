// The planner's start-up and its failures, run as the real program headless
// with a script, and the start-up pause and fatal errors in-process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame/program.h"
#include "network_writer.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/script.h"
#include "pointer/pointer.h"
#include "screen_text.h"
#include "state/messages.h"
#include "support.h"

namespace {

// Checks a picture of a fatal error: the message at row 2 from column 2, the
// prompt at row 3 from column 1, both in colour 7, every other row empty.
void expect_fatal_screen(const indexed_png& screen, const std::string& message) {
  const int rows = screen.height / cell_rows_of(screen);
  const int columns = screen.width / 8;
  EXPECT_EQ(screen_text(screen, 2, 1, 1), " ");
  EXPECT_EQ(screen_text(screen, 2, 2, static_cast<int>(message.size())), message);
  const int grey = screen.colours() == 2 ? 1 : 7;  // two-colour modes reduce colour 7 to 1
  EXPECT_EQ(screen_text_colour(screen, 2, 2), grey);
  EXPECT_EQ(screen_text(screen, 3, 1, 24), "Hit any key to continue ");
  EXPECT_EQ(screen_text_colour(screen, 3, 1), grey);
  for (int row = 1; row <= rows; row++) {
    if (row == 2 || row == 3) continue;
    EXPECT_EQ(screen_text(screen, row, 1, columns), std::string(columns, ' ')) << "row " << row;
  }
  EXPECT_EQ(screen_text(screen, 2, 2 + static_cast<int>(message.size()),
                        columns - 1 - static_cast<int>(message.size())),
            std::string(columns - 1 - message.size(), ' '));
}

TEST(StartUp, MonochromeTextAdapterRefusesToStart) {
  const std::string dir = make_test_dir();
  run_result r = run_program(QUORVEL_BIN, {"--headless", "--adapter", "mono"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "You need a graphics-adapter to run this program.\n"
            "If you have a Hercules adapter, run MSPHERC first !\n");
}

// Fatal errors of the start-up, from the real program: status 1, the message
// on standard error, and on the screen during the key wait.
TEST(StartUp, ParameterFileAndPlacesFailures) {
  struct failure {
    const char* name;
    std::vector<std::string> args;
    std::string file, text;  // a file to write in the directory first
    std::string message;
  };
  network_description net;
  net.node(10, 10, "Alpha").node(20, 15, "Beta");
  net.link(1, 2, 100);
  const std::string blanks(13, ' ');
  const failure failures[] = {
      {"no argument and no parameter file",
       {},
       "",
       "",
       "Parameter file " + blanks + " is not in this directory"},
      {"no parameter file on a two-colour screen",
       {"--adapter", "cga"},
       "",
       "",
       "Parameter file " + blanks + "BW.QVL is not in this directory"},
      {"named file absent", {"absent.qvl"}, "", "", "Parameter file absent.qvl is not in this directory"},
      {"a directory",
       {"folder.qvl"},
       "folder.qvl/",
       "",
       "Parameter file folder.qvl is not in this directory"},
      {"empty file", {"empty.qvl"}, "empty.qvl", "", "Parameter file has not enough parameters"},
      {"ten tokens",
       {"short.qvl"},
       "short.qvl",
       "a\nb\nc\nd\ne\n50\n100\n100\n*\n*\n",
       "Parameter file has not enough parameters"},
      {"PLACES missing", {"net.qvl"}, "", "", "Failed to open file PLACES: " + net.places_name()},
  };
  int index = 0;
  for (const failure& f : failures) {
    SCOPED_TRACE(f.name);
    const std::string dir = make_test_dir("StartUp.Failure." + std::to_string(++index));
    if (f.message.rfind("Failed to open file PLACES", 0) == 0) {
      write_network(dir, net);
      std::filesystem::remove(dir + "/" + net.places_name());
    }
    if (!f.file.empty() && f.file.back() == '/') {
      std::filesystem::create_directory(dir + "/" + f.file);
    } else if (!f.file.empty()) {
      write_file(dir + "/" + f.file, f.text);
    }
    write_file(dir + "/script.txt", "snap fatal.png\nkey Enter\n");
    std::vector<std::string> args = {"--headless", "--script", "script.txt"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    run_result r = run_program(QUORVEL_BIN, args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), f.message);
    indexed_png screen;
    std::string error;
    ASSERT_TRUE(read_indexed_png(dir + "/fatal.png", &screen, &error)) << error;
    expect_fatal_screen(screen, f.message);
  }
}

// Buttons do not end a fatal error's wait: the script runs out while it
// still waits for a key, and the program still ends with status 1.
TEST(StartUp, FatalErrorWaitsForAKeyOnly) {
  const std::string dir = make_test_dir();
  write_file(dir + "/script.txt", "click left\nclick right\n");
  run_result r = run_program(QUORVEL_BIN, {"--headless", "--script", "script.txt", "absent.qvl"}, dir);
  EXPECT_EQ(r.status, 1);
  const size_t message = r.err.find("Parameter file absent.qvl is not in this directory\n");
  ASSERT_NE(message, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script ended", message), std::string::npos) << r.err;
}

// The start-up runs up to its pause in every mode: the title screen with the
// loading lines and the prompt on the last text row but one.
TEST(StartUp, TitleScreenWithPromptInEveryMode) {
  const char* adapters[] = {"vga", "mcga", "ega", "ega-color", "ega-mono", "cga", "hercules"};
  network_description net;
  net.node(10, 10, "Alpha").node(20, 15, "Beta").node(30, 5, "Gamma");
  net.link(1, 2, 100).link(2, 3, 250);
  net.place("Alpha", 10, 10);
  for (const char* adapter : adapters) {
    SCOPED_TRACE(adapter);
    const std::string mode = adapter;
    const std::string dir = make_test_dir("StartUp.Title." + mode);
    const bool two_colour = mode == "mcga" || mode == "ega-mono" || mode == "cga" || mode == "hercules";
    network_description n = net;
    n.parameter_name = two_colour ? "netBW.QVL" : "net.qvl";
    write_network(dir, n);
    write_file(dir + "/script.txt", "snap title-" + mode + ".png\n");
    run_result r = run_program(
        QUORVEL_BIN, {"--headless", "--no-mouse", "--adapter", adapter, "--script", "script.txt", "net.qvl"},
        dir);
    EXPECT_EQ(r.status, 3) << "the script ends at the pause\n" << r.err;
    indexed_png screen;
    std::string error;
    ASSERT_TRUE(read_indexed_png(dir + "/title-" + mode + ".png", &screen, &error)) << error;
    const int rows = screen.height / cell_rows_of(screen);
    EXPECT_EQ(screen_text(screen, 2, 2, 13), "Q U O R V E L");
    EXPECT_EQ(screen_text(screen, rows - 1, 2, 34), "Hit any key to continue           ");
    EXPECT_EQ(screen_text_colour(screen, rows - 1, 2), two_colour ? 1 : 3);
  }
}

// A whole run: start-up, the first map, Quit on the menu bar, the exit
// notice on standard output and status 0.
TEST(StartUp, RunEndsThroughQuitWithTheNotice) {
  network_description net;
  net.node(10, 10, "Alpha").node(20, 15, "Beta").node(30, 5, "Gamma");
  net.link(1, 2, 100).link(2, 3, 250);
  const std::string dir = make_test_dir();
  write_network(dir, net);
  // The pause ends with a click; then Quit, the tenth cell of the bar.
  write_file(dir + "/script.txt",
             "click left\nwait 20\nsnap map.png\nmove 530 8\nwait 5\nclick left\nwait 50\n");
  run_result r = run_program(QUORVEL_BIN, {"--headless", "--script", "script.txt", "net.qvl"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  FILE* f = std::tmpfile();
  print_exit_notice(f);
  std::rewind(f);
  std::string notice;
  for (int c; (c = std::fgetc(f)) != EOF;) notice.push_back(static_cast<char>(c));
  std::fclose(f);
  EXPECT_EQ(r.out, notice);
  // The title screen is gone: the map below the bar.
  indexed_png screen;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/map.png", &screen, &error)) << error;
  EXPECT_EQ(screen_text(screen, 1, 64, 7), " Quit  ");
  EXPECT_EQ(screen_text(screen, 2, 2, 13), std::string(13, ' '));
}

class StartPause : public ::testing::Test {
 protected:
  void SetUp() override {
    display_options options;
    options.headless = true;
    display_configure(options);
    keyboard_clear();
  }
  void TearDown() override {
    script_unload();
    keyboard_clear();
    mouse_present = 1;
  }
};

TEST_F(StartPause, WithoutAMouseAnyKeyEndsIt) {
  mouse_present = 0;
  // An arrow key reads as 0 and then its scan code; both reads belong to the wait.
  ASSERT_TRUE(script_load_text("arrow", "key Left\nwait 5\n", nullptr));
  wait_for_start_key();
  EXPECT_EQ(bios_key_peek(), -1);
  ASSERT_TRUE(script_load_text("letter", "key A\nkey B\nwait 5\n", nullptr));
  wait_for_start_key();
  EXPECT_EQ(bios_key_peek() & 0xFF, 'B') << "one key ends the wait";
}

// With a mouse either button ends the pause; keys do not.
TEST_F(StartPause, MouseButtonsEndIt) {
  mouse_set_installed(true);
  ASSERT_NE(pointer_init(), 0);
  mouse_present = 1;
  for (const char* button : {"left", "right"}) {
    SCOPED_TRACE(button);
    keyboard_clear();
    ASSERT_TRUE(
        script_load_text("buttons", std::string("key Enter\nwait 5\npress ") + button + "\n", nullptr));
    wait_for_start_key();
    EXPECT_NE(bios_key_peek(), -1) << "the key is left in the buffer";
    mouse_input_button(0, false);
    mouse_input_button(1, false);
  }
}

TEST(FatalError, TrailingNewlineNotShown) {
  display_options options;
  options.headless = true;
  display_configure(options);
  gfx_set_adapter(GFX_ADAPTER_EGA, GFX_MONITOR_ENHANCED);
  ASSERT_GT(gfx_set_video_mode(GFX_MODE_EGA_16_350), 0);
  const std::string dir = make_test_dir();
  ASSERT_TRUE(script_load_text("fatal", "snap " + dir + "/fatal.png\nkey Esc\n", nullptr));
  std::snprintf(message_buffer, sizeof message_buffer, "Unable to open file hlpidx.dat\n");
  int status = -1;
  try {
    fatal_error();
  } catch (const program_exit_request& request) {
    status = request.status;
  }
  EXPECT_EQ(status, 1);
  gfx_video_config config{};
  gfx_get_video_config(&config);
  EXPECT_EQ(config.x_pixels, 0) << "the text mode is back";
  indexed_png screen;
  std::string error;
  ASSERT_TRUE(read_indexed_png(dir + "/fatal.png", &screen, &error)) << error;
  expect_fatal_screen(screen, "Unable to open file hlpidx.dat");
  script_unload();
  gfx_set_adapter(GFX_ADAPTER_VGA, GFX_MONITOR_COLOUR);
}

}  // namespace
