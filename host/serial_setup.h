// The serial ports of this machine, as the environment sets them up: which line stands
// behind each UART (OMPAIR_COM1 … OMPAIR_COM4, OMPAIR_UART_<base>), which UART model
// (OMPAIR_UART_TYPE), and which ports a FOSSIL driver serves (OMPAIR_FOSSIL0 …
// OMPAIR_FOSSIL7).
//
// A DOOR32.SYS call on a socket (comm type 2, or 1 for a serial line) puts the inherited
// descriptor its line 2 names behind COM1 when the environment names no line for COM1
// (host/door32_line.h); a handle that is no open descriptor fails the start.
//
// A port named in the environment is opened at start, and a line that waits for its caller
// (TCP-LISTEN, PTY) is waited for before the door starts, as a BBS hands a door a
// connected call. A COM port the environment does not name stands on its default device
// (/dev/ttyS0 … /dev/ttyS3), which is opened only when the door first touches the UART, so
// that a local call opens nothing.
//
// A line that waits for its caller and cannot be set up (the port in use, a privileged
// port, an address that is not this machine's or is written wrong, no pseudo-terminal to
// be had) means there was never a call: the program does not start (cannot_start), and
// the one line on the messages says which line and why; what the other lines would have
// said is left out. Any other line that cannot be opened stands with no carrier
// (open_line.h), and so does the UART of a PORT:base:irq argument whose base no
// OMPAIR_UART_<base> names (nor a COM port's default device), with one line that says so.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/lines/host_line.h"
#include "platform/clock.h"
#include "platform/fossil_driver.h"
#include "platform/uart16550.h"

namespace host {

// Looks a variable up; null when it is not set.
using Environment = std::function<const char*(const char*)>;

class SerialSetup {
 public:
  // Reads the settings through `env`, and the command line (argv: the program, then the
  // drop file's path, read for a DOOR32.SYS's connection, and the port argument, read as
  // the door reads it, for the UART of a PORT:base:irq). Messages go to `messages`.
  SerialSetup(pc::Machine& machine, pc::Clock& clock, const Environment& env,
              std::span<char* const> arguments, std::FILE* messages = stderr);
  ~SerialSetup();
  SerialSetup(const SerialSetup&) = delete;
  SerialSetup& operator=(const SerialSetup&) = delete;

  // A line that waits for its caller could not be set up: the door must not start.
  bool cannot_start() const { return !start_failure_.empty(); }
  // Waits for the caller on every line that waits for one; false when the wait was
  // interrupted by `wake` (a signal) and the program should not start the door.
  bool wait_for_callers(std::span<const pc::HostDescriptor> wake);
  // A line is the program's standard input and output: the sysop's console cannot be the
  // controlling terminal then (it is the caller's).
  bool uses_stdio() const { return uses_stdio_; }

 private:
  class LazyPort;
  struct Port {
    std::unique_ptr<HostLine> line;
    std::unique_ptr<pc::Uart16550> uart;
  };
  void open_uart(std::uint16_t base, int irq, const std::string& address, const std::string& name);
  // The line at `address` for the port `name`; a line that waits for its caller and cannot
  // be set up becomes the start failure (and, as every line after it, a dead line).
  std::unique_ptr<HostLine> open_named_line(const std::string& address, const std::string& name);

  pc::Machine& machine_;
  pc::Clock& clock_;
  std::FILE* messages_;
  std::FILE* notes_;           // messages_, or what the constructor holds back until it ends
  std::string start_failure_;  // which line could not be set up, and why
  pc::UartConfig config_{};
  std::vector<Port> ports_;
  std::vector<std::unique_ptr<LazyPort>> lazy_;
  std::vector<std::unique_ptr<HostLine>> fossil_lines_;
  std::unique_ptr<pc::FossilDriver> fossil_;
  bool uses_stdio_ = false;
};

}  // namespace host
