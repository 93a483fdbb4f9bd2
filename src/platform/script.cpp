// The script player: the whole script is read and checked line by line
// before the program starts, then read again and played one step per poll
// of the program.
#include "platform/script.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/dos.h"
#include "platform/events.h"
#include "platform/exit.h"
#include "platform/keys.h"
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

// The script's text, a file or text in memory, read one byte at a time.
struct script_source {
  FILE* file = nullptr;
  std::string text;
  size_t at = 0;

  int get() {
    if (file) return std::getc(file);
    return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF;
  }
  bool failed() const { return file && std::ferror(file); }
  void restart() {
    if (file) std::rewind(file);
    at = 0;
  }
  void close() {
    if (file) std::fclose(file);
    file = nullptr;
    text.clear();
    at = 0;
  }
};

// The script is checked whole before it plays and then read again, line by
// line, while it plays: a long script costs no memory.
struct script_state {
  bool active = false;
  std::string name;
  script_source source;
  int line = 0;                  // lines read so far
  std::vector<command> pending;  // the commands of the line being played
  size_t next = 0;               // the next of them
  bool used_up = false;          // every line has been played
  int64_t waiting = 0;           // polls still to pass before the next command
  int polls_after_end = 0;       // polls answered after the script was used up
};

// How many polls a used-up script still answers while keys wait.
constexpr int polls_after_end_limit = 1000;

script_state s;

// The longest line a script may hold (its line end not counted), and the
// most of an offending word a message quotes.
constexpr size_t max_line_bytes = 4096;
constexpr size_t max_quoted = 80;

// Reads one line without its line feed: 1 for a line, 0 at the end, -1 for a
// line longer than max_line_bytes (the rest of which is left unread).
int read_line(script_source& source, std::string* line) {
  line->clear();
  int c = source.get();
  if (c == EOF) return 0;
  // One byte more for the carriage return of a Windows line end.
  for (; c != EOF && c != '\n'; c = source.get()) {
    if (line->size() > max_line_bytes) return -1;
    line->push_back(static_cast<char>(c));
  }
  if (line->size() > max_line_bytes && line->back() != '\r') return -1;
  return 1;
}

// A word of the script as a message quotes it: in double quotes, cut to
// max_quoted characters.
std::string quoted(const std::string& word) {
  if (word.size() <= max_quoted) return "\"" + word + "\"";
  return "\"" + word.substr(0, max_quoted) + "\"... (" + std::to_string(word.size()) + " characters)";
}

