// The serial ports as the environment sets them up: a named line behind its UART, the UART
// model, and a message for a model that does not exist.
#include "host/serial_setup.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/machine.h"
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

}  // namespace
