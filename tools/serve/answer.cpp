// quorvel-serve's endpoints: each request's parameters checked and turned
// into the query's own command and options, answered by the query's code.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "network/network.h"
#include "query.h"
#include "serve.h"
#include "text.h"
#include "tool.h"

namespace {

// Takes a request's method and target to a finished reply. serve_answer splits and decodes the
// target, finds the endpoint in a table, refuses parameters the table does not list, and has
// question_of build the command that query_run carries out. Errors thrown on the way become
// replies with a status there. serve_open must have run first, since it fills these settings and
// loads the network that the requests share under network_lock.
serve_settings settings;
// Shared by the requests that only read the network; held alone by one
// that closes links of its own for the time of its answer.
std::shared_mutex network_lock;

serve_reply error_reply(int status, const std::string& message) {
  serve_reply r;
  r.status = status;
  r.body = query_json_text({{"error", message}});
  return r;
}

// Gives -1 for anything but a hex digit, which decode tests for; 'b' gives 1 + 10 = 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "%252C" becomes "%2C" and not a comma. On false, out holds only the part
// decoded so far.
bool decode(const std::string& text, bool plus_is_blank, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie within the text: "%4" has size 2, and 0 + 2 >= 2 refuses it.
      if (i + 2 >= text.size()) return false;
      // "%2C" gives 2 and 12, so 2 * 16 + 12 = 44, the comma.
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      *out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      *out += plus_is_blank && c == '+' ? ' ' : c;
    }
  }
  return true;
}

// The parameters of one endpoint: which it takes, and which of those may
// be given more than once.
struct endpoint {
  // Begins with the slash, as it is compared with the whole decoded path; messages use path + 1 to
  // leave it out.
  const char* path;
  std::vector<const char*> single, repeated;
};

// serve_answer refuses any name not listed here, so a new parameter needs an entry in this table
// as well as its reading in question_of.
const endpoint endpoints[] = {
    {"/route", {"from", "to", "steps", "format"}, {"via", "block"}},
    {"/matrix", {"from", "to", "format"}, {"block"}},
    {"/nearest", {"at", "count"}, {}},
    {"/isochrones", {"by", "bands", "buffer", "format"}, {"origin", "block"}},
    {"/info", {"format"}, {}},
    {"/health", {}, {}},
};

// The value of a parameter given at most once; "" when it is not there.
std::string value_of(const serve_target& t, const char* name) {
  // A parameter given without a value also yields "", so callers that must tell the two apart ask
  // params.count first.
  auto it = t.params.find(name);
  return it == t.params.end() ? "" : it->second;
}

std::vector<std::string> values_of(const serve_target& t, const char* name) {
  std::vector<std::string> out;
  // Equal names keep the order in which they were given, which is what keeps several via in
  // sequence.
  for (auto [it, end] = t.params.equal_range(name); it != end; ++it) out.push_back(it->second);
  return out;
}

query_format format_of(const std::string& text, const std::vector<query_format>& allowed) {
  const struct {
    const char* name;
    query_format format;
  } names[] = {{"json", query_format::json},
               {"geojson", query_format::geojson},
               {"gpx", query_format::gpx},
               {"csv", query_format::csv},
               {"text", query_format::text}};
  // A known format that the endpoint lacks falls through to the error like an unknown one: csv for
  // route is answered with the list json, geojson, gpx.
  for (const auto& n : names)
    if (text == n.name && std::find(allowed.begin(), allowed.end(), n.format) != allowed.end())
      return n.format;
  std::string list;
  for (const auto& n : names)
    if (std::find(allowed.begin(), allowed.end(), n.format) != allowed.end())
      list += (list.empty() ? "" : ", ") + std::string(n.name);
  tool_usage_error("format must be one of " + list + ", not " + tool_quote(text));
}

// The request as a command of the query, with its places and options.
struct question {
  std::string command;
  std::vector<std::string> places;
  query_options options;
};

