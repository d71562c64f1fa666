// The FOSSIL driver through INT 14h, as a door calls it.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>

#include "platform/fossil_driver.h"
#include "platform/machine.h"
#include "tests/support/scripted_line.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace std::chrono_literals;
namespace fn = pc::fossil_fn;

// Goes through the machine's interrupt vector, not straight to the driver, so hooking and chaining
// are exercised too. The registers start fresh for each call, and the copy returned shows what the
// handler left in them.
pc::Regs int14(pc::Machine& m, std::uint8_t function, std::uint8_t al = 0, std::uint16_t port = 0) {
  pc::Regs regs;
  regs.set_ah(function);
  regs.set_al(al);
  regs.dx = port;
  m.int86(pc::vec::serial, regs);
  return regs;
}

class Fossil : public testing::Test {
 protected:
  Fossil() { driver.attach(0, line); }
  pc::Regs call(std::uint8_t function, std::uint8_t al = 0) { return int14(m, function, al); }
  // Sends until the output buffer has no more room (the line must not be taking it).
  void fill_output() {
    while ((call(fn::status).ah() & pc::fossil::output_room) != 0) call(fn::send, 'f');
  }

  // Declaration order matters: the machine and the line are built on the clock, and the driver on
  // the machine. Destruction runs in reverse, so the driver goes first, while the others still
  // exist.
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  testing_support::ScriptedLine line{clock};
  pc::FossilDriver driver{m};
};

TEST(FossilAbsent, NoDriverAnswersNothing) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  for (const std::uint8_t function : {fn::initialise, fn::activate, fn::peek, fn::status}) {
    const pc::Regs regs = int14(m, function);
    // AX must come back as it went in, for instance 0400h for function 04h. The int{} makes a
    // failure print a number instead of a character.
    EXPECT_EQ(regs.ax, function << 8) << int{function};
    EXPECT_EQ(regs.bx, 0);
  }
}

class FossilInit : public Fossil, public testing::WithParamInterface<std::uint8_t> {};

TEST_P(FossilInit, AnswersTheSignatureAndRaisesDtr) {
  // DTR is lowered only before the first round: that round proves the call raises it, the second
  // that a repeat leaves it up.
  line.set_dtr(false);
  for (int round = 0; round < 2; ++round) {  // a second initialise succeeds too
    const pc::Regs regs = call(GetParam());
    EXPECT_EQ(regs.ax, 0x1954);
    EXPECT_EQ(regs.bh(), 5);
    EXPECT_EQ(regs.bl(), fn::deactivate);
    EXPECT_TRUE(line.dtr());
  }
}

INSTANTIATE_TEST_SUITE_P(Fossil, FossilInit, testing::Values(fn::initialise, fn::activate),
                         [](const auto& p) {
                           return p.param == fn::initialise ? "Fn04h" : "Fn1Ch";
                         });

class FossilDeinit : public Fossil, public testing::WithParamInterface<std::uint8_t> {};

TEST_P(FossilDeinit, LeavesDtrAsItIs) {
  call(fn::activate);
  call(GetParam());
  EXPECT_TRUE(line.dtr());
  // Sent after a deinitialise with no new activate in between, and it must still reach the line.
  // The two halves together cover both DTR states.
  call(fn::dtr, 0);
  call(GetParam());
  EXPECT_FALSE(line.dtr());
}

INSTANTIATE_TEST_SUITE_P(Fossil, FossilDeinit, testing::Values(fn::deinitialise, fn::deactivate),
                         [](const auto& p) {
                           return p.param == fn::deinitialise ? "Fn05h" : "Fn1Dh";
                         });

// These live at namespace scope because the handler is a plain function pointer: its lambda can't
// capture, so it has nowhere else to record what it saw.
pc::InterruptVector::PlainHandler previous_handler = nullptr;
std::uint16_t previous_saw_port = 0xFFFF;

