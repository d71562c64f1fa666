// A line's output in batches: a few bytes wait through some pumps, a batch leaves at the
// next pump, and whatever waits leaves before the machine blocks and before a hang-up.
// A peer that stops reading: the line shows CTS off at the mark and on again at half. The
// send budget: within it every byte is taken with CTS on, in every coding, and it leaves
// only a byte or two before the mark. The caller's bytes still to come: what the line
// holds, and what it left in the host when it stopped reading.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "host/lines/tcp_line.h"
#include "host/lines/wire.h"
#include "host/lines/wire_line.h"
#include "host/open_line.h"
#include "line_test_support.h"
#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace line_tests;
using namespace std::chrono_literals;

std::size_t send(host::Wire& wire, const std::string& text) {
  return wire.send({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(WireBatch, FewBytesWaitThroughSomePumpsThenLeave) {
  SocketPair pair;
  host::Wire wire{host::WireCoding{}};
  wire.connect(pair.line_end(), pair.line_end());
  send(wire, "abc");
  for (int i = 1; i < host::Wire::hold_pumps; ++i) {
    wire.pump();
    EXPECT_EQ(pair.received(), "") << "pump " << i;
    EXPECT_FALSE(wire.drained());  // held bytes are not sent yet: TEMT stays clear
  }
  wire.pump();
  EXPECT_EQ(pair.received(), "abc");
  EXPECT_TRUE(wire.drained());
  // The count starts again for the next bytes.
  send(wire, "d");
  wire.pump();
  EXPECT_EQ(pair.received(), "");
}

// While the machine's descriptors are quiet a pump reads nothing, but held bytes still
// count their pumps and leave; the next pump that reads finds what came meanwhile.
TEST(WireBatch, AQuietPumpReadsNothingAndStillSends) {
  SocketPair pair;
  host::Wire wire{host::WireCoding{}};
  wire.connect(pair.line_end(), pair.line_end());
  ASSERT_EQ(write(pair.peer(), "k", 1), 1);
  send(wire, "abc");
  for (int i = 0; i < host::Wire::hold_pumps; ++i) wire.pump(false);
  EXPECT_EQ(pair.received(), "abc");
  EXPECT_EQ(wire.receivable(), 0u);
  EXPECT_FALSE(wire.input_waiting());
  wire.pump();
  EXPECT_EQ(wire.receivable(), 1u);
}

TEST(WireBatch, ABatchLeavesAtTheNextPump) {
  SocketPair pair;
  host::Wire wire{host::WireCoding{}};
  wire.connect(pair.line_end(), pair.line_end());
  const std::string batch(host::Wire::write_batch, 'x');
  send(wire, batch);
  wire.pump();
  EXPECT_EQ(pair.received(), batch);
}

TEST(WireBatch, HeldBytesLeaveWhenTheMachineWaits) {
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  SocketPair pair;
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  machine.add_endpoint(*line);
  send_text(*line, "echo");
  line->pump();
  EXPECT_EQ(pair.received(), "");
  machine.delay_ms(1);  // a wait: the line's output goes out before it blocks
  EXPECT_EQ(pair.received(), "echo");
  machine.remove_endpoint(*line);
}

// A line that found nothing does not look again at the pumps of the next millisecond,
// however much the program does meanwhile, unless the machine waits (its wait polls the
// descriptors): then, or a millisecond on, it reads what came once the program is busy
// again (a program that only spins on empty polls waits soon, and its wait sees it).
TEST(WireBatch, ALookThatFoundNothingIsNotRepeatedUntilAWaitOrAMillisecond) {
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  SocketPair pair;
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  line->set_quiet_hint(machine);
  machine.add_endpoint(*line);
  const auto key_check = [&] {
    pc::Regs regs;
    regs.set_ah(0x01);
    machine.int86(0x16, regs);  // a waiting entry point: the host is pumped
  };
  key_check();  // finds nothing
  write_all(pair.peer(), "k");
  machine.outp(0x3F8, 0);  // progress: the program is busy, the look is still fresh
  key_check();
  EXPECT_EQ(line->receivable(), 0u);
  clock.advance(std::chrono::microseconds{999});
  key_check();
  EXPECT_EQ(line->receivable(), 0u);
  clock.advance(std::chrono::microseconds{1});
  machine.outp(0x3F8, 0);
  key_check();
  EXPECT_EQ(take_received(*line), "k");

  key_check();  // finds nothing again
  write_all(pair.peer(), "j");
  machine.delay_ms(0);  // no wait: still fresh
  key_check();
  EXPECT_EQ(line->receivable(), 0u);
  machine.delay_ms(1);  // a wait (which, on this clock, polls nothing)
  machine.outp(0x3F8, 0);
  key_check();
  EXPECT_EQ(take_received(*line), "j");
  machine.remove_endpoint(*line);
}

TEST(WireBatch, HeldBytesLeaveBeforeADtrHangUp) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  line->set_dtr(true);
  send_text(*line, "bye");
  line->set_dtr(false);
  clock.advance(60ms);
  line->pump();
  EXPECT_FALSE(line->modem_lines().dcd);
  EXPECT_EQ(pair.received(), "bye");
  EXPECT_TRUE(at_end(pair.peer()));
}

// The peer stops reading: once the kernel is full and the mark waits unsent, the line
// takes nothing and shows CTS off; as the peer reads again CTS stays off until half the
// mark is left (no flicker with every write), and then the line shows CTS on. Every byte
// arrives, in order.
TEST(WireBackPressure, CtsGoesOffAtTheMarkAndComesBackAtHalf) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  const int small = 4096;
  setsockopt(pair.line_end(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  auto line =
      host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  std::string sent;
  for (int i = 0; line->can_send() && i < 10000; ++i) {
    ASSERT_TRUE(line->modem_lines().cts);
    const std::string piece = std::to_string(i) + ",";
    send_text(*line, piece);
    sent += piece;
    line->pump();
  }
  ASSERT_FALSE(line->can_send());
  EXPECT_FALSE(line->modem_lines().cts);

  std::string got;
  const auto& wire = dynamic_cast<host::WireLine&>(*line).wire();
  bool came_back = false;
  for (int i = 0; i < 100000 && got.size() < sent.size(); ++i) {
    std::array<char, 64> chunk{};  // a slow reader: a few bytes at a time
    const ssize_t n = read(pair.peer(), chunk.data(), chunk.size());
    if (n > 0) got.append(chunk.data(), static_cast<std::size_t>(n));
    line->pump();
    line->before_wait();
    if (!came_back) {
      const bool above_half = wire.unsent() > host::Wire::send_low_water;
      EXPECT_EQ(line->modem_lines().cts, !above_half) << "unsent " << wire.unsent();
      came_back = !above_half;
    }
  }
  EXPECT_TRUE(came_back);
  EXPECT_TRUE(line->modem_lines().cts);
  EXPECT_EQ(got, sent);
}

// The door's worst bytes for each coding: a CR before each (its NUL goes with the next byte
// before BINARY), an FFh (doubled by telnet), a box corner (three bytes of UTF-8).
struct BudgetCase {
  const char* name;
  host::WireCoding coding;
  std::string pattern;
  friend void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }
};

class WireBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(WireBudget, EveryByteWithinItIsTakenWithCtsOnAndItEndsJustBeforeTheMark) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  host::Wire wire{GetParam().coding, &clock};
  EXPECT_EQ(wire.send_budget(), 0u);  // no connection: everything dropped, byte by byte
  wire.connect(pair.line_end(), pair.line_end());
  const std::string& pattern = GetParam().pattern;
  std::size_t sent = 0;
  while (const std::size_t budget = wire.send_budget()) {
    for (std::size_t i = 0; i < budget; ++i, ++sent) {
      ASSERT_TRUE(wire.can_send());
      const auto byte = static_cast<std::uint8_t>(pattern[sent % pattern.size()]);
      ASSERT_EQ(wire.send({&byte, 1}), 1u);
      ASSERT_TRUE(wire.clear_to_send()) << "byte " << sent;
    }
  }
  // With no budget left, byte by byte the mark comes within a few bytes.
  std::size_t more = 0;
  while (wire.can_send()) {
    const auto byte = static_cast<std::uint8_t>(pattern[(sent + more) % pattern.size()]);
    ASSERT_EQ(wire.send({&byte, 1}), 1u);
    ++more;
  }
  EXPECT_LE(more, 4u);
  EXPECT_FALSE(wire.clear_to_send());
}

INSTANTIATE_TEST_SUITE_P(
    Wire, WireBudget,
    testing::Values(BudgetCase{"Plain", {}, "\r\xFF\xC9"},
                    BudgetCase{"Telnet", {true, false, false, false}, "\r\xFF"},
                    BudgetCase{"Utf8", {false, true, false, false}, "\r\xC9"},
                    BudgetCase{"TelnetUtf8", {true, true, false, false}, "\r\xC9"},
                    BudgetCase{"WaitingForTheCodePage", {true, false, false, true}, "\r\xC9"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(WireInput, WaitingCountsWhatTheHostStillHasAfterTheLineStoppedReading) {
  SocketPair pair;
  host::Wire wire{host::WireCoding{}};
  wire.connect(pair.line_end(), pair.line_end());
  EXPECT_FALSE(wire.input_waiting());
  write_all(pair.peer(), "ab");
  wire.pump();
  EXPECT_TRUE(wire.input_waiting());
  std::array<std::uint8_t, 8> two{};
  wire.receive(two);
  EXPECT_FALSE(wire.input_waiting());  // the host said it had no more
  // More than the line reads before its buffer is full: once the device has taken all the
  // line holds, some still wait in the host.
  const std::string flood(host::Wire::receive_capacity + 3 * host::Wire::read_chunk, 'f');
  write_all(pair.peer(), flood);
  wire.pump();
  std::array<std::uint8_t, 1024> chunk{};
  while (wire.receivable() > 0) wire.receive(chunk);
  EXPECT_TRUE(wire.input_waiting());
  std::size_t got = 0;
  for (int pumps = 0; pumps < 100 && wire.input_waiting(); ++pumps) {
    wire.pump();
    while (wire.receivable() > 0) got += wire.receive(chunk);
  }
  EXPECT_FALSE(wire.input_waiting());
  EXPECT_GE(got + host::Wire::receive_capacity, flood.size());
}

TEST(WireInput, KeysHeldForTheCodePageAreStillToCome) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  host::Wire wire{host::WireCoding{true, false, false, true}, &clock};
  wire.connect(pair.line_end(), pair.line_end());
  write_all(pair.peer(), "k");
  wire.pump();
  EXPECT_EQ(wire.receivable(), 0u);
  EXPECT_TRUE(wire.input_waiting());
  clock.advance(host::Wire::terminal_wait);
  wire.pump();  // no answer: code page 437, the key handed over
  EXPECT_EQ(wire.receivable(), 1u);
}

// Which lines pace the wire as the host does: every kind but a serial device.
TEST(WireLinePacing, SocketsPipesAndPtysAreHostPaced) {
  testing_support::VirtualClock clock;
  SocketPair pair;
  auto fd = host::open_line("FD:" + std::to_string(pair.release_line_end()), clock, "COM1", stderr);
  EXPECT_TRUE(fd->host_paced());
  auto tcp = host::TcpLine::listen("127.0.0.1", 0, {}, clock);
  ASSERT_TRUE(tcp.line) << tcp.error;
  EXPECT_TRUE(tcp.line->host_paced());
}

}  // namespace
