// A remote call on the virtual PC for the serial driver's tests: the door harness with a
// scripted caller's line behind a UART at 3F8h on IRQ4 (COM1), or behind a FOSSIL driver
// as its port 0; a recorder on INT 14h; and a probe that counts accesses to I/O ports.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "platform/fossil_driver.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/uart16550.h"
#include "serial/comm.h"
#include "tests/support/door_harness.h"
#include "tests/support/scripted_line.h"

namespace serial_test {

using testing_support::ScriptedLine;

inline constexpr std::uint16_t com1_base = 0x3F8;
inline constexpr int com1_irq = 4;
inline constexpr std::uint8_t com1_vector = 0x0C;
inline constexpr std::uint8_t com1_mask = 0x10;

// A caller on the line: carrier, DSR and CTS as given.
inline pc::ModemLines lines_with(bool dcd, bool cts) { return {dcd, true, cts, false}; }

// Printable bytes with no meaning to the driver, `n` of them, cycling through the letters.
inline std::string text_of_length(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// The door on the virtual PC, its clock and its screen; door time and limits of a call
// that does not end by itself.
struct Door {
  Door() {
    door_info.local_mode = 0;
    door_info.minutes_left = 60;
    door_info.time_allowed = 60;
  }
  pc::Nanoseconds now() { return h.clock.now(); }
  // Lets `ms` of door time pass with interrupts on: the UART's handler runs meanwhile.
  void wait_ms(unsigned ms) { pc::delay_ms(ms); }
  testing_support::DoorHarness h;
};

// COM1 on a UART of the given model over a scripted line. Closing at the end comes with
// exit_requested set, so that no drain waits for output a test left queued.
struct UartCall : Door {
  explicit UartCall(pc::UartType type = pc::UartType::ns16550a,
                    pc::ModemLines lines = ScriptedLine::connected)
      : line(h.clock, lines),
        uart(std::make_unique<pc::Uart16550>(h.machine, com1_base, com1_irq, line,
                                             pc::UartConfig{type, 1})) {
    door_info.port_number = 1;
  }
  ~UartCall() {
    door_info.exit_requested = 1;
    door_comm_close();
  }
  void open() { door_comm_open(door_info.port_number); }
  // A register read as the door would make it (IER, LCR and MCR have no side effects).
  std::uint8_t reg(std::uint16_t offset) {
    return h.machine.inp(static_cast<std::uint16_t>(com1_base + offset));
  }
  void set_reg(std::uint16_t offset, std::uint8_t value) {
    h.machine.outp(static_cast<std::uint16_t>(com1_base + offset), value);
  }
  ScriptedLine line;
  std::unique_ptr<pc::Uart16550> uart;
};

// One INT 14h call as the recorder saw it.
struct Int14Call {
  std::uint8_t function;
  std::uint8_t argument;
  std::uint16_t port;
  friend bool operator==(const Int14Call&, const Int14Call&) = default;
};

// Sits on INT 14h and records every call. It passes calls on to the handler it found
// there (a real driver, or nothing), or, when given the functions a fake driver answers
// 1954h to, answers those itself and nothing else.
class Int14Recorder {
 public:
  explicit Int14Recorder(pc::Machine& machine, std::set<std::uint8_t> fake_answers = {},
                         bool fake = false)
      : machine_(machine),
        previous_(machine.get_vector(pc::vec::serial)),
        fake_answers_(std::move(fake_answers)),
        fake_(fake) {
    machine_.set_vector(pc::vec::serial,
                        pc::InterruptVector::bind<Int14Recorder, &Int14Recorder::service>(*this));
  }
  ~Int14Recorder() { machine_.set_vector(pc::vec::serial, previous_); }
  Int14Recorder(const Int14Recorder&) = delete;
  Int14Recorder& operator=(const Int14Recorder&) = delete;

  void service(pc::Regs& regs) {
    calls.push_back({regs.ah(), regs.al(), regs.dx});
    if (!fake_) {
      previous_(regs);
    } else if (fake_answers_.count(regs.ah()) != 0) {
      regs.ax = pc::fossil::signature;
    }
  }
  std::vector<std::uint8_t> functions() const {
    std::vector<std::uint8_t> out;
    for (const Int14Call& call : calls) out.push_back(call.function);
    return out;
  }
  std::vector<Int14Call> calls;

 private:
  pc::Machine& machine_;
  pc::InterruptVector previous_;
  std::set<std::uint8_t> fake_answers_;
  bool fake_;
};

// Counts reads and writes of the I/O ports it is mapped on; reads find nothing (FFh).
struct PortProbe final : pc::PortDevice {
  std::uint8_t read_port(std::uint16_t) override {
    ++accesses;
    return 0xFF;
  }
  void write_port(std::uint16_t, std::uint8_t) override { ++accesses; }
  int accesses = 0;
};

// A FOSSIL driver serving port 0 (COM1) over a scripted line, a recorder in front of it,
// and a probe on the four COM ports' UART registers.
struct FossilCall : Door {
  FossilCall() : line(h.clock) {
    driver = std::make_unique<pc::FossilDriver>(h.machine);
    driver->attach(0, line);
    recorder = std::make_unique<Int14Recorder>(h.machine);
    for (const int base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
      h.machine.map_ports(static_cast<std::uint16_t>(base), pc::uart_reg::count, probe);
    }
  }
  ~FossilCall() {
    door_info.exit_requested = 1;
    door_comm_close();
  }
  // PORT:F:1 and the open, as door start-up makes them.
  void open() {
    ASSERT_EQ(apply_port_argument(nullptr, "PORT:F:1"), 0);
    door_comm_open(door_info.port_number);
  }
  ScriptedLine line;
  std::unique_ptr<pc::FossilDriver> driver;
  std::unique_ptr<Int14Recorder> recorder;
  PortProbe probe;
};

}  // namespace serial_test