// Control characters (a binary file given as a script) are shown as codes,
// so that the whole message reaches the terminal.
std::string printable(const std::string& text) {
  std::string shown;
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", ch);
      shown += code;
    } else {
      shown += static_cast<char>(ch);
    }
  }
  return shown;
}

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
    case op::move:
      events_post_mouse({MOUSE_MOVE, static_cast<int16_t>(c.a), static_cast<int16_t>(c.b), 0, false});
      break;
    case op::press:
    case op::release:
      events_post_mouse({MOUSE_BUTTON, 0, 0, static_cast<uint8_t>(c.a), c.what == op::press});
      break;
    case op::key:
      events_post_key(c.key_word, c.key_flags);
      break;
    case op::wait:
      s.waiting = c.a;
      break;
    case op::snap: {
      std::string error;
      if (!platform_snapshot_png(c.file, &error)) {
        std::fprintf(stderr, "quorvel: script %s, line %d: cannot write the snapshot %s: %s\n",
                     s.name.c_str(), c.line, c.file.c_str(), error.c_str());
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
    if (which == "left")
      *b = 0;
    else if (which == "right")
      *b = 1;
    else {
      *reason = "unknown button " + quoted(args[0]) + " (left or right)";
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
        *reason = "bad number " + quoted(args[i]) + " (a whole number from -32768 to 32767)";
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
      if (prefix == "shift")
        flags |= KEY_FLAG_LEFT_SHIFT;
      else if (prefix == "rshift")
        flags |= KEY_FLAG_RIGHT_SHIFT;
      else if (prefix == "alt")
        flags |= KEY_FLAG_ALT;
      else if (prefix == "ctrl")
        flags |= KEY_FLAG_CTRL;
      else {
        *reason = "unknown modifier " + quoted(key.substr(0, plus)) + " (shift, rshift, alt or ctrl)";
        return false;
      }
      key.erase(0, plus + 1);
    }
    c.what = op::key;
    c.key_flags = flags;
    if (!keyboard_key_by_name(key, flags, &c.key_word)) {
      *reason = "unknown key " + quoted(key);
      return false;
    }
    out->push_back(c);
  } else if (name == "wait") {
    if (!need(1, "wait N")) return false;
    if (!parse_number(args[0], 0, INT32_MAX, &c.a)) {
      *reason = "bad number " + quoted(args[0]) + " (a number of polls from 0 to 2147483647)";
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
    *reason = "unknown command " + quoted(word);
    return false;
  }
  return true;
}

// "script NAME, line N: REASON".
std::string line_error(int line, const std::string& reason) {
  return "script " + s.name + ", line " + std::to_string(line) + ": " + printable(reason);
}

// Reads and checks every line of the script from the start; leaves the
// source at its start again for playing.
bool check_all(std::string* error) {
  std::string text;
  std::vector<command> commands;
  for (int number = 1;; number++) {
    const int got = read_line(s.source, &text);
    if (got == 0) break;
    std::string reason;
    if (got < 0)
      reason = "line longer than " + std::to_string(max_line_bytes) + " bytes";
    else if (!parse_line(text, number, &commands, &reason))
      reason = reason.empty() ? "bad line" : reason;
    if (!reason.empty()) {
      if (error) *error = line_error(number, reason);
      return false;
    }
    commands.clear();
  }
  if (s.source.failed()) {
    if (error) *error = "cannot read the script " + s.name;
    return false;
  }
  s.source.restart();
  return true;
}

// The next command to play, reading lines as needed; nullptr once the
// script is used up. A line that no longer reads as it did when it was
// checked (the file changed) ends the program as a bad script does.
const command* peek_command() {
  while (s.next >= s.pending.size()) {
    if (s.used_up) return nullptr;
    s.pending.clear();
    s.next = 0;
    std::string text, reason;
    const int got = read_line(s.source, &text);
    if (got == 0) {
      s.used_up = true;
      s.source.close();
      return nullptr;
    }
    ++s.line;
    if (got < 0)
      reason = "line longer than " + std::to_string(max_line_bytes) + " bytes";
    else if (!parse_line(text, s.line, &s.pending, &reason) && reason.empty())
      reason = "bad line";
    if (!reason.empty()) {
      std::fprintf(stderr, "quorvel: %s (the script changed while it played)\n",
                   line_error(s.line, reason).c_str());
      program_exit(2);
    }
  }
  return &s.pending[s.next];
}

// Takes the next command and plays it; false once the script is used up.
bool play_next() {
  const command* c = peek_command();
  if (!c) return false;
  const command played = *c;
  s.next++;
  run(played);
  return true;
}

// Starts playing `source` as the script `name` when every line checks.
bool start(const std::string& name, script_source source, std::string* error) {
  script_unload();
  s.name = name;
  s.source = source;
  if (!check_all(error)) {
    script_unload();
    return false;
  }
  s.active = true;
  events_set_script_input(true);
  return true;
}

}  // namespace

bool script_load_text(const std::string& name, const std::string& text, std::string* error) {
  script_source source;
  source.text = text;
  return start(name, source, error);
}

bool script_load(const std::string& path, std::string* error) {
  // Only a regular file: a named pipe would block here, and a script is
  // read twice (checked, then played).
  FILE* file = dos_open_exact(path, "rb");
  if (!file) {
    if (error) {
      if (errno == EISDIR)
        *error = "the script " + path + " is a directory";
      else if (errno == ENXIO)
        *error = "the script " + path + " is not a regular file";
      else if (errno == ENOENT)
        *error = "cannot open the script " + path;
      else
        *error = "cannot open the script " + path + ": " + std::strerror(errno);
    }
    return false;
  }
  script_source source;
  source.file = file;
  return start(path, source, error);
}

void script_unload() {
  s.source.close();
  s = script_state{};
  events_set_script_input(false);
}

bool script_active() { return s.active; }

void script_poll(poll_source source) {
  if (!s.active) return;
  if (s.waiting > 0) {
    s.waiting--;
    return;
  }
  if (!peek_command()) {
    // Keys still in the buffer are input the program has yet to read, and the
    // shift flags belong to the key just read; but a program that keeps
    // asking without reading the keys (as one that only asks the mouse) has
    // nothing more to come.
    const bool spared = source == POLL_SHIFT_FLAGS || events_keys_waiting() > 0;
    if (!spared || ++s.polls_after_end > polls_after_end_limit) script_ended();
    return;
  }
  while (const command* c = peek_command()) {
    const bool wait = c->what == op::wait;
    play_next();
    if (wait && s.waiting > 0) return;
  }
}

void script_until_key() {
  if (!s.active) return;
  s.waiting = 0;
  while (events_keys_waiting() == 0) {
    if (!play_next()) script_ended();
    s.waiting = 0;
  }
}
