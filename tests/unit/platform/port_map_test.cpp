// The machine's port space: a device answers exactly the ports it was mapped on, across
// the pages the space is kept in, up to the last port; every other port reads FFh and
// takes writes without effect; and each port's last value read is its own, so that
// re-reading a status that has not changed is an empty poll and a first read is not.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace {

// Answers FFh, as an unmapped port does.
class ReadsFF final : public pc::PortDevice {
 public:
  std::uint8_t read_port(std::uint16_t) override { return 0xFF; }
  void write_port(std::uint16_t, std::uint8_t) override {}
};

// Answers each port with its low byte and records the writes it takes.
class PortEcho final : public pc::PortDevice {
 public:
  std::uint8_t read_port(std::uint16_t port) override { return static_cast<std::uint8_t>(port); }
  void write_port(std::uint16_t port, std::uint8_t value) override {
    writes.emplace_back(port, value);
  }
  std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
};

struct PortMap : testing::Test {
  testing_support::VirtualClock clock;
  pc::Machine m{clock};
  PortEcho echo;
  // Whether `port` reaches the device, by reading and writing it.
  bool answers(std::uint16_t port) {
    const std::size_t writes = echo.writes.size();
    m.outp(port, 0x5A);
    const bool written = echo.writes.size() == writes + 1 && echo.writes.back().first == port;
    const std::uint8_t value = m.inp(port);
    EXPECT_EQ(value, written ? static_cast<std::uint8_t>(port) : 0xFF) << port;
    return written;
  }
};

TEST_F(PortMap, ADeviceAnswersItsRangeAcrossAPageBoundaryAndNothingElse) {
  m.map_ports(0x2FC, 8, echo);  // 2FCh-303h: the end of one page, the start of the next
  for (std::uint32_t port = 0x2F8; port <= 0x308; ++port) {
    const bool inside = port >= 0x2FC && port <= 0x303;
    EXPECT_EQ(answers(static_cast<std::uint16_t>(port)), inside) << std::hex << port;
  }
  m.unmap_ports(0x300, 2);
  EXPECT_TRUE(answers(0x2FF));
  EXPECT_FALSE(answers(0x300));
  EXPECT_FALSE(answers(0x301));
  EXPECT_TRUE(answers(0x302));
  m.unmap_ports(0x8000, 16);  // never mapped: nothing changes
  EXPECT_FALSE(answers(0x8000));
}

TEST_F(PortMap, TheLastPortsMapWithoutWrappingToTheFirst) {
  m.map_ports(0xFFFE, 4, echo);
  EXPECT_TRUE(answers(0xFFFE));
  EXPECT_TRUE(answers(0xFFFF));
  EXPECT_FALSE(answers(0x0000));
  EXPECT_FALSE(answers(0x0001));
}

TEST_F(PortMap, UnmappedPortsReadFFhAnywhere) {
  for (const std::uint32_t port : {0x0000u, 0x00FFu, 0x0100u, 0x3F8u, 0x7FFFu, 0xFFFFu}) {
    EXPECT_FALSE(answers(static_cast<std::uint16_t>(port))) << std::hex << port;
  }
}

// Polls of one port after it has been read: one empty poll each, past the threshold a
// wait each (the count starts again with any progress).
std::uint64_t waits_for_polls(pc::Machine& m, testing_support::VirtualClock& clock,
                              std::uint16_t port, int polls) {
  const std::uint64_t before = clock.waits();
  for (int i = 0; i < polls; ++i) m.inp(port);
  return clock.waits() - before;
}

TEST_F(PortMap, EachPortKeepsItsOwnLastReadAndAMappingStartsItAgain) {
  constexpr int past = pc::Machine::idle_threshold + 3;
  m.inp(0x3FD);  // first reads: progress
  m.inp(0x7FD);
  // Two unmapped ports in pages of their own, read in turn: each finds FFh again.
  std::uint64_t waits = 0;
  for (int i = 0; i < past; ++i) {
    waits += waits_for_polls(m, clock, 0x3FD, 1) + waits_for_polls(m, clock, 0x7FD, 1);
  }
  EXPECT_EQ(waits, static_cast<std::uint64_t>(2 * past - pc::Machine::idle_threshold));
  // Mapped anew, the port's next read is a first read again, even of the same value:
  // progress, so the polls after it spin through the threshold before they wait.
  ReadsFF ff_reader;
  m.map_ports(0x3FD, 1, ff_reader);
  EXPECT_EQ(waits_for_polls(m, clock, 0x3FD, 1 + pc::Machine::idle_threshold), 0u);
  EXPECT_EQ(waits_for_polls(m, clock, 0x3FD, 2), 2u);
  m.unmap_ports(0x3FD, 1);
  EXPECT_EQ(waits_for_polls(m, clock, 0x3FD, 1 + pc::Machine::idle_threshold), 0u)
      << "unmapped, the port's next read is a first read too";
}

}  // namespace
