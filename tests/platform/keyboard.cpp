// The BIOS keyboard fed by script keys: key words, shift flags, the buffer and the console read.
#include "input_fixture.h"

namespace {

using Keyboard = Input;

struct key_case {
  const char* script_key;
  uint16_t word;
  uint8_t flags;
};

TEST_F(Keyboard, ScriptKeysGivePcScanCodesCharsAndShiftFlags) {
  const key_case cases[] = {
      {"Esc", 0x011B, 0},
      {"Enter", 0x1C0D, 0},
      {"enter", 0x1C0D, 0},
      {"Up", 0x4800, 0},
      {"Left", 0x4B00, 0},
      {"Right", 0x4D00, 0},
      {"Down", 0x5000, 0},
      {"PgUp", 0x4900, 0},
      {"PgDn", 0x5100, 0},
      {"Home", 0x4700, 0},
      {"End", 0x4F00, 0},
      {"Space", 0x3920, 0},
      {"Tab", 0x0F09, 0},
      {"Backspace", 0x0E08, 0},
      {"F1", 0x3B00, 0},
      {"F10", 0x4400, 0},
      {"a", 0x1E61, 0},
      {"q", 0x1071, 0},
      {"m", 0x326D, 0},
      {"Z", 0x2C5A, 0},
      {"1", 0x0231, 0},
      {"0", 0x0B30, 0},
      {"shift+a", 0x1E41, KEY_FLAG_LEFT_SHIFT},
      {"shift+1", 0x0221, KEY_FLAG_LEFT_SHIFT},
      {"rshift+Right", 0x4D00, KEY_FLAG_RIGHT_SHIFT},
      {"shift+Up", 0x4800, KEY_FLAG_LEFT_SHIFT},
      {"alt+Left", 0x4B00, KEY_FLAG_ALT},
      {"alt+x", 0x2D00, KEY_FLAG_ALT},
      {"ctrl+c", 0x2E03, KEY_FLAG_CTRL},
      {"ctrl+Down", 0x5000, KEY_FLAG_CTRL},
      {"shift+ctrl+Enter", 0x1C0A, KEY_FLAG_LEFT_SHIFT | KEY_FLAG_CTRL},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.script_key);
    keyboard_clear();
    load(std::string("key ") + c.script_key + "\nwait 10\n");
    EXPECT_EQ(bios_key_peek(), c.word);      // typed by the first poll
    EXPECT_EQ(bios_shift_flags(), c.flags);  // held while it waits
    EXPECT_EQ(bios_key_read(), c.word);
    EXPECT_EQ(bios_shift_flags(), c.flags);  // and after it has been read
    EXPECT_EQ(bios_key_peek(), -1);
    EXPECT_EQ(bios_shift_flags(), 0);  // released once the buffer is found empty
  }
}

TEST_F(Keyboard, ModifierBelongsToItsKeyOnly) {
  load("key shift+Right\nkey Right\nkey alt+Up\nwait 10\n");
  EXPECT_EQ(bios_key_read(), 0x4D00);
  EXPECT_EQ(bios_shift_flags(), KEY_FLAG_LEFT_SHIFT);
  EXPECT_EQ(bios_key_read(), 0x4D00);
  EXPECT_EQ(bios_shift_flags(), 0);
  EXPECT_EQ(bios_key_read(), 0x4800);
  EXPECT_EQ(bios_shift_flags(), KEY_FLAG_ALT);
}

TEST_F(Keyboard, WindowFlagsAddToTheScriptsModifiers) {
  load("key ctrl+a\nwait 10\n");
  keyboard_input_flags(KEY_FLAG_RIGHT_SHIFT);
  EXPECT_EQ(bios_key_read(), 0x1E01);
  EXPECT_EQ(bios_shift_flags(), KEY_FLAG_RIGHT_SHIFT | KEY_FLAG_CTRL);
}

TEST_F(Keyboard, BufferHoldsSixteenKeysAndDropsTheRest) {
  load("wait 100\n");
  for (int i = 0; i < 17; i++) keyboard_input_key(static_cast<uint16_t>(0x1E61 + i), 0);
  for (int i = 0; i < 16; i++) EXPECT_EQ(bios_key_read(), 0x1E61 + i);
  EXPECT_EQ(bios_key_peek(), -1);
  // Reading made room again: keys go in and come out in order.
  keyboard_input_key(0x011B, 0);
  keyboard_input_key(0x1C0D, 0);
  EXPECT_EQ(bios_key_read(), 0x011B);
  EXPECT_EQ(bios_key_read(), 0x1C0D);
}

TEST_F(Keyboard, ConsoleReadGivesCharactersOrZeroThenTheScanCode) {
  load("key a\nkey Up\nkey F5\nkey Enter\nkey shift+Tab\n");
  EXPECT_EQ(console_getch(), 'a');
  EXPECT_EQ(console_getch(), 0);
  EXPECT_EQ(console_getch(), KEY_SCAN_UP);
  EXPECT_EQ(console_getch(), 0);
  EXPECT_EQ(console_getch(), 63);
  EXPECT_EQ(console_getch(), '\r');
  EXPECT_EQ(console_getch(), 0);
  // The second half of a key is no poll: the script, used up, does not end the program here.
  EXPECT_EQ(console_getch(), KEY_SCAN_TAB);
  testing::internal::CaptureStderr();
  EXPECT_EQ(exit_status([] { console_getch(); }), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "script ended\n");
}

TEST_F(Keyboard, KeyNamesThatDoNotExistAreRefused) {
  uint16_t word = 0;
  for (const char* name : {"F11", "F0", "Enterr", "", "ab", "!", "shift"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(keyboard_key_by_name(name, 0, &word));
  }
  EXPECT_TRUE(keyboard_key_by_name("ESC", 0, &word));
  EXPECT_EQ(word, 0x011B);
}

}  // namespace
