// quorvel-serve's answering, apart from the sockets: a request's method and
// target (path and query string, as they came) in, a status and a body
// out. The HTTP server (main.cpp) and the fuzz target both answer through
// serve_answer. The network is loaded once (serve_open) and only read by
// the requests, which may run on many threads at once; a request that
// closes links of its own (block=A-B) runs alone while the others wait.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "query.h"

struct serve_settings {
  std::vector<query_block> blocks;  // --block: closed for every request
  int64_t max_cells = 1000000;      // --max-cells: the largest matrix answered
  unsigned matrix_threads = 0;      // threads of one matrix request (0: one a core)
};

struct serve_reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// A target split and decoded: the path, and each query parameter with its
// values in the order given ('+' and %XX decoded). False with a message
// for a target that cannot be decoded.
struct serve_target {
  std::string path;
  std::multimap<std::string, std::string> params;
};
bool serve_parse_target(const std::string& target, serve_target* out, std::string* error);

// Loads the network of a parameter file, closes the settings' links and
// makes everything the answers read; a fault ends the run (tool_error).
void serve_open(const std::string& parameter_file, const serve_settings& settings);
// The answer to one request. Never throws: a fault of the request is its
// status (400 bad request, 404 unknown endpoint, 405 method, 413 over a
// limit, 422 a question without an answer, 500 anything else) with
// {"error": "..."}.
serve_reply serve_answer(const std::string& method, const std::string& target);
