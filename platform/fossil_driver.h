// A resident FOSSIL driver (FSC-0015, revision 5) on INT 14h, serving the ports it is
// configured for over their lines, with its own receive and transmit buffers between the
// line and the program. Loaded only when configured: it then takes vector 14h and passes
// calls for any other port to the handler it found there; without it INT 14h answers
// nothing (AX comes back unchanged), as on a PC with no driver.
//
// Functions (AH); DX = port number (0 = COM1):
//   00h set rate and format from AL: bits 7-5 rate (000 19200, 001 38400, 010 300, 011 600,
//       100 1200, 101 2400, 110 4800, 111 9600), 4-3 parity (x0 none, 01 odd, 11 even),
//       2 two stop bits, 1-0 data bits - 5; given to the line           -> AX status
//   01h send AL, waiting while the output buffer is full                -> AX status
//   02h receive, waiting (interrupts are delivered meanwhile)   -> AH 00h, AL the byte;
//       AX FFFFh when the carrier is lost and nothing is left to read
//   03h status                                                          -> AX status
//   04h initialise, 1Ch the same (rate kept, DTR raised, ^C/^K checking and transmitter
//       hold off)           -> AX 1954h, BH 05h revision, BL highest function number
//   05h de-initialise, 1Dh the same (DTR left as it is)
//   06h DTR: AL 00h lower, 01h raise
//   08h returns once everything queued has gone to the line (or the carrier is lost, or
//       the transmitter is held)
// A Ctrl-Break (the BIOS break flag) ends the waits of 01h, 02h and 08h: the program is
// being stopped, and a caller who takes nothing must not hold it in the driver. The waits
// of 01h and 08h also end once the line has shown CTS off for `cts_wait_limit` (a caller
// who stopped reading): 01h then leaves the byte out, which its status answer shows.
//   0Ch peek                              -> AH 00h, AL the next byte (kept); FFFFh if none
//   10h AL bit 0: ^C/^K checking (those bytes are then taken out of the input and only
//       noted), bit 1: transmitter held        -> AX 0001h when ^C or ^K came since the
//       last call (the note is cleared), else 0000h
//   1Bh driver information: CX bytes at regs.buffer (ES:DI)       -> AX the bytes stored
//       (structure size w, revision b, driver version b, ID string far pointer d (0:0),
//       input buffer size w, free w, output buffer size w, free w, screen columns b,
//       rows b, rate and format b as 00h takes them)
// Other functions answer nothing.
//
// Status word: AH bit 0 RDA input waiting, 1 OVRN input lost (never: bytes that do not fit
// wait on the line), 5 THRE room in the output buffer, 6 TSRE output buffer empty and
// sent; AL = MSR bits 7-4 (DCD, RI, DSR, CTS) with bit 3 always set.
//
// Output goes to the line as far as it takes it: a byte sent while the output buffer is
// empty goes into the line's send budget (LineOutput) and reaches the line in spans, before
// the line next moves anything; the status words read as if each byte had gone alone. The
// driver looks at the line (its input, its modem lines) only when the line has changed
// since it last looked (Line::changes) or the driver's own calls may have changed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/byte_fifo.h"
#include "platform/clock.h"
#include "platform/host_endpoint.h"
#include "platform/line.h"
#include "platform/line_output.h"
#include "platform/regs.h"

namespace pc {

class Machine;

namespace fossil_fn {
inline constexpr std::uint8_t set_rate = 0x00;
inline constexpr std::uint8_t send = 0x01;
inline constexpr std::uint8_t receive = 0x02;
inline constexpr std::uint8_t status = 0x03;
inline constexpr std::uint8_t initialise = 0x04;
inline constexpr std::uint8_t deinitialise = 0x05;
inline constexpr std::uint8_t dtr = 0x06;
inline constexpr std::uint8_t drain = 0x08;
inline constexpr std::uint8_t peek = 0x0C;
inline constexpr std::uint8_t break_check = 0x10;
inline constexpr std::uint8_t driver_info = 0x1B;
inline constexpr std::uint8_t activate = 0x1C;
inline constexpr std::uint8_t deactivate = 0x1D;
inline constexpr std::uint8_t highest = deactivate;
}  // namespace fossil_fn

namespace fossil {
inline constexpr std::uint16_t signature = 0x1954;  // AX after a successful initialise
inline constexpr std::uint8_t revision = 5;
inline constexpr std::uint8_t driver_version = 1;
inline constexpr std::uint16_t nothing = 0xFFFF;  // 02h on carrier loss, 0Ch with nothing
// Status word, AH.
inline constexpr std::uint8_t input_waiting = 0x01;  // RDA
inline constexpr std::uint8_t input_overrun = 0x02;  // OVRN
inline constexpr std::uint8_t output_room = 0x20;    // THRE
inline constexpr std::uint8_t output_empty = 0x40;   // TSRE
// Status word, AL: the MSR's upper four bits, and bit 3 always set.
inline constexpr std::uint8_t always_set = 0x08;
// 10h, AL.
inline constexpr std::uint8_t check_ctrl_c_k = 0x01;
inline constexpr std::uint8_t hold_transmitter = 0x02;
inline constexpr std::uint8_t ctrl_c = 0x03;
inline constexpr std::uint8_t ctrl_k = 0x0B;
inline constexpr std::size_t info_size = 19;  // the structure 1Bh fills
}  // namespace fossil

class FossilDriver final : public HostEndpoint {
 public:
  static constexpr std::size_t input_buffer_size = 2048;
  static constexpr std::size_t output_buffer_size = 2048;
  static constexpr Nanoseconds cts_wait_limit = std::chrono::seconds{10};

