// The line a DOOR32.SYS hands the door: a host that writes comm type 2 (telnet) or 1
// (serial) passes the caller's connection as an inherited descriptor, whose number is the
// file's line 2. That line stands behind COM1 (the port the door reads a DOOR32.SYS call
// on) when the environment names none for it:
//   comm type 2   FD:<handle>,telnet
//   comm type 1   FD:<handle> (a serial line's descriptor, used as it is)
//   comm type 0   nothing: a local call (or the line the environment names for COM1)
// Any open descriptor is taken, as FD lines take one: a host may hand a socket or a
// terminal. A handle that is no open descriptor means there is no caller to reach: the
// start fails with the reason. A file that cannot be read or cannot say how the caller is
// connected gives no line here; the door refuses it with its own message.
#pragma once

#include <span>
#include <string>

namespace host {

struct Door32Line {
  std::string address;  // the line for COM1, or empty
  std::string error;    // why the start must fail, or empty
  int handle = -1;      // the descriptor the address names
};

// From the command line (argv: the program, the drop file's path, ...).
Door32Line door32_line(std::span<char* const> arguments);

}  // namespace host
