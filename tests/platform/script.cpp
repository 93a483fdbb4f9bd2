// The script player: poll counting, clicks, blocking reads, the end of a
// script, snapshots and the messages of a bad script.
#include <filesystem>

#include "input_fixture.h"
#include "platform/snapshot.h"

namespace {

using Script = Input;

// Polls the mouse until the program ends; returns the left button's state at
// every poll answered ('1' down, '0' up) and the status the program ended with.
std::string left_button_per_poll(int* status) {
  std::string states;
  try {
    for (int i = 0; i < 1000; i++) {
      uint16_t buttons;
      int16_t x, y;
      mouse_get_status(&buttons, &x, &y);
      states += (buttons & 1) ? '1' : '0';
    }
  } catch (const program_exit_request& request) {
    *status = request.status;
    return states;
  }
  *status = -1;
  return states;
}

TEST_F(Script, WaitLetsTheNextPollsPassWithoutCommands) {
  struct wait_case {
    const char* script;
    const char* polls;  // the left button at each poll answered before the end
  };
  const wait_case cases[] = {
      {"press left\nwait 3\nrelease left\nwait 2\n", "1111000"},
      {"press left\nrelease left\n", "0"},  // one poll runs both: nothing stops between them
      {"wait 0\npress left\nwait 1\n", "11"},
      {"wait 2\npress left\n", "0001"},  // the poll that meets the wait, then two more
      {"", ""},
      {"# nothing but a comment\n\n   \n", ""},
      // A click: press, wait 10, release, wait 10.
      {"click left\n", "1111111111100000000000"},
      {"click right\n", "0000000000000000000000"},
  };
  for (const wait_case& c : cases) {
    SCOPED_TRACE(c.script);
    mouse_reset();
    load(c.script);
    int status = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(left_button_per_poll(&status), c.polls);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "script ended\n");
    EXPECT_EQ(status, 3);
  }
}

TEST_F(Script, ClickRightHoldsTheRightButtonForElevenPolls) {
  load("click right\nwait 5\n");
  int down = 0;
  for (int i = 0; i < 22; i++) {
    uint16_t buttons;
    int16_t x, y;
    mouse_get_status(&buttons, &x, &y);
    EXPECT_EQ(buttons & 1, 0);
    down += (buttons & 2) ? 1 : 0;
    EXPECT_EQ(down, std::min(i + 1, 11)) << "poll " << i + 1;
  }
}

TEST_F(Script, MoveGoesToTheFramebufferPixelClampedToTheRanges) {
  load("move 100 200\nwait 1\nmove -5 9999\nwait 1\nmove 15 15\nwait 1\n");
  uint16_t buttons;
  int16_t x, y;
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  mouse_get_status(&buttons, &x, &y);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 479);
  mouse_set_x_range(10, 20);
  mouse_set_y_range(30, 12);  // swapped: 12 to 30
  mouse_get_status(&buttons, &x, &y);
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 15);
}

TEST_F(Script, BlockingReadRunsCommandsUntilAKeyAndSkipsTheWaits) {
  load("wait 1000\nmove 30 40\nclick left\nwait 1000\nkey a\nwait 2\nmove 1 1\n");
  EXPECT_EQ(console_getch(), 'a');
  int16_t x, y;
  mouse_get_position_raw(&x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(mouse_buttons_raw(), 0);  // the click went down and up again
  // The read stopped right after the key: the wait after it runs at the next poll.
  uint16_t buttons;
  for (int i = 0; i < 3; i++) {
    mouse_get_status(&buttons, &x, &y);
    EXPECT_EQ(x, 30) << "poll " << i + 1;
  }
  mouse_get_status(&buttons, &x, &y);
  EXPECT_EQ(x, 1);
}

TEST_F(Script, BlockingReadOnAUsedUpScriptEndsWithStatusThree) {
  load("move 5 5\nwait 3\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_status([] { bios_key_read(); }), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "script ended\n");
}

TEST_F(Script, KeysStillWaitingKeepAUsedUpScriptGoingForAWhile) {
  load("key a\nkey b\n");
  EXPECT_EQ(bios_key_read(), 0x1E61);
  EXPECT_EQ(bios_key_peek(), 0x3062);  // 'b' still waits: no end yet
  EXPECT_EQ(bios_key_read(), 0x3062);
  EXPECT_EQ(bios_shift_flags(), 0);  // the shift flags belong to the key just read
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_status([] { bios_key_peek(); }), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "script ended\n");

  // A program that never reads the waiting key (asking the mouse, peeking, or
  // asking the shift flags only) ends after 1000 more polls.
  for (int source = 0; source < 3; source++) {
    keyboard_clear();
    load("key a\n");
    testing::internal::CaptureStderr();
    int polls = 0;
    EXPECT_EQ(exit_status([&] {
                for (; polls < 100000; polls++) {
                  uint16_t buttons;
                  int16_t x, y;
                  if (source == 0) mouse_get_status(&buttons, &x, &y);
                  if (source == 1) bios_key_peek();
                  if (source == 2) bios_shift_flags();
                }
              }),
              3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "script ended\n");
    EXPECT_EQ(polls, 1001);
  }
}

TEST_F(Script, HeadlessWithoutScriptEndsAtFirstRequestForInput) {
  ASSERT_TRUE(script_load_text("(no script)", "", nullptr));
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_status([] {
              uint16_t buttons;
              int16_t x, y;
              mouse_get_status(&buttons, &x, &y);
            }),
            3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "script ended\n");
}

