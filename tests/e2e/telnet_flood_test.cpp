// A telnet caller who floods the real program with negotiation (DONT ECHO, DO ECHO, over
// and over) and reads nothing: the program on TCP-LISTEN with telnet and a PCBOARD.SYS call
// on COM1, the sysop's console in tmux. While the flood lasts the door's resident memory
// (VmRSS in /proc/<pid>/status) stays small; then the caller reads, and the call goes on:
// the title, the menu, quit, and exit status 0.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TempDir;
using testing_support::Tmux;

constexpr unsigned char iac = 0xFF, will = 0xFB, do_ = 0xFD, dont = 0xFE, echo = 1;
// How long the flood lasts, and how much the door may hold meanwhile.
constexpr auto flood_time = 3s;
constexpr long most_resident_kb = 64 * 1024;

// The resident memory of a process in kB, from /proc; -1 once it is gone.
long resident_kb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The caller: a raw socket with a small receive window, and the data it read with the
// telnet commands taken out.
class Caller {
 public:
  explicit Caller(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int small = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd p{fd_, POLLOUT, 0};
    connected_ = poll(&p, 1, 10000) == 1 && (p.revents & POLLOUT) != 0;
  }
  ~Caller() { close(fd_); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;
  bool connected() const { return connected_; }

  // Sends what the socket takes of `bytes` now, waiting up to 20 ms for room; how much.
  std::size_t send_some(const std::string& bytes) {
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, 20);
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // Sends all of `keys` within the deadline.
  bool send_keys(const std::string& keys) {
    std::size_t done = 0;
    const auto deadline = Clock::now() + 10s;
    while (done < keys.size() && Clock::now() < deadline) done += send_some(keys.substr(done));
    return done == keys.size();
  }
  // Reads until the data holds `text` after `from`; its end, or 0 on time-out.
  std::size_t wait_for(const std::string& text, std::size_t from) {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
      const auto at = data_.find(text, from);
      if (at != std::string::npos) return at + text.size();
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 50);
      std::array<char, 16384> buffer{};
      const ssize_t n = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n == 0) break;
      if (n > 0) decode(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return 0;
  }
  const std::string& data() const { return data_; }

 private:
  // IAC IAC is a data FFh; IAC and a verb take their option; other commands are two bytes.
  void decode(std::string_view bytes) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (skip_ > 0) {
        --skip_;
      } else if (after_iac_) {
        after_iac_ = false;
        if (byte == iac) {
          data_ += c;
        } else if (byte >= will) {
          skip_ = 1;
        }
      } else if (byte == iac) {
        after_iac_ = true;
      } else {
        data_ += c;
      }
    }
  }

  int fd_ = -1;
  bool connected_ = false;
  bool after_iac_ = false;
  int skip_ = 0;
  std::string data_;
};

TEST(TelnetFloodCall, DoorStaysSmallAndTheCallGoesOn) {
  TempDir dir("ompair-telnet-flood");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
  ASSERT_FALSE(image.empty());
  std::ofstream(dir.path() + "/PCBOARD.SYS", std::ios::binary) << image;
  const int port = free_port();

  // The shell writes its process number and becomes the program.
  Tmux sysop("ompair-flood-sysop-" + std::to_string(getpid()));
  sysop.start("ulimit -c 0; cd " + shell_quote(dir.path()) +
              " && OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) +
              ",telnet sh -c 'echo $$ > door.pid; exec \"$0\" PCBOARD.SYS' " +
              shell_quote(OMPAIR_PROGRAM) + "; echo EXIT=$? > status; exec cat");
  ASSERT_TRUE(sysop.shows("waits for a caller")) << sysop.capture();
  const std::string pid_file = dir.path() + "/door.pid";
  ASSERT_TRUE(eventually([&] { return file_text(pid_file).find('\n') != std::string::npos; }));
  std::string pid = file_text(pid_file);
  pid.erase(pid.find('\n'));
  const long at_start = resident_kb(pid);
  ASSERT_GT(at_start, 0);

  Caller caller(port);
  ASSERT_TRUE(caller.connected());
  std::string flood;
  while (flood.size() < 64 * 1024)
    flood += {static_cast<char>(iac), static_cast<char>(dont), static_cast<char>(echo),
              static_cast<char>(iac), static_cast<char>(do_),  static_cast<char>(echo)};
  std::uint64_t flooded = 0;
  long most = at_start;
  std::size_t offset = 0;  // the flood goes on where the last send stopped
  const auto flood_end = Clock::now() + flood_time;
  while (Clock::now() < flood_end && most <= most_resident_kb) {
    const std::size_t n = caller.send_some(flood.substr(offset));
    flooded += n;
    offset = (offset + n) % 6;
    most = std::max(most, resident_kb(pid));
  }
  EXPECT_LE(most, most_resident_kb)
      << "resident at the start: " << at_start << " kB, after " << flooded << " bytes of flood";
  EXPECT_GT(flooded, 0u);

  // The caller reads again, and plays on to the end.
  const std::size_t title = caller.wait_for("Ombrel - Pairquest", 0);
  ASSERT_NE(title, 0u) << caller.data() << "\n" << sysop.capture();
  ASSERT_TRUE(caller.send_keys("\r"));
  const std::size_t menu = caller.wait_for("Enter Command?", title);
  ASSERT_NE(menu, 0u) << caller.data();
  ASSERT_TRUE(caller.send_keys("q\r"));
  EXPECT_NE(caller.wait_for("Returning to system", menu), 0u) << caller.data();

  const std::string status_file = dir.path() + "/status";
  ASSERT_TRUE(eventually([&] { return file_text(status_file).find('\n') != std::string::npos; }))
      << sysop.capture();
  EXPECT_EQ(file_text(status_file), "EXIT=0\n");
}

}  // namespace
