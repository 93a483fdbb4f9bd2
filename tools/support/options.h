// One table of command-line options that drives both the parsing and the
// option part of --help.
//
//   std::vector<tool_option> table = {
//       tool_help_text("Output:"),
//       {"-o, --output", "DIR", "the directory to write", [&](const std::string& v) { output = v; }},
//       {"--force", nullptr, "replace DIR", [&](const std::string&) { force = true; }},
//   };
//   std::vector<std::string> rest = tool_parse_options(table, argc, argv);
//
// Long options take their value as "--name VALUE" or "--name=VALUE", short
// ones as "-o VALUE". An argument "-" or one starting with "-" and a digit is
// no option. Errors are usage errors (status 2).
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct tool_option {
  // The names, comma-separated ("-o, --output"); empty for a line of text.
  std::string names;
  // What the value is called in the help ("DIR"); nullptr for an option
  // without a value.
  const char* value = nullptr;
  // The help text, lines separated by '\n'; nullptr keeps the option out of
  // the help (another entry describes it).
  const char* help = nullptr;
  std::function<void(const std::string& value)> apply;
  // The help's left column when it is not the names and the value.
  const char* shown = nullptr;
};

// A line (or lines) of text in the option part of the help.
tool_option tool_help_text(const char* text);

// Applies the options in order and returns the other arguments.
std::vector<std::string> tool_parse_options(const std::vector<tool_option>& table, int argc, char** argv);

// The option part of the help: text lines as they are, options as
// "  NAMES VALUE" with the help text from `column` on (on the next line when
// the names do not leave room).
void tool_print_options(FILE* out, const std::vector<tool_option>& table, int column);

// --help and --version as the tools answer them: with `help`, `head`, the
// option part of `table` from `column` on and `tail`; with `version`,
// "PROGRAM VERSION". True when one of them was written (the run is done).
bool tool_answer_help(const char* program, bool help, bool version, const char* head,
                      const std::vector<tool_option>& table, int column, const char* tail);
