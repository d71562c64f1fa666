// The process's signals as the virtual PC's events: SIGINT and SIGTERM are Ctrl-Break (the
// door leaves through its normal exit path at once), SIGHUP is remembered for the lines
// to read as carrier loss, SIGPIPE is ignored so that a closed peer is an EPIPE. A
// self-pipe wakes the machine's idle wait when a signal arrives.
#pragma once

#include "platform/host_endpoint.h"

namespace pc {
class Machine;
}

namespace host {

class SignalEndpoint final : public pc::HostEndpoint {
 public:
  // Installs the handlers; one instance at a time.
  explicit SignalEndpoint(pc::Machine& machine);
  ~SignalEndpoint() override;
  SignalEndpoint(const SignalEndpoint&) = delete;
  SignalEndpoint& operator=(const SignalEndpoint&) = delete;

  bool pump() override;
  void descriptors(std::vector<pc::HostDescriptor>& out) const override;

  // A SIGHUP has arrived since start.
  static bool hangup_seen();

 private:
  pc::Machine& machine_;
};

}  // namespace host
