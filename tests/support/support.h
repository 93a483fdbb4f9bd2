// Test support: runs the real programs, writes and reads real files.
#pragma once
#include <string>
#include <vector>

struct run_result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs a program with arguments in a directory, with no standard input;
// returns its status and output. `env` entries are added as NAME=VALUE.
run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory = ".", const std::vector<std::string>& env = {});

// In a child process just forked: changes to `directory`, reads standard input
// from /dev/null, writes standard output and error to the two files, adds
// `env` and runs the program. Never returns (status 126 or 127 when it cannot).
[[noreturn]] void exec_program_in_child(const std::string& program, const std::vector<std::string>& args,
                                        const std::string& directory, const std::vector<std::string>& env,
                                        const std::string& out_path, const std::string& err_path);

// A fresh empty directory under the test build's tmp folder, named after the running test.
std::string make_test_dir(const std::string& name = "");
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
// The last non-empty line of a text (a program's last message), without its line end.
std::string last_line(const std::string& text);

// An indexed (palette) PNG as the snapshots write it: one palette index per
// pixel, rows from the top, and the palette as RGB triples.
struct indexed_png {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;   // width * height indices
  std::vector<unsigned char> palette;  // 3 bytes per colour
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int colours() const { return static_cast<int>(palette.size() / 3); }
};

// Reads an indexed PNG of any bit depth. Returns false (with a message naming
// the file) when it cannot be read or is not an indexed image.
bool read_indexed_png(const std::string& path, indexed_png* image, std::string* error = nullptr);