TEST(FossilChain, OtherPortsGoToThePreviousHandler) {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  testing_support::ScriptedLine line{clock};
  previous_handler = [](pc::Regs& regs) { previous_saw_port = regs.dx; };
  m.set_vector(pc::vec::serial, previous_handler);
  {
    // The previous handler is already in the vector when the driver is built, and the inner scope
    // ends the driver's life before the vector is checked again.
    pc::FossilDriver driver{m};
    driver.attach(0, line);
    previous_saw_port = 0xFFFF;
    EXPECT_EQ(int14(m, fn::activate, 0, 1).ax, fn::activate << 8);  // unchanged
    EXPECT_EQ(previous_saw_port, 1);
    // Back to FFFFh, which neither call uses as a port, so a handler run by mistake for port 0
    // would show.
    previous_saw_port = 0xFFFF;
    EXPECT_EQ(int14(m, fn::activate, 0, 0).ax, 0x1954);
    EXPECT_EQ(previous_saw_port, 0xFFFF);
  }
  // Unloaded: the vector is the previous handler again.
  EXPECT_EQ(m.get_vector(pc::vec::serial), pc::InterruptVector{previous_handler});
}

TEST_F(Fossil, PeekShowsTheNextByteWithoutTakingIt) {
  // FFFFh stands for an empty buffer. A waiting byte comes with AH zero, so 'q' reads as 0071h and
  // the two can't be confused.
  EXPECT_EQ(call(fn::peek).ax, 0xFFFF);
  line.deliver("q");
  EXPECT_EQ(call(fn::peek).ax, 'q');
  EXPECT_EQ(call(fn::peek).ax, 'q');
  EXPECT_EQ(call(fn::receive).ax, 'q');
  EXPECT_EQ(call(fn::peek).ax, 0xFFFF);
}

TEST_F(Fossil, ReceiveWaitsForTheByte) {
  const auto arrival = clock.now() + 2s;
  line.deliver_at(arrival, "z");
  EXPECT_EQ(call(fn::receive).ax, 'z');
  // Exactly the arrival time: the receive slept on the virtual clock and neither gave up early nor
  // overslept.
  EXPECT_EQ(clock.now(), arrival);
}

TEST_F(Fossil, ReceiveAnswersFfffhOnceTheCarrierIsGone) {
  line.deliver("a");
  const auto drop = clock.now() + 1s;
  line.set_carrier_at(drop, false);
  EXPECT_EQ(call(fn::receive).ax, 'a');  // what came before the drop is still read
  // With the buffer empty and the carrier still up, this call waits the full second. The drop must
  // end the wait, or it would never return.
  EXPECT_EQ(call(fn::receive).ax, 0xFFFF);
  EXPECT_EQ(clock.now(), drop);
}

TEST_F(Fossil, SendGoesToTheLineAndAnswersTheStatus) {
  // AH 60h means room and everything sent; AL B8h is the modem state of a connected line, as in
  // the status cases below.
  EXPECT_EQ(call(fn::send, 'A').ax, 0x60B8);
  EXPECT_EQ(line.sent(), "A");
}

TEST_F(Fossil, SendWaitsForRoomWhileTheLineTakesNothing) {
  // Back-pressure has to be on before fill_output, whose loop ends only when the bytes stay in the
  // buffer.
  line.set_back_pressure(true);
  fill_output();
  const auto release = clock.now() + 1s;
  // Scheduled ahead because the send below blocks the only thread; nothing could release the line
  // afterwards.
  line.set_back_pressure_at(release, false);
  call(fn::send, 'z');
  EXPECT_EQ(clock.now(), release);
  call(fn::drain);
  // The exact count shows that the room bit went away at the buffer's full size and not before,
  // and that the late byte kept its place behind the others.
  EXPECT_EQ(line.sent(), std::string(pc::FossilDriver::output_buffer_size, 'f') + "z");
}

struct ModemCase {
  const char* name;
  pc::ModemLines lines;
  std::uint8_t al;
  friend void PrintTo(const ModemCase& c, std::ostream* os) { *os << c.name; }
};

class FossilStatusAl : public Fossil, public testing::WithParamInterface<ModemCase> {};

// DCD gives 80h, RI 40h, DSR 20h and CTS 10h, with 08h set regardless. DSR with ring is therefore
// 20h + 40h + 08h = 68h.
TEST_P(FossilStatusAl, IsTheMsrUpperNibbleWithBit3Set) {
  line.set_modem_lines(GetParam().lines);
  EXPECT_EQ(call(fn::status).al(), GetParam().al);
}

