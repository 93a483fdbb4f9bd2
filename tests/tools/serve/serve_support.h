// quorvel-serve run as the real program on a free port of 127.0.0.1 for a
// test, asked with a real HTTP client (cpp-httplib's) or a raw socket.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace serve_test {

// The server, started in `dir` with `args` (and --port 0); ended with
// SIGKILL if a test leaves it running.
struct running_server {
  pid_t pid = -1;
  int port = 0;
  std::string err_path;

  running_server(const std::string& dir, const std::vector<std::string>& args) {
    err_path = dir + "/serve.err";
    // A log of an earlier server in the same directory would name its port.
    std::remove(err_path.c_str());
    std::vector<std::string> all = {"--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    pid = fork();
    if (pid == 0) exec_program_in_child(QUORVEL_SERVE_BIN, all, dir, {}, dir + "/serve.out", err_path);
    // The port it names once it listens (at most 30 s).
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
    for (int i = 0; i < 3000 && port == 0; i++) {
      std::smatch m;
      const std::string err = log();
      if (std::regex_search(err, m, listening)) port = std::stoi(m[1]);
      if (port == 0 && exited(nullptr)) break;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~running_server() {
    if (pid > 0 && !exited(nullptr)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  running_server(const running_server&) = delete;
  running_server& operator=(const running_server&) = delete;

  std::string log() const { return read_file(err_path); }

  // Whether it has ended; its status then.
  bool exited(int* status) {
    if (pid <= 0) return true;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) != pid) return false;
    pid = -1;
    ended_status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    if (status) *status = ended_status;
    return true;
  }
  // Sends `signal` and waits at most `limit` for the end: its status, or -1.
  int stop(int signal, std::chrono::milliseconds limit) {
    if (pid <= 0) return ended_status;
    kill(pid, signal);
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = -1;
    while (std::chrono::steady_clock::now() < until) {
      if (exited(&status)) return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  int ended_status = -1;

  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_read_timeout(30, 0);
    return c;
  }
};

// A connected TCP socket to the server, closed at the end.
struct raw_socket {
  int fd = -1;
  explicit raw_socket(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
    }
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~raw_socket() {
    if (fd >= 0) close(fd);
  }
  raw_socket(const raw_socket&) = delete;
  raw_socket& operator=(const raw_socket&) = delete;
  bool send_text(const std::string& text) const {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // What arrives until the server closes or 10 s pass.
  std::string receive_all() const {
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<size_t>(n));
    return all;
  }
};

}  // namespace serve_test
