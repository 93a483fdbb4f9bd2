// matrix: distances and times between many places. Each source is one
// search over the whole network, on its own thread's search state; the
// sources are shared out among as many threads as there are cores, and the
// network is only read meanwhile.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "latin1.h"
#include "network/network.h"
#include "query.h"
#include "text.h"
#include "tool.h"

namespace {

using json = nlohmann::ordered_json;

// Whether the bytes are UTF-8 throughout.
bool is_utf8(const std::string& s) {
  // i moves on by whole characters, so it stands on a lead byte at the start of each round.
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    // The lead byte decides how many bytes must follow. C3 A0 gives n = 1 and a step of two; a
    // lone A0 matches no case and fails.
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if ((c & 0xF0) == 0xE0)
      n = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3;
    else
      return false;
    // A character cut off by the end of the text fails here, which also keeps s[i + k] below in
    // range.
    if (i + n >= s.size() && n > 0) return false;
    for (size_t k = 1; k <= n; k++)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

// Splits a list into trimmed places and returns at least one, none of them empty. With files
// false, a leading @ is ordinary text. In a file the line is the separator, so a semicolon there
// belongs to the place.
std::vector<std::string> query_parse_list(const std::string& option, const std::string& text, bool files) {
  std::vector<std::string> items;
  if (files && !text.empty() && text[0] == '@') {
    const std::string file = text.substr(1);
    if (file.empty()) tool_usage_error(option + " @FILE names no file");
    tool_check_input(file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    // An empty file sets the fail bit on whole, not on in, so it passes here and ends at "no
    // places" below.
    if (!in && !in.eof()) tool_fail(file + ": cannot be read");
    const std::string content = whole.str();
    if (!is_utf8(content)) tool_usage_error(file + " (" + option + "): not UTF-8 text");
    std::istringstream lines(content);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      number++;
      // getline removes only the line feed, so files with CRLF endings still carry the carriage
      // return.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A blank line is an error even at the end, but a final line feed starts no further line.
      if (query_trim(line).empty())
        tool_usage_error(file + " (" + option + "), line " + std::to_string(number) + ": an empty place");
      items.push_back(query_trim(line));
    }
    if (items.empty()) tool_usage_error(file + " (" + option + "): no places");
    return items;
  }
  if (query_trim(text).empty())
    tool_usage_error(option + " takes places separated by ';', not an empty list");
  size_t start = 0;
  // "A;B" gives A and B. "A;" leaves start at the end of the text, where substr yields an empty
  // string, so place 2 is reported as empty. Commas do not separate, since positions contain them.
  for (int number = 1;; number++) {
    const size_t semicolon = text.find(';', start);
    const std::string item = query_trim(
        text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (item.empty())
      tool_usage_error(option + ": place " + std::to_string(number) + " of " + tool_quote(text) +
                       " is empty");
    items.push_back(item);
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  return items;
}

// Fills two tables in which source i and destination j meet at i * columns + j. Repeated places
// are allowed, as each keeps its own row or column.
query_matrix_cells query_matrix_search(const std::vector<uint16_t>& sources,
                                       const std::vector<uint16_t>& destinations, unsigned threads) {
  query_matrix_cells cells;
  const size_t columns = destinations.size();
  // -1 marks an unreachable pair and stays unless a search settles the destination.
  cells.distance.assign(sources.size() * columns, -1);
  cells.time.assign(sources.size() * columns, -1);
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the lower bound
  // of one.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, sources.size()));
  // The destinations are read in node order, which keeps the reads of the
  // work records close together.
  std::vector<size_t> by_node(columns);
  for (size_t j = 0; j < columns; j++) by_node[j] = j;
  // Sorts indexes, not nodes: destinations 40, 7, 12 give the order 1, 2, 0. Results still go to
  // column j, so the output order is unaffected.
  std::sort(by_node.begin(), by_node.end(),
            [&](size_t a, size_t b) { return destinations[a] < destinations[b]; });
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      // next++ gives each source to one thread, so the threads write separate rows and need no
      // lock. A failure stops them from taking further sources.
      for (size_t i; !failed && (i = next++) < sources.size();) {
        query_search_from(sources[i]);
        for (size_t j : by_node) {
          // The records belong to the search just made and must be copied out before the next one.
          const work_record& w = pointer_kortste[destinations[j] - 1];
          if (w.status != STATUS_SETTLED) continue;
          cells.distance[i * columns + j] = w.distance;
          cells.time[i * columns + j] = w.time;
        }
      }
    } catch (...) {
      // An exception leaving a thread's function would end the program. exchange lets only the
      // first failing thread store its exception.
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; t++) pool.emplace_back(work);
    // Joining comes before failure is read and before the locals that work refers to go away.
    for (std::thread& t : pool) t.join();
  }
  if (failure) std::rethrow_exception(failure);
  return cells;
}

// Answers the matrix command: checks the size, resolves the places, searches, then writes CSV or
// JSON.
query_answer query_matrix(const query_options& options) {
  const std::vector<std::string>& from = options.from;
  const std::vector<std::string>& to = options.to.empty() ? options.from : options.to;
  // Widened before multiplying, so the product is formed in 64 bits. 1000 x 1000 passes a limit of
  // 1000000, 1001 x 1000 does not, and nothing has been resolved or searched by then.
  const int64_t cells_wanted = static_cast<int64_t>(from.size()) * static_cast<int64_t>(to.size());
  if (cells_wanted > options.max_cells)
    throw query_limit_error("a matrix of " + std::to_string(from.size()) + " x " + std::to_string(to.size()) +
                            " = " + std::to_string(cells_wanted) + " cells is more than --max-cells " +
                            std::to_string(options.max_cells));
  std::vector<query_place> sources, destinations;
  for (const std::string& p : from) sources.push_back(query_resolve_place(p));
  for (const std::string& p : to) destinations.push_back(query_resolve_place(p));
  std::vector<uint16_t> source_nodes, destination_nodes;
  for (const query_place& p : sources) source_nodes.push_back(p.node);
  for (const query_place& p : destinations) destination_nodes.push_back(p.node);
  // Any other format, or none given, ends in CSV.
  const bool as_json = options.format_given && options.format == query_format::json;
  if (as_json) query_geo_open();
  query_prepare();  // what the threads read is made before they start
  const query_matrix_cells cells = query_matrix_search(source_nodes, destination_nodes, options.threads);
  const size_t columns = destinations.size();

  query_answer a;
  if (!as_json) {
    a.content_type = "text/csv; charset=utf-8";
    a.body = "from,to,distance_m,time_s\n";
    for (size_t i = 0; i < sources.size(); i++) {
      for (size_t j = 0; j < columns; j++) {
        const int64_t d = cells.distance[i * columns + j], t = cells.time[i * columns + j];
        // The CSV repeats the places as the user wrote them, not the names of the nodes found.
        a.body += query_csv_field(from[i]) + "," + query_csv_field(to[j]) + ",";
        if (d >= 0) {
          char figures[64];
          // Dumping the time through json writes a decimal point whatever the C locale is.
          std::snprintf(figures, sizeof figures, "%" PRId64 ",%s", query_distance_m(d),
                        json(query_time_s(t)).dump().c_str());
          a.body += figures;
        } else {
          // With the comma already written this makes "A,B,,", so the row keeps its four fields.
          a.body += ",";
        }
        a.body += "\n";
      }
    }
    return a;
  }
  auto place_json = [](const query_place& p) {
    json object = {{"place", p.given}};
    query_place_members(object, "", p);
    return object;
  };
  json out = {{"sources", json::array()}, {"destinations", json::array()}};
  for (const query_place& p : sources) out["sources"].push_back(place_json(p));
  for (const query_place& p : destinations) out["destinations"].push_back(place_json(p));
  json distances = json::array(), times = json::array();
  for (size_t i = 0; i < sources.size(); i++) {
    json row_d = json::array(), row_t = json::array();
    for (size_t j = 0; j < columns; j++) {
      const int64_t d = cells.distance[i * columns + j], t = cells.time[i * columns + j];
      // Both rows test the distance, since distance and time are set together or both stay -1.
      row_d.push_back(d >= 0 ? json(query_distance_m(d)) : json(nullptr));
      row_t.push_back(d >= 0 ? json(query_time_s(t)) : json(nullptr));
    }
    distances.push_back(std::move(row_d));
    times.push_back(std::move(row_t));
  }
  out["distances_m"] = std::move(distances);
  out["times_s"] = std::move(times);
  a.body = query_json_text(out);
  a.content_type = "application/json";
  return a;
}