TEST_F(Script, SnapWritesFramebufferRelativeToWorkingDirectory) {
  gfx_set_colour(4);
  gfx_rectangle(true, 10, 20, 29, 39);
  const std::string path = dir + "/pictures/first snap.png";
  std::filesystem::create_directories(dir + "/pictures");
  load("snap " + path + "   # the rest of the line, blanks inside kept\nwait 1\n");
  uint16_t buttons;
  int16_t x, y;
  mouse_get_status(&buttons, &x, &y);
  indexed_png image;
  std::string error;
  ASSERT_TRUE(read_indexed_png(path, &image, &error)) << error;
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
  EXPECT_EQ(image.at(10, 20), 4);
  EXPECT_EQ(image.at(30, 20), 0);

  // A relative name lands in the working directory.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  load("snap relative.png\nwait 1\n");
  mouse_get_status(&buttons, &x, &y);
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::exists(dir + "/relative.png"));
}

TEST_F(Script, SnapThatCannotBeWrittenNamesTheFileAndEnds) {
  const std::string path = dir + "/no such directory/x.png";
  load("wait 1\nsnap " + path + "\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_status([] {
              for (int i = 0; i < 5; i++) bios_key_peek();
            }),
            4);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_NE(err.find(path), std::string::npos) << err;
}

TEST_F(Script, BadScriptsAreRefusedNamingTheFileAndLine) {
  struct bad_case {
    const char* script;
    const char* message;  // after "script PATH, "
  };
  const bad_case cases[] = {
      {"jump 1 2\n", "line 1: unknown command \"jump\""},
      {"# comment\n\n  wait 2 # fine\nbogus\n", "line 4: unknown command \"bogus\""},
      {"move 1 x\n", "line 1: bad number \"x\""},
      {"move 1 40000\n", "line 1: bad number \"40000\""},
      {"move 1\n", "line 1: missing argument (move X Y)"},
      {"move 1 2 3\n", "line 1: too many arguments (move X Y)"},
      {"wait -1\n", "line 1: bad number \"-1\""},
      {"wait\n", "line 1: missing argument (wait N)"},
      {"wait 12abc\n", "line 1: bad number \"12abc\""},
      {"wait 99999999999\n", "line 1: bad number \"99999999999\""},
      {"press middle\n", "line 1: unknown button \"middle\""},
      {"click\n", "line 1: missing argument"},
      {"key\n", "line 1: missing argument"},
      {"key Foo\n", "line 1: unknown key \"Foo\""},
      {"key hyper+a\n", "line 1: unknown modifier \"hyper\""},
      {"key F11\n", "line 1: unknown key \"F11\""},
      {"snap\n", "line 1: missing argument (snap FILE)"},
      {"snap   # only a comment\n", "line 1: missing argument (snap FILE)"},
  };
  const std::string path = dir + "/bad.txt";
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.script);
    write_file(path, c.script);
    std::string error;
    EXPECT_FALSE(script_load(path, &error));
    EXPECT_EQ(error.rfind("script " + path + ", ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(script_active());
  }
  // A control character (a NUL of a binary file given as a script) is shown
  // as a code, so that the whole message reaches the terminal.
  write_file(path, std::string("wait 1\n\0click left\n", 19));
  std::string binary;
  EXPECT_FALSE(script_load(path, &binary));
  EXPECT_NE(binary.find("line 2: unknown command \"\\x00click\""), std::string::npos) << binary;
  EXPECT_EQ(binary.find('\0'), std::string::npos);

  std::string error;
  EXPECT_FALSE(script_load(dir + "/missing.txt", &error));
  EXPECT_EQ(error, "cannot open the script " + dir + "/missing.txt");
  EXPECT_FALSE(script_load(dir, &error));  // a directory is no script
}

