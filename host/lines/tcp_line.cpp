#include "host/lines/tcp_line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace host {

namespace {

// "host:port", with an IPv6 address in brackets.
std::string endpoint_text(const std::string& host, std::uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoFree>;

// Resolves host and port for a stream socket; the error text when it cannot.
AddrList resolve(const std::string& host, std::uint16_t port, bool passive, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* list = nullptr;
  const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (status != 0) {
    error = gai_strerror(status);
    return nullptr;
  }
  return AddrList(list);
}

// The socket's send buffer (the kernel doubles it for its bookkeeping).
constexpr int send_buffer_bytes = 16 * 1024;

// Sets an int socket option to 1.
void enable(int socket, int level, int option) {
  const int on = 1;
  setsockopt(socket, level, option, &on, sizeof on);
}

// Connects a non-blocking socket within `timeout_ms`; 0 or the errno of the failure.
int connect_within(int socket, const addrinfo& address, int timeout_ms) {
  if (::connect(socket, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd p{socket, POLLOUT, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int failure = 0;
  socklen_t length = sizeof failure;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) return errno;
  return failure;
}

}  // namespace

Opened<TcpLine> TcpLine::listen(const std::string& host, std::uint16_t port, LineOptions options,
                                pc::Clock& clock) {
  const std::string where = endpoint_text(host, port);
  std::string error;
  const AddrList list = resolve(host, port, true, error);
  if (!list) return {nullptr, "cannot listen on " + where + ": " + error};
  int failure = 0;
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = errno;
      continue;
    }
    enable(fd, SOL_SOCKET, SO_REUSEADDR);
    // One caller: the socket is closed as soon as that caller is connected (accept_call).
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1) == 0) {
      std::unique_ptr<TcpLine> line(new TcpLine(fd, options, clock));
      sockaddr_storage bound{};
      socklen_t length = sizeof bound;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&bound);
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&bound);
        line->local_port_ = ntohs(bound.ss_family == AF_INET6 ? in6->sin6_port : in->sin_port);
      }
      return {std::move(line), {}};
    }
    failure = errno;
    close(fd);
  }
  return {nullptr, "cannot listen on " + where + ": " + std::strerror(failure)};
}

Opened<TcpLine> TcpLine::connect(const std::string& host, std::uint16_t port, LineOptions options,
                                 pc::Clock& clock) {
  const std::string where = endpoint_text(host, port);
  std::string error;
  const AddrList list = resolve(host, port, false, error);
  if (!list) return {nullptr, "cannot connect to " + where + ": " + error};
  int failure = 0;
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = errno;
      continue;
    }
    failure = connect_within(fd, *a, connect_timeout_ms);
    if (failure == 0) {
      std::unique_ptr<TcpLine> line(new TcpLine(-1, options, clock));
      line->take_call(fd);
      return {std::move(line), {}};
    }
    close(fd);
  }
  return {nullptr, "cannot connect to " + where + ": " + std::strerror(failure)};
}

TcpLine::TcpLine(int listener, LineOptions options, pc::Clock& clock)
    : WireLine(coding_of(options, false), &clock, true), listener_(listener), clock_(clock) {}

TcpLine::~TcpLine() {
  if (socket_ >= 0) {
    wire_.flush(final_flush_ms);
    // Our side ends first, so that unread input from the caller cannot turn the close
    // into a reset that discards the last output in flight.
    shutdown(socket_, SHUT_WR);
    close(socket_);
  }
  if (listener_ >= 0) close(listener_);
}

void TcpLine::take_call(int socket) {
  socket_ = socket;
  enable(socket_, IPPROTO_TCP, TCP_NODELAY);
  enable(socket_, SOL_SOCKET, SO_KEEPALIVE);
  // A small send buffer keeps the back-pressure at the door, as a serial line does: with
  // the kernel's megabytes a slow caller would still be reading minutes of output that
  // Ctrl-K and XOFF can no longer stop, while the door sat idle at its next prompt.
  setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &send_buffer_bytes, sizeof send_buffer_bytes);
  wire_.connect(socket_, socket_);
}

bool TcpLine::accept_call() {
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return false;
  take_call(fd);
  // The line carries this one call: nobody else can connect, neither now (a connection
  // waiting in the backlog is reset) nor after this caller has gone.
  close(listener_);
  listener_ = -1;
  return true;
}

void TcpLine::hang_up() {
  wire_.write_held();  // what the door sent before DTR fell still leaves first
  wire_.disconnect();
  shutdown(socket_, SHUT_RDWR);
  close(socket_);
  socket_ = -1;
}

bool TcpLine::pump() {
  note_change();
  bool moved = false;
  const bool hang_up_now = dtr_.hang_up_due(clock_.now());
  if (socket_ >= 0) {
    if (hang_up_now) {
      hang_up();
      return true;
    }
    const auto pumped = pump_wire();
    moved = pumped.moved;
    if (pumped.lost) {
      hang_up();
      moved = true;
    }
  } else if (listener_ >= 0 && !dtr_.low() && !descriptors_quiet()) {
    moved = accept_call();
  }
  return moved;
}

void TcpLine::descriptors(std::vector<pc::HostDescriptor>& out) const {
  if (socket_ >= 0) {
    wire_.descriptors(out);
  } else if (listener_ >= 0 && !dtr_.low()) {
    out.push_back(pc::HostDescriptor{listener_, true, false});
  }
}

CallerWait TcpLine::wait_for_caller(std::span<const pc::HostDescriptor> wake) {
  note_change();
  while (socket_ < 0) {
    if (listener_ < 0) return CallerWait::no_caller;
    const auto ready = wait_for(listener_, POLLIN, wake, -1);
    if (ready == Ready::woken) return CallerWait::interrupted;
    if (ready == Ready::failed) return CallerWait::no_caller;
    accept_call();
  }
  return CallerWait::connected;
}

}  // namespace host
