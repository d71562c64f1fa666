// What stands behind a serial port: the caller's line, as the UART and the FOSSIL driver
// see it. host/ provides the real ones (a tty device, a pty, TCP with or without telnet,
// standard input and output, an inherited descriptor); tests use a scripted line.
//
// A line is a host endpoint: the machine pumps it, moving bytes between the host and the
// line's own buffers, and blocks on its descriptors while the door is idle. The device side
// (these calls) never blocks and never makes a system call of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/host_endpoint.h"

namespace pc {

// The modem status inputs of the port (the upper half of the UART's MSR).
struct ModemLines {
  bool dcd = false;  // carrier detect
  bool dsr = false;
  bool cts = false;
  bool ri = false;
  friend bool operator==(const ModemLines&, const ModemLines&) = default;
};

// The code page the caller's terminal shows the door's bytes in: code page 437 (the bytes
// pass as they are), or UTF-8 (the line converts both ways).
enum class CodePage : std::uint8_t { cp437, utf8 };

// What the line knows of the caller's terminal: its code page, and the window size the
// terminal reported (0 by 0 while it reported none).
struct LineTerminal {
  CodePage code_page = CodePage::cp437;
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  friend bool operator==(const LineTerminal&, const LineTerminal&) = default;
};

class Line : public HostEndpoint {
 public:
  // Bytes from the caller waiting on the device side.
  virtual std::size_t receivable() const = 0;
  // Takes up to `out.size()` received bytes; returns how many.
  virtual std::size_t receive(std::span<std::uint8_t> out) = 0;
  // Whether the line takes more output now. False while the host holds more than a few
  // kilobytes it has not taken (back-pressure: the transmitter stays busy, no byte is
  // dropped). A line without carrier takes everything and drops it.
  virtual bool can_send() const = 0;
  // Queues bytes towards the caller; returns how many were taken (all, when can_send()).
  virtual std::size_t send(std::span<const std::uint8_t> bytes) = 0;
  // Nothing queued towards the caller is still waiting for the host (transmitter empty).
  virtual bool send_drained() const = 0;
  virtual ModemLines modem_lines() const = 0;
  // The port's outputs: DTR and RTS (a socket line hangs up when DTR stays low more than
  // about 50 ms; a tty device gets them through TIOCMBIS/TIOCMBIC), and a break.
  virtual void set_dtr(bool on) = 0;
  virtual void set_rts(bool on) = 0;
  virtual void set_break(bool on) { (void)on; }
  // The UART's divisor and line control were changed (a real device may follow them).
  virtual void set_format(std::uint16_t divisor, std::uint8_t line_control) {
    (void)divisor;
    (void)line_control;
  }
  // The caller's terminal as far as the line knows it (for the sysop's port status).
  virtual LineTerminal terminal() const { return {}; }
};

}  // namespace pc
