// quorvel-serve: quorvel-query's answers over HTTP, for programs and web
// pages. The network is loaded once; requests are answered in parallel on
// a pool of threads, each with its own search state.
//
//   quorvel-serve [options] PARAMFILE
//
// SIGTERM and SIGINT stop taking connections, let the requests in flight
// finish and end the run with status 0.
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "options.h"
#include "serve.h"
#include "text.h"
#include "tool.h"

namespace {

const char* const help_head =
    "usage: quorvel-serve [options] PARAMFILE\n"
    "\n"
    "Answers quorvel-query's questions over HTTP on the network of PARAMFILE, loaded\n"
    "once: every answer is the JSON (or GeoJSON, GPX, CSV) that quorvel-query writes for\n"
    "the same question, with the same figures, names and units. Requests are answered in\n"
    "parallel. Endpoints, all GET (HEAD too):\n"
    "\n"
    "  /route?from=A&to=B&via=C&via=D&steps=true&format=json|geojson|gpx\n"
    "                            a trip FROM, each VIA in turn, then TO (the order of\n"
    "                            the planner's Route command), as quorvel-query route\n"
    "  /matrix?from=A;B&to=C;D   distances and times, as quorvel-query matrix\n"
    "                            (format=json or csv; without to, all pairs of from)\n"
    "  /nearest?at=LON,LAT&count=K\n"
    "                            the K nearest nodes to a position\n"
    "  /isochrones?origin=A&by=time&bands=5,10&format=geojson\n"
    "                            as quorvel-query isochrones (origin may be repeated)\n"
    "  /info                     what the network holds\n"
    "  /health                   {\"status\":\"ok\"} while the server runs\n"
    "\n"
    "Places are node numbers, names or LON,LAT positions, as for quorvel-query. Every\n"
    "endpoint but /health also takes block=A-B (repeatable): the links between nodes A\n"
    "and B closed for that request alone. Values are URL-encoded (a blank as %20 or +).\n"
    "\n"
    "Statuses: 200 an answer; 400 a bad request (an unknown parameter, a malformed\n"
    "position or list) and 422 a question without an answer (an unknown name, an\n"
    "unreachable leg), both with {\"error\": \"...\"}; 404 an unknown endpoint; 405 a\n"
    "method other than GET or HEAD; 413 a matrix over --max-cells; 414 a URL over 8 KB;\n"
    "431 request headers over 8 KB. A client gets 5 s for each read and write.\n"
    "\n"
    "Options:\n";

const char* const help_tail =
    "\n"
    "A line goes to standard error for every request: method, path, status and the\n"
    "time in milliseconds (--quiet leaves it out). SIGTERM or SIGINT ends the server:\n"
    "the requests in flight are answered and it exits with status 0.\n"
    "\n"
    "Exit status: 0 when stopped by a signal, 1 when the network cannot be read or the\n"
    "address cannot be bound, 2 for a bad command line.\n"
    "\n"
    "Examples:\n"
    "  quorvel-serve gothenburg.qvl\n"
    "  curl 'http://127.0.0.1:8700/route?from=Majorna&to=11.97,57.70&steps=true'\n"
    "  curl 'http://127.0.0.1:8700/matrix?from=15;433;Majorna'\n"
    "  quorvel-serve --port 8080 --cors '*' --block 116-117 gothenburg.qvl\n";

constexpr int help_column = 30;
constexpr size_t header_limit = 8192;

struct server_options {
  serve_settings settings;
  std::string bind = "127.0.0.1";
  int port = 8700;
  unsigned threads = 0;
  std::string cors;
  bool quiet = false;
};

long number_option(const std::string& name, const std::string& value, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || v < low || v > high)
    tool_usage_error(name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not " + tool_quote(value));
  return v;
}

std::vector<tool_option> option_table(server_options& o, bool& help, bool& version) {
  return {
      {"--bind", "ADDRESS", "the address to listen on (default 127.0.0.1)",
       [&o](const std::string& v) {
         if (v.empty()) tool_usage_error("--bind takes an address");
         o.bind = v;
       }},
      {"--port", "PORT", "the port (default 8700; 0: a free one, named on\nstandard error)",
       [&o](const std::string& v) { o.port = static_cast<int>(number_option("--port", v, 0, 65535)); }},
      {"--threads", "N", "requests answered at once (default: the cores)",
       [&o](const std::string& v) {
         o.threads = static_cast<unsigned>(number_option("--threads", v, 1, 1024));
       }},
      {"--block", "A-B", "close the links between nodes A and B for\nevery request (may be repeated)",
       [&o](const std::string& v) {
         query_block block;
         if (!query_parse_block(v, &block))
           tool_usage_error("--block takes two node numbers as A-B, not " + tool_quote(v));
         o.settings.blocks.push_back(block);
       }},
      {"--cors", "ORIGIN", "send Access-Control-Allow-Origin: ORIGIN",
       [&o](const std::string& v) {
         if (v.empty() || v.find_first_of("\r\n") != std::string::npos)
           tool_usage_error("--cors takes an origin, as https://example.org or *");
         o.cors = v;
       }},
      {"--max-cells", "N", "the largest matrix answered (default 1000000)",
       [&o](const std::string& v) { o.settings.max_cells = number_option("--max-cells", v, 1, 1000000000); }},
      {"--quiet", nullptr, "no request log on standard error", [&o](const std::string&) { o.quiet = true; }},
      {"-h, --help", nullptr, "", [&help](const std::string&) { help = true; }, "--help, --version"},
      {"--version", nullptr, nullptr, [&version](const std::string&) { version = true; }},
  };
}

// When the request being answered on this thread began; the epoch for a
// request that the HTTP library refused before it reached the answering.
thread_local std::chrono::steady_clock::time_point request_start;

// Answers in flight, from the start of their answering to the end of their
// writing (the logger is called then), so that a stop waits for them.
std::atomic<int> in_flight{0};
thread_local bool answering = false;

int serve(int argc, char** argv) {
  server_options o;
  bool help = false, version = false;
  std::vector<tool_option> table = option_table(o, help, version);
  std::vector<std::string> words = tool_parse_options(table, argc, argv);
  if (tool_answer_help("quorvel-serve", help, version, help_head, table, help_column, help_tail)) return 0;
  if (words.size() != 1) tool_usage_error("one parameter file is needed");

  // The signals are taken by one thread of their own, not by a handler:
  // every thread made from here on has them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that goes away mid-answer is no reason to end.
  signal(SIGPIPE, SIG_IGN);

  serve_open(words[0], o.settings);

  httplib::Server server;
  const unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
  server.set_keep_alive_timeout(5);
  server.set_keep_alive_max_count(1000000);
  // An answer goes out as soon as it is written, not after the client's
  // acknowledgement of the one before (keep-alive connections).
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(header_limit);
  if (!o.cors.empty()) server.set_default_headers({{"Access-Control-Allow-Origin", o.cors}});
  // Every request is answered here, whatever its method and path.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    request_start = std::chrono::steady_clock::now();
    in_flight++;
    answering = true;
    size_t header_bytes = 0;
    for (const auto& [name, value] : req.headers) header_bytes += name.size() + value.size() + 4;
    serve_reply reply;
    if (header_bytes > header_limit) {
      reply.status = 431;
      reply.body = "{\"error\":\"the request's headers are over 8 KB\"}\n";
    } else {
      reply = serve_answer(req.method, req.target);
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_logger([quiet = o.quiet](const httplib::Request& req, const httplib::Response& res) {
    if (answering) {
      answering = false;
      in_flight--;
    }
    if (quiet) return;
    const bool timed = request_start != std::chrono::steady_clock::time_point{};
    const double ms =
        timed ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - request_start)
                    .count()
              : 0.0;
    request_start = {};
    // A request the library refused before reading its request line (414)
    // or that it could not parse (400) has no method or path: "-" stands in.
    const std::string method = req.method.empty() ? "-" : tool_excerpt(req.method);
    const std::string path = req.path.empty() ? "-" : tool_excerpt(req.path);
    std::fprintf(stderr, "%s %s %d %.1f ms\n", method.c_str(), path.c_str(), res.status, ms);
  });

  if (o.port == 0) {
    o.port = server.bind_to_any_port(o.bind.c_str());
    if (o.port <= 0) tool_fail("cannot listen on " + o.bind + " at any port");
  } else if (!server.bind_to_port(o.bind.c_str(), o.port)) {
    tool_fail("cannot listen on " + o.bind + " port " + std::to_string(o.port));
  }
  std::fprintf(stderr, "quorvel-serve: listening on http://%s:%d/ with %u threads\n",
               o.bind.find(':') != std::string::npos ? ("[" + o.bind + "]").c_str() : o.bind.c_str(), o.port,
               threads);

  std::mutex done_lock;
  std::condition_variable done_changed;
  bool done = false;
  std::thread listener([&] {
    server.listen_after_bind();
    std::lock_guard<std::mutex> hold(done_lock);
    done = true;
    done_changed.notify_all();
  });
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  std::fprintf(stderr, "quorvel-serve: %s: stopping\n", signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
  server.stop();
  // The pool ends once its requests are answered; a client that is still
  // sending its request when 1.5 s have gone is left.
  std::unique_lock<std::mutex> wait(done_lock);
  const bool ended = done_changed.wait_for(wait, std::chrono::milliseconds(1500), [&] { return done; });
  wait.unlock();
  while (!ended && in_flight > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (ended) listener.join();
  std::fflush(stderr);
  if (!ended) {
    std::fflush(stdout);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace

// The loaders' fatal errors reach the server as tool errors (query_open_network
// sets their sink), as do the answers' (serve_answer).
int main(int argc, char** argv) { return tool_main("quorvel-serve", argc, argv, serve); }
