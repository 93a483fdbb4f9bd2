// The script player: the whole script is read and checked before the
// program starts, then played one step per poll of the program.
#include "platform/script.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/snapshot.h"

namespace {

enum class op { move, press, release, key, wait, snap };

struct command {
  op what = op::wait;
  int line = 0;
  int32_t a = 0, b = 0;  // move: x, y; press/release: button; wait: polls
  uint16_t key_word = 0;
  uint8_t key_flags = 0;
  std::string file;
};

struct script_state {
  bool active = false;
  std::string name;
  std::vector<command> commands;
  size_t next = 0;
  int64_t waiting = 0;  // polls still to pass before the next command
  int polls_after_end = 0;  // polls answered after the script was used up
};

// How many polls a used-up script still answers while keys wait.
constexpr int polls_after_end_limit = 1000;

script_state s;

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A whole decimal number, optionally signed, within [min, max].
bool parse_number(const std::string& text, int64_t min, int64_t max, int32_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || text.size() - i > 10) return false;
  int64_t v = 0;
  for (; i < text.size(); i++) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (v < min || v > max) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

[[noreturn]] void script_ended() {
  std::fputs("script ended\n", stderr);
  std::fflush(stderr);
  program_exit(3);
}

void run(const command& c) {
  switch (c.what) {
    case op::move: mouse_input_move(static_cast<int16_t>(c.a), static_cast<int16_t>(c.b)); break;
    case op::press: mouse_input_button(c.a, true); break;
    case op::release: mouse_input_button(c.a, false); break;
    case op::key: keyboard_input_key(c.key_word, c.key_flags); break;
    case op::wait: s.waiting = c.a; break;
    case op::snap: {
      std::string error;
      if (!platform_snapshot_png(c.file, &error)) {
        std::fprintf(stderr, "quorvel: script %s, line %d: cannot write the snapshot %s: %s\n", s.name.c_str(),
                     c.line, c.file.c_str(), error.c_str());
        program_exit(4);
      }
      break;
    }
  }
}

// Checks one line; appends its commands or returns false with the reason.
bool parse_line(const std::string& raw, int line, std::vector<command>* out, std::string* reason) {
  std::string text = raw;
  const size_t hash = text.find('#');
  if (hash != std::string::npos) text.erase(hash);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::istringstream words(text);
  std::string word;
  if (!(words >> word)) return true;  // blank
  const std::string name = lower_case(word);
  std::vector<std::string> args;
  for (std::string arg; words >> arg;) args.push_back(arg);

  auto need = [&](size_t n, const char* form) {
    if (args.size() == n) return true;
    *reason = std::string(args.size() < n ? "missing argument" : "too many arguments") + " (" + form + ")";
    return false;
  };
  auto button = [&](int32_t* b) {
    const std::string which = lower_case(args[0]);
    if (which == "left") *b = 0;
    else if (which == "right") *b = 1;
    else {
      *reason = "unknown button \"" + args[0] + "\" (left or right)";
      return false;
    }
    return true;
  };

  command c;
  c.what = op::wait;
  c.line = line;
  if (name == "move") {
    if (!need(2, "move X Y")) return false;
    c.what = op::move;
    for (int i = 0; i < 2; i++) {
      if (!parse_number(args[i], INT16_MIN, INT16_MAX, i == 0 ? &c.a : &c.b)) {
        *reason = "bad number \"" + args[i] + "\" (a whole number from -32768 to 32767)";
        return false;
      }
    }
    out->push_back(c);
  } else if (name == "press" || name == "release" || name == "click") {
    if (!need(1, (name + " left|right").c_str()) || !button(&c.a)) return false;
    if (name == "click") {
      command press = c, wait = c, release = c;
      press.what = op::press;
      wait.what = op::wait;
      wait.a = 10;
      release.what = op::release;
      out->insert(out->end(), {press, wait, release, wait});
    } else {
      c.what = name == "press" ? op::press : op::release;
      out->push_back(c);
    }
  } else if (name == "key") {
    if (!need(1, "key [shift+|rshift+|alt+|ctrl+]NAME")) return false;
    std::string key = args[0];
    uint8_t flags = 0;
    for (;;) {
      const size_t plus = key.find('+');
      if (plus == std::string::npos || plus == 0 || plus + 1 == key.size()) break;
      const std::string prefix = lower_case(key.substr(0, plus));
      if (prefix == "shift") flags |= KEY_FLAG_LEFT_SHIFT;
      else if (prefix == "rshift") flags |= KEY_FLAG_RIGHT_SHIFT;
      else if (prefix == "alt") flags |= KEY_FLAG_ALT;
      else if (prefix == "ctrl") flags |= KEY_FLAG_CTRL;
      else {
        *reason = "unknown modifier \"" + key.substr(0, plus) + "\" (shift, rshift, alt or ctrl)";
        return false;
      }
      key.erase(0, plus + 1);
    }
    c.what = op::key;
    c.key_flags = flags;
    if (!keyboard_key_by_name(key, flags, &c.key_word)) {
      *reason = "unknown key \"" + key + "\"";
      return false;
    }
    out->push_back(c);
  } else if (name == "wait") {
    if (!need(1, "wait N")) return false;
    if (!parse_number(args[0], 0, INT32_MAX, &c.a)) {
      *reason = "bad number \"" + args[0] + "\" (a number of polls from 0 to 2147483647)";
      return false;
    }
    out->push_back(c);
  } else if (name == "snap") {
    // The file is the rest of the line, so that names may hold blanks.
    const size_t start = text.find(word) + word.size();
    const size_t first = text.find_first_not_of(" \t", start);
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
      *reason = "missing argument (snap FILE)";
      return false;
    }
    c.what = op::snap;
    c.file = text.substr(first, last - first + 1);
    out->push_back(c);
  } else {
    *reason = "unknown command \"" + word + "\"";
    return false;
  }
  return true;
}

}  // namespace