// Lines are {DCD, DSR, CTS, RI}.
INSTANTIATE_TEST_SUITE_P(Fossil, FossilStatusAl,
                         testing::Values(ModemCase{"Connected", {true, true, true, false}, 0xB8},
                                         ModemCase{
                                             "CarrierOnly", {true, false, false, false}, 0x88},
                                         ModemCase{"Nothing", {false, false, false, false}, 0x08},
                                         ModemCase{"CtsOnly", {false, false, true, false}, 0x18},
                                         ModemCase{"DsrAndRing", {false, true, false, true}, 0x68}),
                         [](const auto& p) { return std::string{p.param.name}; });

TEST_F(Fossil, StatusAhFollowsTheBuffers) {
  EXPECT_EQ(call(fn::status).ah(), 0x60);  // room, all sent
  line.deliver("x");
  EXPECT_EQ(call(fn::status).ah(), 0x61);  // and input waiting
  // Takes the 'x' out, so the input bit, 01h, is clear in the checks that follow.
  call(fn::receive);
  line.set_back_pressure(true);
  call(fn::send, 'y');
  EXPECT_EQ(call(fn::status).ah(), 0x20);  // room, but not everything sent
  fill_output();
  EXPECT_EQ(call(fn::status).ah(), 0x00);  // full
}

TEST_F(Fossil, DrainReturnsOnceEverythingHasGone) {
  line.set_back_pressure(true);
  call(fn::send, 'a');
  call(fn::send, 'b');
  const auto release = clock.now() + 3s;
  line.set_back_pressure_at(release, false);
  call(fn::drain);
  EXPECT_EQ(clock.now(), release);
  EXPECT_EQ(line.sent(), "ab");
}

// Two reasons why output can't move, tested apart: the first byte goes out before the second half
// begins. In both, drain must return with the byte unsent instead of waiting for it.
TEST_F(Fossil, DrainDoesNotHangOnAHeldTransmitterOrALostCarrier) {
  call(fn::break_check, pc::fossil::hold_transmitter);
  call(fn::send, 'a');
  call(fn::drain);
  EXPECT_EQ(line.sent(), "");
  call(fn::break_check, 0);
  EXPECT_EQ(line.sent(), "a");

  line.set_back_pressure(true);
  call(fn::send, 'b');
  line.set_carrier(false);
  call(fn::drain);
  EXPECT_EQ(line.sent(), "a");
}

TEST_F(Fossil, DtrFunctionLowersAndRaises) {
  call(fn::dtr, 0);
  EXPECT_FALSE(line.dtr());
  call(fn::dtr, 1);
  EXPECT_TRUE(line.dtr());
}

TEST_F(Fossil, CtrlCAndCtrlKAreNotedAndTakenOutWhileChecked) {
  EXPECT_EQ(call(fn::break_check, pc::fossil::check_ctrl_c_k).ax, 0);
  // The literal is split because a hex escape takes in every hex digit after it: "\x03b" in one
  // piece would be a single escape, not 03h and 'b'.
  line.deliver(
      "a\x03"
      "b\x0B"
      "c");
  EXPECT_EQ(call(fn::break_check, pc::fossil::check_ctrl_c_k).ax, 1);
  EXPECT_EQ(call(fn::break_check, pc::fossil::check_ctrl_c_k).ax, 0);  // cleared by the call
  std::string got;
  while (call(fn::peek).ax != 0xFFFF) got += static_cast<char>(call(fn::receive).al());
  EXPECT_EQ(got, "abc");
}

TEST_F(Fossil, CtrlKIsAnOrdinaryByteWithoutChecking) {
  call(fn::break_check, 0);
  line.deliver("\x0B");
  EXPECT_EQ(call(fn::break_check, 0).ax, 0);
  EXPECT_EQ(call(fn::peek).ax, 0x0B);
}

