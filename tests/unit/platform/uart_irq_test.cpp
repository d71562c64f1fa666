// The UART inside the virtual PC: its interrupt reaches a handler through the PIC on IRQ4,
// and a driver that polls it sleeps in the machine's idle wait until the line moves.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/uart16550.h"
#include "tests/support/scripted_line.h"
#include "tests/support/uart_type_print.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace std::chrono_literals;
using pc::UartType;

// Runs a small interrupt-driven driver and two polling loops against a UART wired to the machine
// at IRQ4, with a virtual clock and a scripted line. A vector receives only the registers, so the
// handler finds its machine and buffers through the global driver pointer, which Pc sets and
// clears. Tests fill or read those buffers around port writes and delays on the machine, during
// which the handler runs.
constexpr std::uint16_t com1 = 0x3F8;
constexpr std::uint16_t rbr = com1 + pc::uart_reg::rbr;
constexpr std::uint16_t thr = com1 + pc::uart_reg::thr;
constexpr std::uint16_t ier = com1 + pc::uart_reg::ier;
constexpr std::uint16_t iir = com1 + pc::uart_reg::iir;
constexpr std::uint16_t fcr = com1 + pc::uart_reg::fcr;
constexpr std::uint16_t mcr = com1 + pc::uart_reg::mcr;
constexpr std::uint16_t lsr = com1 + pc::uart_reg::lsr;
constexpr std::uint16_t msr = com1 + pc::uart_reg::msr;
constexpr std::uint8_t irq4_vector = pc::pic::vector_base + 4;

// What the tiny driver below shares with the test.
struct DriverState {
  pc::Machine* machine = nullptr;
  std::string received;
  std::string to_send;
  // Stays at -1 until the handler stores the first byte, so a test where nothing arrives cannot
  // match a real arrival time.
  pc::Nanoseconds first_received_at{-1};
};
DriverState* driver = nullptr;

// A minimal serial interrupt handler: serve every cause IIR reports, then EOI.
void uart_handler(pc::Regs&) {
  pc::Machine& m = *driver->machine;
  // The PIC takes edges: a cause left unserved would hold the line high and bring no further
  // interrupt. The loop therefore runs until IIR bit 0 is set, meaning nothing is pending.
  for (;;) {
    const std::uint8_t id = m.inp(iir);
    if ((id & 0x01) != 0) break;
    switch (static_cast<pc::IirCause>(id & pc::iir::cause_mask)) {
      case pc::IirCause::received_data:
      case pc::IirCause::char_timeout:
        if (driver->received.empty()) driver->first_received_at = m.clock().now();
        // One byte is taken per pass; if more are waiting, the next IIR read reports them.
        driver->received += static_cast<char>(m.inp(rbr));
        break;
      case pc::IirCause::thr_empty:
        if (driver->to_send.empty()) {
          // With nothing left to send, THR-empty is switched off and only received data stays
          // enabled.
          m.outp(ier, pc::ier::received_data);
        } else {
          m.outp(thr, static_cast<std::uint8_t>(driver->to_send.front()));
          driver->to_send.erase(0, 1);
        }
        break;
      case pc::IirCause::line_status:
        m.inp(lsr);
        break;
      default:
        m.inp(msr);
        break;
    }
  }
  m.outp(pc::pic::command_port, pc::pic::non_specific_eoi);
}

// The constructor body runs after all members are built, so the address of state is valid although
// it is declared last. Only one Pc may live at a time, because they would share the driver
// pointer.
struct Pc {
  explicit Pc(UartType type) : uart(machine, com1, 4, line, {type, 1}) {
    state.machine = &machine;
    driver = &state;
    machine.set_vector(irq4_vector, uart_handler);
  }
  ~Pc() { driver = nullptr; }
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  testing_support::ScriptedLine line{clock};
  pc::Uart16550 uart;
  DriverState state;
};

class UartIrq : public testing::TestWithParam<UartType> {};