bool script_load_text(const std::string& name, const std::string& text, std::string* error) {
  std::vector<command> commands;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    number++;
    std::string reason;
    if (!parse_line(line, number, &commands, &reason)) {
      // Control characters (a binary file given as a script) are shown as
      // codes, so that the whole message reaches the terminal.
      std::string shown;
      for (unsigned char ch : reason) {
        if (ch < 0x20 || ch == 0x7F) {
          char code[8];
          std::snprintf(code, sizeof code, "\\x%02X", ch);
          shown += code;
        } else {
          shown += static_cast<char>(ch);
        }
      }
      if (error) *error = "script " + name + ", line " + std::to_string(number) + ": " + shown;
      return false;
    }
  }
  s = script_state{};
  s.active = true;
  s.name = name;
  s.commands = std::move(commands);
  return true;
}

bool script_load(const std::string& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = "the script " + path + " is a directory";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open the script " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "cannot read the script " + path;
    return false;
  }
  return script_load_text(path, text.str(), error);
}

void script_unload() { s = script_state{}; }

bool script_active() { return s.active; }

void script_poll(poll_source source) {
  if (!s.active) return;
  if (s.waiting > 0) {
    s.waiting--;
    return;
  }
  if (s.next >= s.commands.size()) {
    // Keys still in the buffer are input the program has yet to read, and the
    // shift flags belong to the key just read; but a program that keeps
    // asking without reading the keys (as one that only asks the mouse) has
    // nothing more to come.
    const bool spared = source == POLL_SHIFT_FLAGS || keyboard_key_waiting();
    if (!spared || ++s.polls_after_end > polls_after_end_limit) script_ended();
    return;
  }
  while (s.next < s.commands.size()) {
    const command& c = s.commands[s.next++];
    run(c);
    if (c.what == op::wait && s.waiting > 0) return;
  }
}

void script_until_key() {
  if (!s.active) return;
  s.waiting = 0;
  while (!keyboard_key_waiting()) {
    if (s.next >= s.commands.size()) script_ended();
    run(s.commands[s.next++]);
    s.waiting = 0;
  }
}

void input_poll(poll_source source) {
  script_poll(source);
  display_pump();
}
