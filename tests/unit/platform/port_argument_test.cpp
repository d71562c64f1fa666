// The port argument as the host and the door both read it: which argument counts, the two
// forms, and every way an argument that names PORT fails to read as one of them.
#include "platform/port_argument.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Kind = pc::PortArgument::Kind;

struct Case {
  const char* name;
  const char* third;
  const char* second;
  pc::PortArgument expected;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

constexpr pc::PortArgument uart(std::uint16_t base, std::uint8_t irq) {
  return {Kind::uart, base, irq, 0};
}
constexpr pc::PortArgument fossil(std::uint8_t port) { return {Kind::fossil, 0, 0, port}; }
constexpr pc::PortArgument malformed{Kind::malformed};
constexpr pc::PortArgument none{};

class PortArgumentReading : public ::testing::TestWithParam<Case> {};

TEST_P(PortArgumentReading, ReadsAsTheDoorDoes) {
  const Case& c = GetParam();
  EXPECT_EQ(pc::read_port_argument(c.third, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortArgumentReading,
    ::testing::Values(
        Case{"Absent", nullptr, nullptr, none}, Case{"NoPortWord", nullptr, "COM1:3F8:4", none},
        Case{"Second", nullptr, "PORT:3F8:4", uart(0x3F8, 4)},
        Case{"ThirdOverSecond", "PORT:2F8:3", "PORT:3F8:4", uart(0x2F8, 3)},
        Case{"ThirdWithoutPortWord", "NOTHING", "PORT:3F8:4", uart(0x3F8, 4)},
        Case{"LowerCase", nullptr, "port:2e8:3", uart(0x2E8, 3)},
        // Only the first four characters of the base count: 1234h, not a base past FFFFh.
        Case{"FiveDigitBase", nullptr, "PORT:12345:3", uart(0x1234, 3)},
        Case{"IrqZero", nullptr, "PORT:100:0", uart(0x100, 0)},
        Case{"IrqTwoDigits", nullptr, "PORT:3F8:07", uart(0x3F8, 7)},
        Case{"IrqThenText", nullptr, "PORT:3F8:4X", uart(0x3F8, 4)},
        Case{"IrqEight", nullptr, "PORT:3F8:8", malformed},
        Case{"IrqTen", nullptr, "PORT:3F8:10", malformed},
        Case{"NoIrq", nullptr, "PORT:3F8:", malformed},
        Case{"OneColon", nullptr, "PORT:3F8", malformed},
        Case{"ThreeColons", nullptr, "PORT:3F8:4:1", malformed},
        // The second colon must be within the first 12 characters.
        Case{"SecondColonTooLate", nullptr, "PORT:00003F8:4", malformed},
        Case{"EmptyBase", nullptr, "PORT::4", malformed},
        Case{"NotHex", nullptr, "PORT:3G8:4", malformed},
        Case{"Fossil", nullptr, "PORT:F:1", fossil(0)},
        Case{"FossilLowerCase", nullptr, "port:f:9", fossil(8)},
        Case{"FossilZero", nullptr, "PORT:F:0", malformed},
        Case{"FossilNoDigit", nullptr, "PORT:F:X", malformed},
        // PORT within the first 15 characters, anywhere; past them it is not looked at.
        Case{"PortWordLater", nullptr, "/PORT:3F8:4", malformed},
        Case{"PortWordPast15", nullptr, "ABCDEFGHIJKLMNOPORT:3F8:4", none}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