// Relies on serve_answer having checked the names and the single use of parameters; here only
// values are checked, and a bad one leaves through tool_usage_error.
question question_of(const endpoint& e, const serve_target& t) {
  question q;
  query_options& o = q.options;
  // The limits come from the server's settings, and no parameter of a request changes them.
  o.max_cells = settings.max_cells;
  o.threads = settings.matrix_threads;
  o.format = query_format::json;
  o.format_given = true;
  for (const std::string& b : values_of(t, "block")) {
    query_block block;
    if (!query_parse_block(b, &block))
      tool_usage_error("block takes two node numbers as A-B, not " + tool_quote(b));
    o.blocks.push_back(block);
  }
  // Tests for presence only: "from=" passes here with an empty value.
  auto required = [&](const char* name) {
    if (!t.params.count(name)) tool_usage_error(std::string(e.path + 1) + " needs " + name);
    return value_of(t, name);
  };
  const std::string format = value_of(t, "format");
  const std::string path = e.path;
  if (path == "/route") {
    q.command = "route";
    // Start and destination take the first two places and the via follow them, though they are
    // driven in between. A braced list is evaluated left to right, so a missing from is reported
    // before a missing to.
    q.places = {required("from"), required("to")};
    for (const std::string& via : values_of(t, "via")) q.places.push_back(via);
    if (t.params.count("steps")) {
      const std::string steps = value_of(t, "steps");
      if (steps != "true" && steps != "false")
        tool_usage_error("steps takes true or false, not " + tool_quote(steps));
      o.steps = steps == "true";
    }
    if (!format.empty())
      o.format = format_of(format, {query_format::json, query_format::geojson, query_format::gpx});
  } else if (path == "/matrix") {
    q.command = "matrix";
    // Places only: a list never names a file here.
    o.from = query_parse_list("from", required("from"), false);
    if (t.params.count("to")) o.to = query_parse_list("to", value_of(t, "to"), false);
    if (!format.empty()) o.format = format_of(format, {query_format::json, query_format::csv});
  } else if (path == "/nearest") {
    q.command = "nearest";
    q.places = {required("at")};
    if (t.params.count("count")) {
      const std::string count = value_of(t, "count");
      char* end = nullptr;
      const long v = std::strtol(count.c_str(), &end, 10);
      // end stops at the first character that is no part of the number, so "12x" is refused. A
      // number too large for long comes back as the largest long and fails the range.
      if (count.empty() || *end != '\0' || v < 1 || v > 65535)
        tool_usage_error("count takes a number of nodes from 1 to 65535, not " + tool_quote(count));
      o.count = static_cast<int>(v);
    }
  } else if (path == "/isochrones") {
    q.command = "isochrones";
    q.places = values_of(t, "origin");
    if (q.places.empty()) tool_usage_error("isochrones needs origin");
    const std::string by = required("by");
    if (by != "time" && by != "distance")
      tool_usage_error("by takes time or distance, not " + tool_quote(by));
    o.by_time = by == "time";
    o.by_given = true;
    if (t.params.count("bands")) o.bands = query_parse_bands(value_of(t, "bands"));
    if (t.params.count("buffer")) {
      // Looks at the bands already parsed, so this must stay after the reading of bands.
      if (o.bands.empty()) tool_usage_error("buffer belongs to bands");
      const std::string b = value_of(t, "buffer");
      char* end = nullptr;
      const double v = std::strtod(b.c_str(), &end);
      // The comparisons are negated so that nan, which compares false with everything, is refused
      // too; inf fails the upper bound.
      if (b.empty() || *end != '\0' || !(v > 0) || !(v < 1e6))
        tool_usage_error("buffer takes a distance in metres above 0, not " + tool_quote(b));
      o.buffer_m = v;
    }
    if (!format.empty())
      o.format = format_of(format, {query_format::json, query_format::geojson, query_format::csv});
  } else if (path == "/info") {
    q.command = "info";
    if (!format.empty()) o.format = format_of(format, {query_format::json, query_format::csv});
  }
  return q;
}

// Answers with the links of the request closed, alone; they are opened
// again (and the search's copy of the types with them) before the next
// request runs.
query_answer answer_with_blocks(const question& q) {
  // Declared first and so released last: the guard below puts the types back while the lock is
  // still held.
  std::unique_lock<std::shared_mutex> alone(network_lock);
  // Copied under the lock, with the links closed by serve_open already in it, so those stay closed
  // after the restore.
  const std::vector<uint8_t> types(pointer_weg_type, pointer_weg_type + link_count);
  struct reopen {
    const std::vector<uint8_t>& types;
    // Runs on return and on an exception alike, so a query that fails does not leave its blocks to
    // later requests.
    ~reopen() {
      std::copy(types.begin(), types.end(), pointer_weg_type);
      refresh_link_adjacency_types();
    }
  } guard{types};
  // Only after the guard exists, so that blocks applied in part are undone as well.
  query_apply_blocks(q.options.blocks);
  return query_run(q.command, q.places, q.options);
}

