// The process's signals as the virtual PC's events: SIGINT and SIGTERM are Ctrl-Break (the
// door leaves through its normal exit path at once), SIGHUP is the host's hang-up, SIGPIPE
// is ignored so that a closed peer is an EPIPE. A self-pipe wakes the machine's idle wait
// when a signal arrives, and the other short waits of the program (a lock's retries).
//
// SIGHUP means the caller is gone, and every line reads it as carrier loss
// (hangup_seen), except when it comes from the sysop's own terminal closing: the console's
// controlling terminal hanging up sends one too (to the session leader, then to the
// foreground group when the leader exits or passes it on). A SIGHUP that comes with a
// hang-up of the console's terminal, up to `terminal_grace` before the hang-up shows or
// `terminal_window` after it, is taken for that one and the call goes on without the local
// screen. With no console on the controlling terminal every SIGHUP is the caller's at once;
// with one, the verdict waits at most `terminal_grace` for the hang-up to show.
#pragma once

#include <chrono>
#include <optional>

#include "platform/clock.h"
#include "platform/host_endpoint.h"

namespace pc {
class Machine;
}

namespace host {

class SignalEndpoint final : public pc::HostEndpoint {
 public:
  static constexpr pc::Nanoseconds terminal_grace = std::chrono::milliseconds{500};
  static constexpr pc::Nanoseconds terminal_window = std::chrono::seconds{2};

  // Installs the handlers; one instance at a time.
  explicit SignalEndpoint(pc::Machine& machine);
  ~SignalEndpoint() override;
  SignalEndpoint(const SignalEndpoint&) = delete;
  SignalEndpoint& operator=(const SignalEndpoint&) = delete;

  bool pump() override;
  void descriptors(std::vector<pc::HostDescriptor>& out) const override;
  std::optional<std::chrono::nanoseconds> next_event() const override;

  // The host has hung up the call: a SIGHUP arrived that was not the sysop's terminal
  // closing. From then on every line is without carrier.
  static bool hangup_seen();

  // The sysop's console shows on terminal `fd` (-1: no longer). Only a console on the
  // process's controlling terminal is watched, as only that one's hang-up sends SIGHUP.
  static void watch_console(int fd);
  // The console found its terminal hung up (end of file or EIO) at `at`, machine time.
  static void console_hung_up(pc::Nanoseconds at);

  // For a short wait outside the machine (a lock's retries): the descriptor that becomes
  // readable when a signal arrives (-1 without handlers), and whether a signal that ends the
  // call waits to be acted on: SIGINT or SIGTERM the machine has not taken yet, the host's
  // hang-up, or a SIGHUP not judged yet when no console could explain it.
  static int wake_descriptor();
  static bool ending_pending();
  // SIGINT or SIGTERM arrived and the machine has not taken it yet.
  static bool break_pending();

 private:
  // Decides what the SIGHUPs that arrived mean; true when the caller is now found gone.
  bool judge_hangups(pc::Nanoseconds now);

  pc::Machine& machine_;
};

}  // namespace host