TEST_F(Fossil, HeldTransmitterKeepsOutputUntilReleased) {
  call(fn::break_check, pc::fossil::hold_transmitter);
  call(fn::send, 'x');
  EXPECT_EQ(line.sent(), "");
  // The send returned although nothing left, so the byte sits in the buffer and the status must
  // not report it as empty.
  EXPECT_EQ(call(fn::status).ah() & pc::fossil::output_empty, 0);
  call(fn::break_check, 0);
  EXPECT_EQ(line.sent(), "x");
}

// AL holds the rate in its top three bits, then two for parity, one for stop bits and two for word
// length. The divisor is 115200 over the rate: 9600 gives 12. The expected LCR is the low five
// bits of AL, except that parity 10b is dropped, so 52h gives 02h, not 12h.
struct RateCase {
  std::uint8_t al;
  std::uint16_t divisor;
  std::uint8_t lcr;
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << "AL=" << int{c.al}; }
};

class FossilRate : public Fossil, public testing::WithParamInterface<RateCase> {};

TEST_P(FossilRate, SetsTheLineFormat) {
  EXPECT_EQ(call(fn::set_rate, GetParam().al).ax, 0x60B8);
  using F = testing_support::ScriptedLine::Format;
  // A list of exactly one format: divisor and line control arrive as a single change, and
  // attaching the driver sets none by itself.
  EXPECT_EQ(line.formats(), (std::vector<F>{{GetParam().divisor, GetParam().lcr}}));
}

INSTANTIATE_TEST_SUITE_P(Fossil, FossilRate,
                         testing::Values(RateCase{0xE3, 12, 0x03},    // 9600 8N1
                                         RateCase{0x23, 3, 0x03},     // 38400 8N1
                                         RateCase{0x1B, 6, 0x1B},     // 19200 8E1
                                         RateCase{0x0F, 6, 0x0F},     // 19200 8O2
                                         RateCase{0x52, 384, 0x02}),  // 300 7N1 (parity 10b: none)
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so E3h
                           // becomes "AL227".
                           std::string name = "AL";
                           name += std::to_string(p.param.al);
                           return name;
                         });

// The same door's calls against a line that takes the bytes one by one and against one that
// promises a budget (both draining at their pumps): every status word the same, the same
// bytes on the line, but handed over in spans. The calls mix sends while there is room,
// status and peeks, pumps, DTR, a held transmitter, and the caller's bytes; CTS and
// back-pressure change as a host line's do, in a pump.
TEST(FossilSpans, StatusAndBytesAsByteByByte) {
  struct Rig {
    Rig() { driver.attach(0, line); }
    pc::Regs call(std::uint8_t function, std::uint8_t al = 0) { return int14(m, function, al); }
    testing_support::VirtualClock clock;
    pc::Machine m{clock};
    testing_support::ScriptedLine line{clock};
    pc::FossilDriver driver{m};
  };
  for (const std::size_t budget : {std::size_t{1}, std::size_t{9}, std::size_t{4096}}) {
    Rig alone;
    Rig spans;
    alone.line.set_drains_at_pump(true);
    spans.line.set_drains_at_pump(true);
    spans.line.set_send_budget(budget);
    // The fixed seed makes a failing step repeatable. Each pick is drawn once, outside the loop
    // over the rigs, so both get the same call.
    std::minstd_rand random{11};
    std::uint8_t next = 0;
    for (int step = 0; step < 4000; ++step) {
      const auto pick = random() % 100;
      // Stays zero when a send is skipped, so one rig having room while the other has none shows
      // up as a difference.
      std::uint16_t answers[2] = {};
      int i = 0;
      for (Rig* rig : {&alone, &spans}) {
        if (pick < 60) {
          // Asked first because a send into a full buffer waits, and nothing in this step would
          // make room.
          if ((rig->call(fn::status).ah() & pc::fossil::output_room) != 0) {
            answers[i] = rig->call(fn::send, next).ax;
          }
        } else if (pick < 80) {
          rig->m.delay_ms(0);  // a pump
        } else if (pick < 84) {
          rig->call(fn::dtr, pick & 1);
        } else if (pick < 88) {
          rig->call(fn::break_check, (pick & 1) != 0 ? pc::fossil::hold_transmitter : 0);
        } else if (pick < 92) {
          rig->line.set_cts_at(rig->clock.now(), (pick & 1) != 0);
          rig->m.delay_ms(0);
        } else if (pick < 96) {
          rig->line.set_back_pressure_at(rig->clock.now(), (pick & 1) != 0);
          rig->m.delay_ms(0);
        } else {
          rig->line.deliver("k");
          // Nobody reads these bytes. About 4 steps in 100 deliver one, some 160 in the whole run,
          // well below the 2048 the input buffer holds.
          answers[i] = rig->call(fn::peek).ax;
        }
        ++i;
      }
      // Advanced after both rigs have had their turn, so they send the same value. The changing
      // values expose lost or reordered bytes.
      if (pick < 60) ++next;
      ASSERT_EQ(answers[0], answers[1]) << "budget " << budget << ", step " << step;
      ASSERT_EQ(alone.call(fn::status).ax, spans.call(fn::status).ax)
          << "budget " << budget << ", step " << step;
    }
    for (Rig* rig : {&alone, &spans}) {
      // Everything that may hold output back is lifted before the drain, which would otherwise
      // return with bytes left and make the comparison below meaningless.
      rig->line.set_back_pressure_at(rig->clock.now(), false);
      rig->call(fn::break_check, 0);
      rig->call(fn::drain);
    }
    EXPECT_EQ(alone.line.sent(), spans.line.sent()) << "budget " << budget;
    // Guards against a run that agrees only because hardly anything was sent.
    EXPECT_GT(alone.line.sent().size(), 1000u);
    // A budget of one byte allows no grouping, so fewer hand-overs can be expected only from the
    // larger ones.
    if (budget > 1) {
      EXPECT_LT(spans.line.sends(), alone.line.sends()) << "budget " << budget;
    }
  }
}

