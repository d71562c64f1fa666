// Line addresses and their options, as OMPAIR_COMn and OMPAIR_UART_<base> give them.
#include "host/line_address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using host::LineAddress;
using host::LineKind;
using host::LineOptions;

// Checks the line address parser from both sides: texts that must give one exact address, and
// texts that must give none but a reason. Each table row carries a name, the text and, for a good
// address, the expected result built by the small helpers below. The parameterized tests pass the
// text to host::parse_line_address and look at the address and the error it returns, which exclude
// each other. Rows share no state, so their order does not matter.
struct AddressCase {
  const char* name;
  const char* text;
  LineAddress expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type; a failure then shows the name rather than raw bytes.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

// The initializer is positional: kind, path, host, port, descriptor, options. An address that has
// no port or descriptor must come back with 0 and -1, since the whole structure is compared.
LineAddress device(std::string path, LineOptions options = {}) {
  return {LineKind::device, std::move(path), {}, 0, -1, options};
}
// The host is expected without its brackets: "[::1]:2323" gives "::1" and 2323.
LineAddress listen(std::string host, std::uint16_t port, LineOptions options = {}) {
  return {LineKind::tcp_listen, {}, std::move(host), port, -1, options};
}
LineAddress call(std::string host, std::uint16_t port, LineOptions options = {}) {
  return {LineKind::tcp_connect, {}, std::move(host), port, -1, options};
}
// The default of -1 keeps "no descriptor" apart from descriptor 0, which "fd:0" names.
LineAddress kind(LineKind k, LineOptions options = {}, int fd = -1) {
  return {k, {}, {}, 0, fd, options};
}

class ValidAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(ValidAddress, Parses) {
  const auto parsed = host::parse_line_address(GetParam().text);
  // A failed assertion leaves the test here, so the dereference below only happens when there is
  // an address.
  ASSERT_TRUE(parsed.address) << parsed.error;
  EXPECT_EQ(*parsed.address, GetParam().expected);
  EXPECT_TRUE(parsed.error.empty());
}

// Positions are telnet, utf8, clocal; cp437 keeps its default, and the rows that need it name it.
constexpr LineOptions telnet{true, false, false};
constexpr LineOptions utf8{false, true, false};
constexpr LineOptions clocal{false, false, true};

// Keywords and options match in either case, while paths keep theirs. A listening port without a
// host means 127.0.0.1. Port 0 is accepted for listening, and a repeated cp437 counts once.
INSTANTIATE_TEST_SUITE_P(
    Lines, ValidAddress,
    testing::Values(
        AddressCase{"device", "/dev/ttyS0", device("/dev/ttyS0")},
        AddressCase{"device_options", "/dev/ttyUSB0,clocal,utf8",
                    device("/dev/ttyUSB0", {false, true, true})},
        // A path is a path even with a colon in it.
        AddressCase{"device_with_colon", "/dev/serial/by-id/usb-FTDI:1,CLOCAL",
                    device("/dev/serial/by-id/usb-FTDI:1", clocal)},
        AddressCase{"relative_device", "./ttyX", device("./ttyX")},
        AddressCase{"pty", "PTY", kind(LineKind::pty)},
        AddressCase{"pty_lower_case_utf8", "pty,utf8", kind(LineKind::pty, utf8)},
        AddressCase{"listen_port", "TCP-LISTEN:2323,telnet", listen("127.0.0.1", 2323, telnet)},
        AddressCase{"listen_any_port", "TCP-LISTEN:0", listen("127.0.0.1", 0)},
        AddressCase{"listen_host", "tcp-listen:0.0.0.0:23", listen("0.0.0.0", 23)},
        AddressCase{"listen_ipv6", "TCP-LISTEN:[::1]:2323", listen("::1", 2323)},
        AddressCase{"call", "TCP:bbs.example.org:23,telnet,Utf8",
                    call("bbs.example.org", 23, {true, true, false})},
        AddressCase{"call_ipv6", "TCP:[::1]:65535", call("::1", 65535)},
        AddressCase{"stdio", "STDIO", kind(LineKind::stdio)},
        AddressCase{"stdio_telnet", "stdio,telnet", kind(LineKind::stdio, telnet)},
        AddressCase{"fd", "FD:3", kind(LineKind::fd, {}, 3)},
        AddressCase{"fd_zero_telnet", "fd:0,TELNET", kind(LineKind::fd, telnet, 0)},
        AddressCase{"listen_cp437", "TCP-LISTEN:2323,telnet,CP437",
                    listen("127.0.0.1", 2323, {.telnet = true, .cp437 = true})},
        AddressCase{"cp437_twice", "STDIO,cp437,cp437", kind(LineKind::stdio, {.cp437 = true})}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct BadCase {
  const char* name;
  const char* text;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class BadAddress : public testing::TestWithParam<BadCase> {};

// Both halves matter: a refusal without a text would leave the user with no reason.
TEST_P(BadAddress, IsRefusedWithAReason) {
  const auto parsed = host::parse_line_address(GetParam().text);
  EXPECT_FALSE(parsed.address);
  EXPECT_FALSE(parsed.error.empty());
}

// Several rows sit just past a limit that a good row touches: 65536 against 65535, or port 0 when
// calling against port 0 when listening. utf8 and cp437 exclude each other in either order, and an
// empty option is refused in the middle or at the end.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadAddress,
    testing::Values(
        BadCase{"empty", ""}, BadCase{"com_name", "COM1"}, BadCase{"bare_device_name", "ttyS0"},
        BadCase{"pty_suffix", "PTYX"}, BadCase{"listen_nothing", "TCP-LISTEN:"},
        BadCase{"listen_port_too_big", "TCP-LISTEN:65536"},
        BadCase{"listen_port_text", "TCP-LISTEN:telnet"},
        BadCase{"listen_empty_host", "TCP-LISTEN::23"},
        BadCase{"listen_ipv6_no_colon", "TCP-LISTEN:[::1]2323"},
        BadCase{"listen_ipv6_unclosed", "TCP-LISTEN:[::1:2323"},
        BadCase{"call_no_port", "TCP:example.org"}, BadCase{"call_port_zero", "TCP:example.org:0"},
        BadCase{"call_empty_host", "TCP::23"}, BadCase{"fd_no_number", "FD:"},
        BadCase{"fd_negative", "FD:-1"}, BadCase{"fd_text", "FD:3x"},
        BadCase{"clocal_on_socket", "STDIO,clocal"}, BadCase{"unknown_option", "PTY,bogus"},
        BadCase{"empty_option", "/dev/ttyS0,,utf8"}, BadCase{"trailing_comma", "STDIO,"},
        BadCase{"utf8_and_cp437", "TCP-LISTEN:23,telnet,utf8,cp437"},
        BadCase{"cp437_and_utf8", "STDIO,cp437,UTF8"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