serve_reply answer_question(const endpoint& e, const serve_target& t) {
  // Answered before any lock is taken, so it does not wait for a request with blocks.
  if (std::string(e.path) == "/health") return {200, "{\"status\":\"ok\"}\n", "application/json"};
  // Parsed before locking, so a bad value is refused without holding up other requests.
  const question q = question_of(e, t);
  query_answer a;
  if (q.options.blocks.empty()) {
    // Requests without blocks run side by side, but wait while one with blocks has the types
    // changed.
    std::shared_lock<std::shared_mutex> shared(network_lock);
    a = query_run(q.command, q.places, q.options);
  } else {
    a = answer_with_blocks(q);
  }
  return {200, std::move(a.body), a.content_type};
}

}  // namespace

bool serve_parse_target(const std::string& target, serve_target* out, std::string* error) {
  *out = serve_target{};
  // Without a question mark this is npos, and substr(0, npos) then takes the whole target as the
  // path.
  const size_t question_mark = target.find('?');
  // A plus stays a plus in the path; only names and values in the query read it as a blank.
  if (!decode(target.substr(0, question_mark), false, &out->path)) {
    *error = "the path " + tool_quote(target.substr(0, question_mark)) + " is not well encoded";
    return false;
  }
  if (question_mark == std::string::npos) return true;
  const std::string query = target.substr(question_mark + 1);
  // Splits at & and = before decoding, so an encoded %26 stays inside its value. The last pair
  // sets start to size + 1, which ends the loop.
  for (size_t start = 0; start <= query.size();) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    // Only the first = divides: "a=b=c" gives the value "b=c". A pair without one has an empty
    // value.
    const size_t equals = pair.find('=');
    std::string name, value;
    if (!decode(pair.substr(0, equals), true, &name) ||
        (equals != std::string::npos && !decode(pair.substr(equals + 1), true, &value))) {
      *error = "the parameter " + tool_quote(pair) + " is not well encoded";
      return false;
    }
    // Repeated names are all kept; whether they are allowed depends on the endpoint and is settled
    // in serve_answer.
    out->params.emplace(name, value);
  }
  return true;
}

// To be called before the first serve_answer; it takes no lock while it changes the network. The
// server's own blocks are applied before query_prepare.
void serve_open(const std::string& parameter_file, const serve_settings& given) {
  settings = given;
  query_open_network(parameter_file);
  query_apply_blocks(settings.blocks);
  query_prepare();
  query_gdal_start();
}

// Checks in the order method, encoding, endpoint, parameters, and runs the query only when all of
// them pass. HEAD gets the same reply as GET, body included.
serve_reply serve_answer(const std::string& method, const std::string& target) {
  if (method != "GET" && method != "HEAD")
    return error_reply(405, "the method " + tool_quote(method) + " is not answered: only GET and HEAD");
  serve_target t;
  std::string error;
  if (!serve_parse_target(target, &t, &error)) return error_reply(400, error);
  const endpoint* e = nullptr;
  for (const endpoint& candidate : endpoints)
    if (t.path == candidate.path) e = &candidate;
  if (e == nullptr)
    return error_reply(
        404, "no endpoint " + tool_quote(t.path) + " (route, matrix, nearest, isochrones, info and health)");
  // upper_bound jumps past all entries of the same name, so three via are checked once.
  for (auto it = t.params.begin(); it != t.params.end(); it = t.params.upper_bound(it->first)) {
    const std::string& name = it->first;
    auto is = [&name](const char* p) { return name == p; };
    const bool single = std::any_of(e->single.begin(), e->single.end(), is);
    const bool repeated = std::any_of(e->repeated.begin(), e->repeated.end(), is);
    if (!single && !repeated)
      return error_reply(400, std::string(e->path + 1) + " has no parameter " + tool_quote(name));
    if (single && t.params.count(name) > 1)
      return error_reply(400, "the parameter " + tool_quote(name) + " is given more than once");
  }
  // Handlers are tried from the top, so the narrower errors must stand before std::exception,
  // which would otherwise take std::bad_alloc as well.
  try {
    return answer_question(*e, t);
  } catch (const query_limit_error& x) {
    return error_reply(413, x.what());
  } catch (const tool_error& x) {
    // Errors of usage give 400; other tool errors, where the request was understood but could not
    // be answered, give 422.
    return error_reply(x.status == tool_status_usage ? 400 : 422, x.what());
  } catch (const std::bad_alloc&) {
    return error_reply(500, "out of memory");
  } catch (const std::exception& x) {
    return error_reply(500, x.what());
  } catch (...) {
    return error_reply(500, "the answer ended early");
  }
}
