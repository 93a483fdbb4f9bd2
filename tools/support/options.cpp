// Command-line options from one table.
#include "options.h"

#include <cstring>

#include "text.h"
#include "tool.h"

namespace {

// Lines stay below 80 columns, so that no terminal wraps them.
constexpr size_t help_width = 79;

// Whether `name` is one of the option's names ("-o, --output"), compared in
// place: a command line is looked up option by option in a table of dozens.
bool has_name(const tool_option& option, const std::string& name) {
  // Names are compared whole, with the blanks after a comma skipped: "--output" is found in "-o,
  // --output", "--out" is not. The empty names of a text line match nothing.
  const std::string& names = option.names;
  size_t start = 0;
  while (start < names.size()) {
    size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    while (start < comma && names[start] == ' ') ++start;
    if (comma - start == name.size() && names.compare(start, name.size(), name) == 0) return true;
    start = comma + 1;
  }
  return false;
}

const tool_option* find_option(const std::vector<tool_option>& table, const std::string& name) {
  for (const tool_option& option : table)
    if (!name.empty() && has_name(option, name)) return &option;
  return nullptr;
}

// A lone "-" and negative numbers such as "-12.5,57.7" are plain arguments.
bool is_option(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

}  // namespace

tool_option tool_help_text(const char* text) {
  tool_option line;
  line.help = text;
  return line;
}

std::vector<std::string> tool_parse_options(const std::vector<tool_option>& table, int argc, char** argv) {
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!is_option(arg)) {
      rest.push_back(arg);
      continue;
    }
    std::string name = arg, value;
    bool inline_value = false;
    size_t eq = arg.find('=');
    // Only long options are split, and at the first '=': "--cors=a=b" gives the value "a=b", while
    // "-o=x" is looked up whole.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    }
    const tool_option* option = find_option(table, name);
    if (option == nullptr) tool_usage_error("unknown option " + tool_quote(name));
    if (option->value == nullptr) {
      if (inline_value) tool_usage_error(name + " takes no value");
    } else if (!inline_value) {
      if (i + 1 >= argc) tool_usage_error(name + " needs a value");
      // The next argument is the value whatever it looks like, even "--quiet"; stepping `i` keeps
      // the loop from reading it again as an option.
      value = argv[++i];
    }
    // Runs at once, before later arguments are checked. A repeated option calls its function
    // again, which decides between replacing and adding; an option without a value passes an empty
    // string.
    if (option->apply) option->apply(value);
  }
  return rest;
}

void tool_print_options(FILE* out, const std::vector<tool_option>& table, int column) {
  const size_t indent = static_cast<size_t>(column);
  for (const tool_option& option : table) {
    if (option.help == nullptr) continue;
    if (option.names.empty()) {
      std::fprintf(out, "%s\n", option.help);
      continue;
    }
    std::string left =
        option.shown ? option.shown : option.names + (option.value ? std::string(" ") + option.value : "");
    std::string line = "  " + left;
    const char* text = option.help;
    const char* end = std::strchr(text, '\n');
    size_t first_length = end ? static_cast<size_t>(end - text) : std::strlen(text);
    if (first_length == 0) {
      std::fprintf(out, "%s\n", line.c_str());
    } else if (line.size() + 1 < indent) {
      // At least two blanks stay before the help text: with column 30 the left part may take up to
      // 28 characters, its indent included.
      line.resize(indent, ' ');
      std::fprintf(out, "%s%.*s\n", line.c_str(), static_cast<int>(first_length), text);
    } else if (line.size() + 2 + first_length <= help_width) {
      // The left part comes too near the column, but the line still fits in 79: 29 characters, two
      // blanks and 48 of text do; with 49 the text moves to the next line.
      std::fprintf(out, "%s  %.*s\n", line.c_str(), static_cast<int>(first_length), text);
    } else {
      std::fprintf(out, "%s\n%*s%.*s\n", line.c_str(), column, "", static_cast<int>(first_length), text);
    }
    // `end` is the line feed found last, so the text resumes just after it; null means that the
    // last line is written. Further lines start at the column, wherever the first one went.
    while (end != nullptr) {
      text = end + 1;
      end = std::strchr(text, '\n');
      size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
      std::fprintf(out, "%*s%.*s\n", column, "", static_cast<int>(length), text);
    }
  }
}

bool tool_answer_help(const char* program, bool help, bool version, const char* head,
                      const std::vector<tool_option>& table, int column, const char* tail) {
  // When both are asked for, the help is written and the version is not.
  if (help) {
    std::fputs(head, stdout);
    tool_print_options(stdout, table, column);
    std::fputs(tail, stdout);
    return true;
  }
  if (version) {
    std::printf("%s %s\n", program, QUORVEL_VERSION);
    return true;
  }
  return false;
}
