// quorvel-serve's request handling without the socket: a request line's
// method and target (path and query string, percent-encoded or not, any
// bytes) through the same parsing and answering as the server, on the
// build's tiny network with a projection, so that positions are placed.
// Every answer must have a status the server gives for a request it could
// not answer (400, 404, 405, 413, 422) or 200, and a JSON body where it
// says it is JSON; 500 (an answer that ended in an unexpected exception)
// is a finding.
//
// Input: "METHOD TARGET" or just TARGET (GET), at most 4096 bytes.
#include "serve.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// The tiny network copied into a directory of the fuzzer's own, its
// sidecar naming a projection (SWEREF 99 TM about Gothenburg).
void open_once() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quorvel-fuzz-serve-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(QUORVEL_TINY_DIR))
    fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
  std::ofstream(dir / "TINY.GEO") << R"({"name": "tiny", "projection": {"crs": "EPSG:3006"},)"
                                  << R"( "coordinates": {"unit_m": 100, "offset_m": [300000, 6300000]}})";
  serve_settings settings;
  settings.max_cells = 400;     // a matrix of every node a few times over
  settings.matrix_threads = 1;  // the answers on the fuzzer's thread
  serve_open((dir / "TINY.QVL").string(), settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  open_once();
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string method = "GET";
  const size_t space = text.find(' ');
  if (space != std::string::npos && space < 16 && text.find('/') > space) {
    method = text.substr(0, space);
    text = text.substr(space + 1);
  }
  const serve_reply reply = serve_answer(method, text);
  switch (reply.status) {
    case 200:
    case 400:
    case 404:
    case 405:
    case 413:
    case 422:
      break;
    default:
      std::abort();
  }
  if (reply.body.empty()) std::abort();
  if (reply.content_type == "application/json" && !nlohmann::json::accept(reply.body)) std::abort();
  return 0;
}
