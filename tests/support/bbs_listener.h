// A BBS's listening socket on 127.0.0.1, on a port the kernel picks, for tests and
// benchmarks that play the BBS: the caller connects to it, and the accepted socket is
// handed to the door as a BBS hands it (inherited, no close-on-exec).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace testing_support {

class BbsListener {
 public:
  BbsListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~BbsListener() {
    if (fd_ >= 0) close(fd_);
  }
  BbsListener(const BbsListener&) = delete;
  BbsListener& operator=(const BbsListener&) = delete;
  // 0 when the socket could not be set up.
  std::uint16_t port() const { return port_; }
  // The caller's socket, inheritable (no close-on-exec), as a BBS hands it to a door.
  int accept_caller() const { return accept(fd_, nullptr, nullptr); }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

}  // namespace testing_support
