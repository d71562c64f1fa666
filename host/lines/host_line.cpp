/*
 * Decides when a line may skip its read, and blocks in poll until the line or a wake descriptor is
 * ready.
 */
#include "host/lines/host_line.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/machine.h"

namespace host {

bool HostLine::descriptors_quiet() const {
  return machine_ != nullptr && look_.nothing_to_read(*machine_);
}

HostLine::Ready HostLine::wait_for(int fd, short events, std::span<const pc::HostDescriptor> wake,
                                   int timeout_ms) {
  std::vector<pollfd> fds;
  // Slot 0 is the line's own; poll ignores a negative fd, so -1 waits on the others alone.
  fds.push_back(pollfd{fd, events, 0});
  for (const auto& d : wake) {
    if (d.fd < 0) continue;
    short wanted = 0;
    if (d.readable) wanted |= POLLIN;
    if (d.writable) wanted |= POLLOUT;
    fds.push_back(pollfd{d.fd, wanted, 0});
  }
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), timeout_ms);
    if (ready == 0) return Ready::timed_out;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Ready::failed;
    }
    // Wake descriptors are checked first: woken wins when the line is ready too.
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents != 0) return Ready::woken;
    }
    return Ready::fd;
  }
}

}  // namespace host
