// The serial ports as the environment sets them up: a named line behind its UART, the UART
// model, a message for a model that does not exist, and a line that waits for its caller
// but cannot be set up, which fails the start.
#include "host/serial_setup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/machine.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr std::uint16_t com2 = 0x2F8;
constexpr std::uint16_t fcr = 2, iir = 2, msr = 6;

class SerialSetupTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  void TearDown() override { close(fds[1]); }
  host::Environment env() {
    return [this](const char* name) -> const char* {
      const auto it = settings.find(name);
      return it == settings.end() ? nullptr : it->second.c_str();
    };
  }
  int fds[2] = {-1, -1};
  std::map<std::string, std::string> settings;
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
};

TEST_F(SerialSetupTest, NamedLineStandsBehindItsUart) {
  settings["OMPAIR_COM2"] = "FD:" + std::to_string(fds[0]);
  host::SerialSetup setup(machine, clock, env(), {});
  EXPECT_NE(machine.inp(com2 + msr) & 0x80, 0) << "carrier on while the peer is there";
  machine.outp(com2, 'A');
  machine.delay_ms(10);
  char byte = 0;
  ASSERT_EQ(read(fds[1], &byte, 1), 1);
  EXPECT_EQ(byte, 'A');
  EXPECT_FALSE(setup.uses_stdio());
}

TEST_F(SerialSetupTest, UartModelFollowsTheSetting) {
  for (const auto& [type, fifo] : {std::pair{"8250", false}, std::pair{"16550A", true}}) {
    SCOPED_TRACE(type);
    settings["OMPAIR_COM2"] = "FD:" + std::to_string(dup(fds[0]));
    settings["OMPAIR_UART_TYPE"] = type;
    host::SerialSetup setup(machine, clock, env(), {});
    machine.outp(com2 + fcr, 0xC1);
    EXPECT_EQ((machine.inp(com2 + iir) & 0x80) != 0, fifo);
  }
}

TEST_F(SerialSetupTest, UnknownModelIsToldAndTheDefaultUsed) {
  settings["OMPAIR_COM2"] = "FD:" + std::to_string(fds[0]);
  settings["OMPAIR_UART_TYPE"] = "16750";
  char text[256] = {};
  std::FILE* messages = fmemopen(text, sizeof text, "w");
  {
    host::SerialSetup setup(machine, clock, env(), {}, messages);
    std::fflush(messages);
    machine.outp(com2 + fcr, 0xC1);
    EXPECT_NE(machine.inp(com2 + iir) & 0x80, 0);
  }
  std::fclose(messages);
  EXPECT_NE(std::string(text).find("OMPAIR_UART_TYPE=16750"), std::string::npos) << text;
}

// A PORT:base:irq argument: the UART at that base stands on the line OMPAIR_UART_<base>
// names; with none named it is said in one line and the UART has no carrier (unmapped
// ports would read as carrier on, a call with no caller). A COM port's base has its
// default device and needs no word, and PORT:F:n names a FOSSIL port, no UART.
TEST_F(SerialSetupTest, PortArgumentNamesAUartWithOrWithoutALine) {
  struct Case {
    const char* argument;
    bool named;  // OMPAIR_UART_2A0 names the test's socket
    std::uint16_t base;
    bool carrier;
    std::string message;
  };
  const std::string unbacked =
      "ompair: UART 2A0: no line stands behind it (OMPAIR_UART_2A0 is not set); the port has "
      "no carrier\n";
  const Case cases[] = {
      {"PORT:2A0:5", false, 0x2A0, false, unbacked},
      {"port:2a0:5", false, 0x2A0, false, unbacked},
      {"PORT:2A0:5", true, 0x2A0, true, ""},
      // The door reads the first four digits of the base, and the host wires that base.
      {"PORT:02A05:5", true, 0x2A0, true, ""},
      {"PORT:2F8:3", false, 0x2F8, false, ""},  // COM2: its default device, opened when used
      {"PORT:F:1", false, 0x2F8, false, ""},    // the FOSSIL driver's port 0, no UART
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument + std::string(c.named ? " named" : ""));
    settings.clear();
    if (c.named) settings["OMPAIR_UART_2A0"] = "FD:" + std::to_string(dup(fds[0]));
    std::string program = "ompair";
    std::string drop_file = "DOOR.SYS";
    std::string argument = c.argument;
    // As the door reads its port argument: the third over the second; said once, also when
    // both name the port.
    char* arguments[] = {program.data(), drop_file.data(), argument.data(), argument.data()};
    std::FILE* messages = std::tmpfile();
    std::string text;
    {
      pc::Machine here{clock};
      host::SerialSetup setup(here, clock, env(), arguments, messages);
      EXPECT_FALSE(setup.cannot_start());
      std::rewind(messages);
      for (int ch = 0; (ch = std::fgetc(messages)) != EOF;) text += static_cast<char>(ch);
      if (c.base != com2) {
        EXPECT_EQ((here.inp(c.base + msr) & 0x80) != 0, c.carrier);
      }
    }
    std::fclose(messages);
    EXPECT_EQ(text, c.message);
  }
}

// ---- Lines that wait for their caller ----

