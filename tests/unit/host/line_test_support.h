// Helpers for the line tests: pumping a line until something holds (waiting in poll on
// its descriptors, with a deadline, never for a fixed time), and moving text through a
// line or a raw descriptor; a socketpair whose one end a line takes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/line.h"

namespace line_tests {

inline constexpr auto deadline_after = std::chrono::seconds{10};

// Pumps `line` until `done()` holds; false when the deadline passed first. Between pumps
// it waits on the line's descriptors and `also` (a peer's descriptor the test watches).
inline bool pump_until(pc::Line& line, const std::function<bool()>& done, int also = -1) {
  const auto deadline = std::chrono::steady_clock::now() + deadline_after;
  for (;;) {
    line.pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::vector<pc::HostDescriptor> descriptors;
    line.descriptors(descriptors);
    std::vector<pollfd> fds;
    for (const auto& d : descriptors) {
      fds.push_back(pollfd{
          d.fd, static_cast<short>((d.readable ? POLLIN : 0) | (d.writable ? POLLOUT : 0)), 0});
    }
    if (also >= 0) fds.push_back(pollfd{also, POLLIN, 0});
    // Short, so that conditions that no descriptor signals (a peer's read) are seen soon.
    poll(fds.data(), fds.size(), 10);
  }
}

// Everything the line holds for the device side now.
inline std::string take_received(pc::Line& line) {
  std::string out;
  std::array<std::uint8_t, 512> buffer{};
  while (const std::size_t n = line.receive(buffer)) {
    out.append(reinterpret_cast<const char*>(buffer.data()), n);
  }
  return out;
}

// Pumps until the line has received `count` bytes; returns what it received.
inline std::string receive_bytes(pc::Line& line, std::size_t count, int also = -1) {
  std::string got;
  pump_until(
      line,
      [&] {
        got += take_received(line);
        return got.size() >= count;
      },
      also);
  return got;
}

// Queues text on the line's device side; the number of bytes taken.
inline std::size_t send_text(pc::Line& line, const std::string& text) {
  return line.send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Writes all of `text` to a descriptor.
inline void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Appends what a descriptor has now, without waiting; false when its peer has ended.
inline bool read_available(int fd, std::string& out) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      out.append(buffer.data(), static_cast<std::size_t>(n));
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
  }
}

// Reads from a descriptor, pumping `line` meanwhile, until `count` bytes came or the
// peer ended.
inline std::string read_bytes(int fd, std::size_t count, pc::Line& line) {
  std::string got;
  pump_until(
      line, [&] { return !read_available(fd, got) || got.size() >= count; }, fd);
  return got;
}

// Whether the peer of a descriptor has ended: a read returns end of input (or an error).
inline bool at_end(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::array<char, 256> buffer{};
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

inline std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (const int b : list) out += static_cast<char>(b);
  return out;
}

// A socketpair: the line's end (non-blocking, as every line makes its descriptors) and
// the peer the test reads.
class SocketPair {
 public:
  SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_); }
  ~SocketPair() {
    for (const int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;
  int line_end() const { return fds_[0]; }
  int peer() const { return fds_[1]; }
  // Hands the line's end to an owner that closes it.
  int release_line_end() {
    const int fd = fds_[0];
    fds_[0] = -1;
    return fd;
  }
  // What the peer can read now.
  std::string received() const {
    std::string got;
    read_available(peer(), got);
    return got;
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace line_tests
