// The line behind a port, from its address (line_address.h). A line that cannot be opened
// (a bad address, no such device, no permission, the port in use, a refused call) is
// reported in one line on `messages` and stands as a DeadLine: no carrier, nothing
// attached, so that the door ends at once through its exit path and nothing hangs.
// The program's setup opens a line that waits for its caller with try_open_line instead:
// when such a line cannot be set up there was never a call, and the door does not start.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "host/lines/host_line.h"
#include "platform/clock.h"

namespace host {

// Opens the line at `address` for the port called `name` (e.g. "COM1", for the messages).
// A PTY prints its slave's name to `messages`. Calling out (TCP:) connects here; waiting
// for a caller (TCP-LISTEN:, PTY) is the line's wait_for_caller().
std::unique_ptr<HostLine> open_line(std::string_view address, pc::Clock& clock,
                                    std::string_view name, std::FILE* messages = stderr);

// Opens the line as open_line does, but a line that cannot be opened is no line: the
// result holds the reason (a bad address included) and nothing is printed for it.
Opened<HostLine> try_open_line(std::string_view address, pc::Clock& clock, std::string_view name,
                               std::FILE* messages = stderr);

// Whether `address` names a line that waits for its caller (TCP-LISTEN, PTY), also when
// the rest of it is written wrong ("TCP-LISTEN:x", "PTY,clocal").
bool waits_for_caller(std::string_view address);

}  // namespace host