// A port on 127.0.0.1 that a listening socket of the test holds.
class HeldPort {
 public:
  HeldPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 1);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { close(fd_); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  std::string text() const { return std::to_string(port_); }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

// What a SerialSetup with `settings` printed, and whether it could start.
struct SetupOutcome {
  bool cannot_start = false;
  std::string messages;
};

SetupOutcome set_up(const std::map<std::string, std::string>& settings) {
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  const host::Environment env = [&](const char* name) -> const char* {
    const auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
  };
  std::FILE* messages = std::tmpfile();
  SetupOutcome outcome;
  {
    host::SerialSetup setup(machine, clock, env, {}, messages);
    outcome.cannot_start = setup.cannot_start();
  }
  std::rewind(messages);
  for (int c = 0; (c = std::fgetc(messages)) != EOF;) outcome.messages += static_cast<char>(c);
  std::fclose(messages);
  return outcome;
}

struct WaitingLineFails {
  const char* name;
  // The settings, given the held port's number.
  std::function<std::map<std::string, std::string>(const std::string& held)> settings;
  std::string line;  // the one line expected, up to the reason
  const char* reason;
};

void PrintTo(const WaitingLineFails& c, std::ostream* out) { *out << c.name; }

class CannotStart : public ::testing::TestWithParam<WaitingLineFails> {};

// Exactly one line, which names the port and says why; the notes of the lines that did
// open (a TCP-LISTEN's "waits for a caller") and the settings' warnings stay unsaid.
TEST_P(CannotStart, WithOneLineSayingWhichAndWhy) {
  const HeldPort held;
  const WaitingLineFails& c = GetParam();
  const SetupOutcome outcome = set_up(c.settings(held.text()));
  EXPECT_TRUE(outcome.cannot_start);
  EXPECT_EQ(outcome.messages.rfind("ompair: cannot start the door: " + c.line, 0), 0u)
      << outcome.messages;
  EXPECT_NE(outcome.messages.find(c.reason), std::string::npos) << outcome.messages;
  EXPECT_EQ(std::count(outcome.messages.begin(), outcome.messages.end(), '\n'), 1)
      << outcome.messages;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CannotStart,
    ::testing::Values(
        WaitingLineFails{"PortInUse",
                         [](const std::string& held) {
                           return std::map<std::string, std::string>{
                               {"OMPAIR_COM1", "TCP-LISTEN:" + held + ",telnet"}};
                         },
                         "COM1: cannot listen on 127.0.0.1:", "Address already in use"},
        WaitingLineFails{
            "NotThisMachinesAddress",
            [](const std::string&) {
              return std::map<std::string, std::string>{
                  {"OMPAIR_COM2", "TCP-LISTEN:192.0.2.1:2323"}};
            },
            "COM2: cannot listen on 192.0.2.1:2323: ", "Cannot assign requested address"},
        WaitingLineFails{
            "BadListenAddress",
            [](const std::string&) {
              return std::map<std::string, std::string>{{"OMPAIR_COM1", "TCP-LISTEN:telnet"}};
            },
            "COM1: bad line address", "the port is not a number"},
        WaitingLineFails{"PtyWithADeviceOption",
                         [](const std::string&) {
                           return std::map<std::string, std::string>{{"OMPAIR_COM1", "PTY,clocal"}};
                         },
                         "COM1: bad line address", "clocal applies to a device only"},
        WaitingLineFails{
            "FossilPortInUse",
            [](const std::string& held) {
              return std::map<std::string, std::string>{{"OMPAIR_FOSSIL0", "TCP-LISTEN:" + held}};
            },
            "FOSSIL port 0: cannot listen on 127.0.0.1:", "Address already in use"},
        WaitingLineFails{"AfterLinesThatOpened",
                         [](const std::string& held) {
                           return std::map<std::string, std::string>{
                               {"OMPAIR_UART_TYPE", "16750"},
                               {"OMPAIR_COM1", "TCP-LISTEN:0"},
                               {"OMPAIR_COM2", "/dev/ompair-no-such-tty"},
                               {"OMPAIR_COM3", "TCP-LISTEN:" + held}};
                         },
                         "COM3: cannot listen on 127.0.0.1:", "Address already in use"}),
    [](const auto& test) { return std::string(test.param.name); });

// A privileged port is refused to an ordinary user (the check gives up root to see it).
TEST(CannotStart, PrivilegedPort) {
  const std::string failed = testing_support::as_ordinary_user([]() -> std::string {
    const SetupOutcome outcome = set_up({{"OMPAIR_COM1", "TCP-LISTEN:23"}});
    if (!outcome.cannot_start) return "started: " + outcome.messages;
    const std::string expected =
        "ompair: cannot start the door: COM1: cannot listen on 127.0.0.1:23: "
        "Permission denied\n";
    return outcome.messages == expected ? std::string{} : "messages: " + outcome.messages;
  });
  EXPECT_EQ(failed, "");
}

// The lines that do open, and those that open as dead lines, start the door as before,
// with what they have to say.
TEST(CannotStart, NotForLinesThatOpenOrThatOpenDead) {
  const SetupOutcome listening = set_up({{"OMPAIR_COM1", "TCP-LISTEN:0"}});
  EXPECT_FALSE(listening.cannot_start);
  EXPECT_EQ(listening.messages.rfind("ompair: COM1 waits for a caller on 127.0.0.1:", 0), 0u)
      << listening.messages;

  for (const char* address : {"/dev/ompair-no-such-tty", "FD:987", "COM9"}) {
    SCOPED_TRACE(address);
    const SetupOutcome dead = set_up({{"OMPAIR_COM1", address}});
    EXPECT_FALSE(dead.cannot_start);
    EXPECT_EQ(dead.messages.rfind("ompair: COM1: ", 0), 0u) << dead.messages;
    EXPECT_NE(dead.messages.find("; the port has no carrier\n"), std::string::npos)
        << dead.messages;
  }
}

}  // namespace