// Lines are read one at a time with a bound: a line longer than 4096 bytes
// (its line end not counted) is an error at that line, and a message quotes
// at most 80 characters of the offending word.
TEST_F(Script, ScriptLineTooLongIsAnError) {
  const std::string path = dir + "/long.txt";
  const std::string blanks(4096 - 6, ' ');
  write_file(path, "wait 1\nwait 1" + blanks + "\nwait 1" + blanks + " \nwait 1\n");
  std::string error;
  EXPECT_FALSE(script_load(path, &error));
  EXPECT_EQ(error, "script " + path + ", line 3: line longer than 4096 bytes");
  EXPECT_FALSE(script_active());

  // The same line of exactly 4096 bytes, with a Windows line end, is fine.
  write_file(path, "wait 1" + blanks + "\r\nwait 1\n");
  EXPECT_TRUE(script_load(path, &error)) << error;

  // A whole binary file without line ends stops at its first 4 KB.
  write_file(path, std::string(1 << 20, 'x'));
  EXPECT_FALSE(script_load(path, &error));
  EXPECT_EQ(error, "script " + path + ", line 1: line longer than 4096 bytes");
}

TEST_F(Script, MessagesQuoteAtMostEightyCharactersOfTheInput) {
  struct row {
    std::string line;
    std::string message;  // after "script PATH, line 1: "
  };
  const std::string word(300, 'q'), eighty(80, 'q');
  const row rows[] = {
      {word, "unknown command \"" + eighty + "\"... (300 characters)"},
      {"wait " + word,
       "bad number \"" + eighty + "\"... (300 characters) (a number of polls from 0 to 2147483647)"},
      {"move 1 " + word,
       "bad number \"" + eighty + "\"... (300 characters) (a whole number from -32768 to 32767)"},
      {"press " + word, "unknown button \"" + eighty + "\"... (300 characters) (left or right)"},
      {"key " + word, "unknown key \"" + eighty + "\"... (300 characters)"},
      {"key " + word + "+a",
       "unknown modifier \"" + eighty + "\"... (300 characters) (shift, rshift, alt or ctrl)"},
      {eighty, "unknown command \"" + eighty + "\""},
  };
  const std::string path = dir + "/quote.txt";
  for (const row& r : rows) {
    write_file(path, r.line + "\n");
    std::string error;
    EXPECT_FALSE(script_load(path, &error));
    EXPECT_EQ(error, "script " + path + ", line 1: " + r.message);
  }
}

// A long script is played as it is read: every command of it, in order.
TEST_F(Script, LongScriptPlaysEveryLine) {
  std::string text;
  for (int i = 0; i < 20000; i++)
    text += "move " + std::to_string(i % 600) + " " + std::to_string(i % 400) + "\nwait 1\n";
  text += "key a\n";
  load(text);
  for (int i = 0; i < 20000; i++) {
    uint16_t buttons;
    int16_t x, y;
    mouse_get_status(&buttons, &x, &y);  // runs the move, then the wait
    ASSERT_EQ(x, i % 600) << i;
    ASSERT_EQ(y, i % 400) << i;
    mouse_get_status(&buttons, &x, &y);  // the wait's poll
  }
  EXPECT_EQ(bios_key_read() & 0xFF, 'a');
  EXPECT_EQ(exit_status([] { bios_key_read(); }), 3);
}

TEST_F(Script, CommandsAndNamesIgnoreCaseAndWindowsLineEnds) {
  load("MOVE 7 8\r\nPress LEFT\r\nKey ENTER\r\nwait 1\r\n");
  EXPECT_EQ(bios_key_read(), 0x1C0D);
  int16_t x, y;
  mouse_get_position_raw(&x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(mouse_buttons_raw(), 1);
}

}  // namespace
