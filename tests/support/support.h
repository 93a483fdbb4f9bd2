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

// A fresh empty directory under the test build's tmp folder, named after the running test.
std::string make_test_dir(const std::string& name = "");
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
