/*
 * Starts a private X server as a child process, inspects windows on it through external tools, and
 * keeps a program running beside the test. The server comes first: its constructor learns the
 * display number through a pipe, and the window helpers hand it to xdotool and xwd as DISPLAY. The
 * id that find_window returns is what grab_window takes. Both process classes own their child
 * through pid_, where -1 means nothing is left to signal or reap. The last two functions work on
 * the test process's own SDL connection instead.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "installed.h"
#include "support.h"

// Last: the X headers' macros (None, Bool, Window) would clash with the rest.
#include <SDL.h>
#include <SDL_syswm.h>

xvfb_server::xvfb_server(int width, int height) {
  // Not installed fails the running test (then skipped as not started).
  if (!installed_all({installed_programs::xvfb})) {
    error_ = installed_missing(installed_programs::xvfb);
    return;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "cannot make a pipe";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // The write end stays open across execl, so its number can be passed as text for -displayfd.
    const std::string fd = std::to_string(fds[1]);
    // With -noreset the server keeps its state when the last client leaves; each xdotool or xwd
    // run is such a short-lived client.
    execl(installed_programs::xvfb.path, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    // _exit skips the exit handlers and buffered output copied from the test process by fork.
    _exit(127);
  }
  // The parent must drop its copy of the write end, or read would never see end of file when Xvfb
  // dies early.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    error_ = "cannot start Xvfb";
    return;
  }
  // Xvfb writes its display number and a newline once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The number may arrive in pieces, "9" then "9\n" giving ":99". The 10 seconds limit each wait,
  // not the whole start.
  while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not start (is the xvfb package installed? scripts/setup installs it)";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  display_ = ":" + number;
}

xvfb_server::~xvfb_server() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string xdotool(const xvfb_server& server, const std::vector<std::string>& args, int* status) {
  run_result r = run_program(installed_programs::xdotool, args, ".", {server.display_env()});
  if (status) *status = r.status;
  return r.out;
}

// Searches at least once, even with `seconds` at 0. The name goes into an anchored regular
// expression, so its special characters act as a pattern.
std::string find_window(const xvfb_server& server, const std::string& name, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    std::string id = xdotool(server, {"search", "--onlyvisible", "--name", "^" + name + "$"});
    id = id.substr(0, id.find('\n'));
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

namespace {

// Needs four bytes from `at`. The casts to unsigned char stop a byte such as 0xFF from being
// sign-extended over the higher ones.
uint32_t big_endian(const std::string& data, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// The lowest bit of a mask, and the mask's value scaled to 8 bits.
uint32_t channel(uint32_t pixel, uint32_t mask) {
  // Without this the search for the lowest set bit would never end.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  const uint32_t value = (pixel & mask) >> shift, top = mask >> shift;
  // A 5-bit mask 0xF800 has top 31, so a value of 31 becomes 31 * 255 / 31 = 255.
  return top == 255 ? value : value * 255 / top;
}

}  // namespace

// The XWD file: a header of 25 big-endian 32-bit fields and the window's
// name, the colour map (12 bytes an entry), then the image in Z format.
bool grab_window(const xvfb_server& server, const std::string& window, x_image* image, std::string* error) {
  run_result r =
      run_program(installed_programs::xwd, {"-silent", "-id", window}, ".", {server.display_env()});
  const std::string& data = r.out;
  if (r.status != 0 || data.size() < 100) {
    *error = "xwd failed (status " + std::to_string(r.status) + "): " + r.err +
             " (is x11-apps installed? scripts/setup installs it)";
    return false;
  }
  uint32_t header[25];
  for (int i = 0; i < 25; i++) header[i] = big_endian(data, 4 * static_cast<size_t>(i));
  const uint32_t header_size = header[0], format = header[2], width = header[4], height = header[5];
  const uint32_t byte_order = header[7], bits_per_pixel = header[11], bytes_per_line = header[12];
  const uint32_t red = header[14], green = header[15], blue = header[16], colours = header[19];
  // header_size already includes the window's name. A 107-byte header with 256 colours puts the
  // image at 107 + 3072 = 3179.
  const size_t start = header_size + 12 * static_cast<size_t>(colours);
  if (format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) ||
      data.size() < start + static_cast<size_t>(bytes_per_line) * height) {
    *error = "xwd wrote an image this reader does not take (format " + std::to_string(format) + ", " +
             std::to_string(bits_per_pixel) + " bits per pixel, " + std::to_string(data.size()) + " bytes)";
    return false;
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.assign(static_cast<size_t>(width) * height, 0);
  const size_t bytes = bits_per_pixel / 8;
  for (uint32_t y = 0; y < height; y++) {
    for (uint32_t x = 0; x < width; x++) {
      // Rows advance by bytes_per_line, which may include padding after the last pixel.
      const size_t at = start + static_cast<size_t>(y) * bytes_per_line + x * bytes;
      uint32_t pixel = 0;
      for (size_t b = 0; b < bytes; b++) {
        const uint32_t byte = static_cast<unsigned char>(data[at + b]);
        // Bytes 33 22 11 (hex) in order 0 give 0x112233; in the other order they give 0x332211.
        pixel |=
            byte_order == 0 ? byte << (8 * b) : byte << (8 * (bytes - 1 - b));  // 0: least significant first
      }
      image->pixels[static_cast<size_t>(y) * width + x] =
          channel(pixel, red) << 16 | channel(pixel, green) << 8 | channel(pixel, blue);
    }
  }
  return true;
}

background_program::background_program(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& directory, const std::vector<std::string>& env) {
  static int counter = 0;
  const std::string base = make_test_dir() + "/.background";
  std::filesystem::create_directories(base);
  out_path_ = base + "/out" + std::to_string(counter) + ".txt";
  // Only the second name advances the counter, so both files of one program share a number and
  // later programs get their own.
  err_path_ = base + "/err" + std::to_string(counter++) + ".txt";
  pid_ = fork();
  if (pid_ == 0) exec_program_in_child(program, args, directory, env, out_path_, err_path_);
}

background_program::~background_program() { stop(); }

bool background_program::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG returns 0 while the child lives. Once it has ended this call reaps it, so the status
  // must be kept here for stop().
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A reaped process number can be reused by the system, so it must not be signalled again.
    pid_ = -1;
    return false;
  }
  return true;
}

// Can be called repeatedly: later calls find no child and return the stored status with the files
// read again. A program ended by SIGTERM (15) reports 128 + 15 = 143.
background_program::result background_program::stop() {
  if (running()) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
  }
  result r;
  r.status = status_;
  r.out = read_file(out_path_);
  r.err = read_file(err_path_);
  return r;
}

void* sdl_x_connection() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; id++) window = SDL_GetWindowFromID(id);
  SDL_SysWMinfo info;
  // SDL requires the caller's version in the structure before the query.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

void leave_unread_x_error(void* connection) {
  Display* x = static_cast<Display*>(connection);
  const ::Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(x, gone);
  XMapWindow(x, gone);  // BadWindow, in the reply stream only
  // XFlush sends the requests without waiting; XSync would make the round trip and read the error
  // here.
  XFlush(x);
}
