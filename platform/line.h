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
  // A count that moves on whenever what the device side sees of the line (the answers of
  // the calls below) may have changed by anything but the device's own calls: the line's
  // pump and the host's other calls (before_wait, release_terminal, reclaim_terminal, the
  // wait for a caller), or a test's hand. A device that has looked at the line need not
  // look again while the count stands: that is what makes a register access cheap.
  std::uint64_t changes() const { return changes_; }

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

  // How many bytes the line is sure to take from now on, in sends of any size, with
  // nothing else the device side sees changing meanwhile (can_send() stays true,
  // modem_lines() as they are, send_drained() false once one was sent), for as long as
  // changes() stands. A device may then collect that many bytes and hand them over in
  // spans: the line carries them exactly as if each had been sent alone. 0 (a line that
  // cannot promise it): the device sends byte by byte and asks can_send() each time.
  virtual std::size_t send_budget() const { return 0; }

  // Whether the wire's pacing is the host's (a socket, a pseudo-terminal, a pipe): the
  // caller's bytes come as the host hands them over, not one character time apart, so a
  // receiver that finds none waiting (input_waiting() false) need not wait character times
  // for more. A real serial device answers false: its bytes keep their character times.
  virtual bool host_paced() const { return false; }
  // Whether more of the caller's bytes wait: on the device side (receivable()), or on the
  // host side still to come through the line (held in its codings, or left in the host
  // when the line last stopped reading).
  virtual bool input_waiting() const { return receivable() > 0; }

 protected:
  // What the device side sees may have changed (see changes()).
  void note_change() { ++changes_; }

 private:
  std::uint64_t changes_ = 0;
};

}  // namespace pc