  // Loads the driver: installs it on vector 14h, keeping the handler found there.
  explicit FossilDriver(Machine& machine);
  // Unloads it: the previous handler goes back if the vector still holds this driver.
  ~FossilDriver() override;
  FossilDriver(const FossilDriver&) = delete;
  FossilDriver& operator=(const FossilDriver&) = delete;

  // Port `port` (DX) is `line`; the line is attached to the machine's pump, ahead of the
  // driver, which moves bytes between it and the buffers after each pump.
  void attach(std::uint16_t port, Line& line);

  // The INT 14h handler.
  void service(Regs& regs);

  bool pump() override;
  std::optional<std::chrono::nanoseconds> next_event() const override { return cts_deadline_; }

 private:
  struct Port {
    std::uint16_t number = 0;
    Line* line = nullptr;
    std::unique_ptr<LineOutput> staged;  // bytes on their way to the line, in spans
    ByteFifo input;
    ByteFifo output;
    // What the driver last saw of the line: the line's count then, whether it had input
    // the buffer had no room for, and its modem lines (valid while `lines_seen` is the
    // line's count).
    std::uint64_t input_seen = 0;
    bool input_left = true;
    std::uint64_t lines_seen = 0;
    ModemLines lines;
    std::uint8_t lines_msr = 0;  // the same as MSR's upper four bits
    bool check_ctrl_c_k = false;
    bool ctrl_c_k_seen = false;
    bool held = false;
    std::uint8_t format = 0x03;  // rate and format as 00h last set them (8N1 until then)
    std::uint16_t last_status = 0;
  };
  Port* find(std::uint16_t number);
  // Puts the port's collected output ahead of its line on the machine's pump, and the
  // driver after both.
  void attach_endpoints(Port& port);
  // Moves what there is to move; the quick look first (nothing queued, the line as it was).
  bool move(Port& port) {
    if (port.output.empty() && port.line->changes() == port.input_seen && !port.input_left) {
      return false;
    }
    return move_bytes(port);
  }
  bool move_bytes(Port& port);
  std::uint16_t status(Port& port);
  // The line's modem lines, looked at again only when it may have changed them.
  const ModemLines& modem_lines(Port& port);
  // The driver's own call may have changed what the line shows.
  static void look_again(Port& port) { port.lines_seen = port.line->changes() - 1; }
  bool carrier(Port& port) { return modem_lines(port).dcd; }
  void set_rate(Port& port, std::uint8_t code);
  void send(Port& port, std::uint8_t byte);
  // The same the full way: the wait for room, the budget asked again, the buffer.
  [[gnu::noinline]] void send_queued(Port& port, std::uint8_t byte);
  std::uint16_t receive(Port& port);
  std::uint16_t peek(Port& port);
  void drain(Port& port);
  // Whether a wait for output has seen CTS off for cts_wait_limit; `since` is when this
  // wait first saw it off (cleared whenever it is on). While CTS is off the limit is the
  // driver's next event, so that a wait with nothing else coming (the timer's interrupt
  // held back in a handler) still wakes at it.
  bool cts_stalled(Port& port, std::optional<Nanoseconds>& since);
  std::uint16_t driver_info(const Port& port, Regs& regs) const;
  // Waits for the next event with interrupts enabled, as a driver waits after STI.
  void wait();

  Machine& machine_;
  InterruptVector previous_;
  InterruptVector own_;
  std::vector<Port> ports_;
  std::optional<Nanoseconds> cts_deadline_;  // a wait's CTS limit, while one runs
};

}  // namespace pc