TEST_P(UartIrq, HandlerOnIrq4ReceivesAndSends) {
  Pc pc{GetParam()};
  pc::Machine& m = pc.machine;
  const bool fifo = GetParam() == UartType::ns16550a;
  if (fifo) m.outp(fcr, pc::fcr::enable_trigger_14);
  m.outp(ier, pc::ier::received_data);
  // The 20 ms delay must cover the arrival at 10 ms and, with the FIFO on, four character times
  // more, since two bytes stay below the trigger of 14.
  const auto arrival = pc.clock.now() + 10ms;
  pc.line.deliver_at(arrival, "hi");
  m.delay_ms(20);
  EXPECT_EQ(pc.state.received, "hi");
  // Below the FIFO's trigger the bytes come with the character time-out, which the idle
  // wait does not sleep past.
  EXPECT_EQ(pc.state.first_received_at, fifo ? arrival + 4 * pc.uart.character_time() : arrival);

  pc.state.to_send = "hello";
  // to_send must be filled first, as this write raises THR-empty at once. The handler sends the
  // five bytes in five passes, and a sixth finds the string empty and cuts IER back, all before
  // the write returns.
  m.outp(ier, pc::ier::received_data | pc::ier::thr_empty);
  EXPECT_EQ(pc.line.sent(), "hello");
  EXPECT_EQ(m.inp(ier), pc::ier::received_data);
}

// Bytes below the FIFO's trigger on a host-paced line: with nothing more waiting on the
// host side the time-out is due at once, and the handler has them at the boundary where
// they arrived; bytes said to wait still there hold it to its four character times.
TEST(UartIrqPacing, HostPacedLineHandsBytesBelowTheTriggerOverAtTheirArrival) {
  for (const bool more_waiting : {false, true}) {
    Pc pc{UartType::ns16550a};
    pc::Machine& m = pc.machine;
    pc.line.set_host_paced(true);
    pc.line.set_host_input_waiting(more_waiting);
    m.outp(fcr, pc::fcr::enable_trigger_14);
    m.outp(ier, pc::ier::received_data);
    const auto arrival = pc.clock.now() + 10ms;
    pc.line.deliver_at(arrival, "hi");
    m.delay_ms(20);
    EXPECT_EQ(pc.state.received, "hi");
    EXPECT_EQ(pc.state.first_received_at,
              more_waiting ? arrival + 4 * pc.uart.character_time() : arrival);
  }
}

TEST_P(UartIrq, NothingReachesTheHandlerWhileOut2IsOff) {
  Pc pc{GetParam()};
  pc::Machine& m = pc.machine;
  m.outp(mcr, pc::mcr::dtr | pc::mcr::rts);
  m.outp(ier, pc::ier::received_data);
  pc.line.deliver("x");
  m.delay_ms(100);
  EXPECT_EQ(pc.state.received, "");
  // The byte is still unread, so opening OUT2 raises IRQ4 and the handler runs within this write.
  m.outp(mcr, pc::mcr::dtr_rts_out2);
  EXPECT_EQ(pc.state.received, "x");
}

INSTANTIATE_TEST_SUITE_P(Uart, UartIrq, testing::Values(UartType::i8250, UartType::ns16550a),
                         [](const auto& p) {
                           std::string name = "u";
                           name += pc::uart_type_name(p.param);
                           return name;
                         });

TEST(UartPolling, DriverPollingLsrSleepsUntilTheScriptedByte) {
  Pc pc{UartType::ns16550a};
  pc::Machine& m = pc.machine;
  const auto arrival = pc.clock.now() + 5s;
  pc.line.deliver_at(arrival, "k");
  // The empty body relies on inp() to move the virtual clock through the idle wait; otherwise the
  // loop would never end.
  while ((m.inp(lsr) & pc::lsr::data_ready) == 0) {
  }
  EXPECT_EQ(pc.clock.now(), arrival);
  EXPECT_GT(m.stats().idle_waits, 0u);
  EXPECT_EQ(m.inp(rbr), 'k');
}

TEST(UartPolling, WriterWaitsOutBackPressureWithoutLosingBytes) {
  Pc pc{UartType::ns16550a};
  pc::Machine& m = pc.machine;
  const auto release = pc.clock.now() + 2s;
  pc.line.set_back_pressure(true);
  pc.line.set_back_pressure_at(release, false);
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
  for (const char c : text) {
    while ((m.inp(lsr) & pc::lsr::thr_empty) == 0) {
    }
    m.outp(thr, static_cast<std::uint8_t>(c));
  }
  // THR empty would not be enough here, as the last byte could still sit in the shift register and
  // be missing from sent().
  while ((m.inp(lsr) & pc::lsr::transmitter_empty) == 0) {
  }
  EXPECT_GE(pc.clock.now(), release);
  EXPECT_EQ(pc.line.sent(), text);
}

}  // namespace
