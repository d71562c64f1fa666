// A line of the host: a `pc::Line` on a real endpoint, with what the program needs before
// the door starts (waiting for the caller) and the hint that spares system calls while
// the door is idle.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "host/look_record.h"
#include "platform/host_endpoint.h"
#include "platform/line.h"

namespace pc {
class Machine;
}

namespace host {

enum class CallerWait {
  connected,    // a caller is on the line
  interrupted,  // one of the descriptors to wake on became ready first
  no_caller,    // the line cannot bring one (no carrier, nothing attached, an error)
};

// A line that was opened, or why it could not be (one line of text, no program name).
template <class T>
struct Opened {
  std::unique_ptr<T> line;
  std::string error;
};

class HostLine : public pc::Line {
 public:
  // Blocks until a caller is on the line, as a BBS hands a door a connected call: a
  // listening socket accepts one connection, a pseudo-terminal waits until a terminal
  // program has opened its slave; the other kinds answer at once from their carrier.
  // Returns `interrupted` as soon as one of `wake` is ready (the signal pipe: the program
  // then looks at what arrived and may give up).
  virtual CallerWait wait_for_caller(std::span<const pc::HostDescriptor> wake = {}) {
    (void)wake;
    return modem_lines().dcd ? CallerWait::connected : CallerWait::no_caller;
  }

  // Lets pump() skip reading right after an idle wait of `machine` that no descriptor
  // ended, and right after a read that found nothing (nothing can be ready, and a read
  // would cost a system call for nothing).
  void set_quiet_hint(const pc::Machine& machine) { machine_ = &machine; }

 protected:
  // Nothing is there to read: the machine's idle wait has just run to its deadline (no
  // descriptor is ready), or a look found nothing moments ago and no wait came since (the
  // line has nothing of its own to look at by time).
  virtual bool descriptors_quiet() const;
  // What a pump's look at the host found (see LookRecord).
  void note_look(bool found_nothing) {
    if (machine_ != nullptr) look_.looked(*machine_, found_nothing);
  }

  enum class Ready { fd, woken, timed_out, failed };
  // Blocks until `fd` has one of `events` (poll(2) bits) or one of `wake` is ready, at
  // most `timeout_ms` (-1: no limit). A signal that interrupts the poll is waited through;
  // the handler's self-pipe among `wake` is what ends the wait for it.
  static Ready wait_for(int fd, short events, std::span<const pc::HostDescriptor> wake,
                        int timeout_ms);

 private:
  const pc::Machine* machine_ = nullptr;
  LookRecord look_;
};

}  // namespace host