TEST_F(Fossil, DrainWaitsForTheBytesCollectedForTheLine) {
  line.set_drains_at_pump(true);
  line.set_send_budget(64);
  call(fn::send, 'o');
  call(fn::send, 'k');
  EXPECT_EQ(call(fn::status).ah(), 0x20);  // room, not everything sent
  EXPECT_EQ(line.sent(), "");
  call(fn::drain);
  EXPECT_EQ(line.sent(), "ok");
  // One hand-over for two bytes: they were collected as a span and passed on together during the
  // drain.
  EXPECT_EQ(line.sends(), 1u);
  EXPECT_EQ(call(fn::status).ah(), 0x60);
}

TEST_F(Fossil, DriverInfoFillsTheCallersBuffer) {
  std::array<std::uint8_t, 32> info{};
  pc::Regs regs;
  regs.set_ah(fn::driver_info);
  regs.cx = static_cast<std::uint16_t>(info.size());
  regs.buffer = info.data();
  line.deliver("ab");
  call(fn::peek);
  m.int86(pc::vec::serial, regs);
  ASSERT_EQ(regs.ax, pc::fossil::info_size);
  const auto word = [&](std::size_t at) { return info[at] | (info[at + 1] << 8); };
  EXPECT_EQ(word(0), 19);
  EXPECT_EQ(info[2], 5);
  EXPECT_EQ(word(8), 2048);
  // The peek took nothing, so both delivered bytes still occupy the buffer: 2048 - 2 = 2046 free.
  EXPECT_EQ(word(10), 2046);
  EXPECT_EQ(word(12), 2048);
  EXPECT_EQ(word(14), 2048);
  EXPECT_EQ(info[16], 80);
  EXPECT_EQ(info[17], 25);
  // The structure is 19 bytes, so index 19 is the first beyond it. The array began zeroed and CX
  // offered 32 bytes, so this shows that the copy stops at the structure's end.
  EXPECT_EQ(info[19], 0);  // nothing past the structure
  // AH must be set again because the answer overwrote AX. With CX at 4 the copy is cut short, and
  // AX reports the 4 bytes given, not the full size.
  regs.set_ah(fn::driver_info);
  regs.cx = 4;
  m.int86(pc::vec::serial, regs);
  EXPECT_EQ(regs.ax, 4);
}

}  // namespace
