/*
 * Drains a pseudo-terminal on a thread, so that a program drawing on the slave side does not stall
 * on a full buffer.
 */
#include "bench/sysop_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace bench {

SysopTerminal::SysopTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master_, TIOCSWINSZ, &size);
  slave_path_ = ptsname(master_);
  drain_ = std::thread([this] {
    char buffer[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The 100 ms limit lets the loop notice stop_ when nothing is drawn.
      if (poll(&p, 1, 100) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
    }
  });
}

SysopTerminal::~SysopTerminal() {
  stop_ = true;
  // Joined before the close because the thread uses master_; not joinable after an early
  // constructor return.
  if (drain_.joinable()) drain_.join();
  if (master_ >= 0) close(master_);
}

}  // namespace bench
