// DOOR32.SYS: its lines into the call record, the call's kind from its comm type (a local
// call unless a line stands behind COM1), and files that cannot say how the caller is
// connected, which are refused with the reason and start nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/door_state.h"
#include "platform/door32_comm.h"
#include "platform/uart16550.h"
#include "serial/comm.h"
#include "tests/support/door_harness.h"
#include "tests/support/scripted_line.h"
#include "tests/unit/door/door_fields.h"

namespace {

using door_test::join_lines;
using door_test::Lines;

// A telnet call as a current host writes it.
Lines door32(const std::string& comm = "2", const std::string& handle = "7") {
  return {comm, handle, "115200", "Test BBS", "12", "Ann Example", "annie", "50", "45", "1", "3"};
}

class Door32Sys : public ::testing::Test {
 protected:
  // Starts the call from the file's contents; false (with the file unchanged and no
  // handlers) when start-up refused it.
  int open(const std::string& contents, const char* name = "DOOR32.SYS") {
    door_library_reset();
    h.write_file(name, contents);
    const int result = door_open(name, nullptr, nullptr);
    if (result == 0) door_close();
    EXPECT_EQ(serial_port.handlers_installed, 0);
    EXPECT_EQ(h.read_file(name), contents) << "the call changed the file";
    return result;
  }
  testing_support::DoorHarness h;
};

TEST_F(Door32Sys, TelnetCallIsRemoteOnCom1) {
  ASSERT_EQ(open(join_lines(door32())), 0);
  EXPECT_EQ(door_info.drop_kind, DropFileKind::door32);
  EXPECT_EQ(door_info.local_mode, 0);
  EXPECT_EQ(door_test::fields_set(),
            "user_name='Ann Example' first_name='Ann' security_level='50' user_record=12 "
            "connect_speed='11520' port_number=1 graphics=1 ansi_mode=1 minutes_left=45 "
            "node='3' display_on=1");
}

// Comm types and emulations: 0 is local (its handle line is never used), 1 and 2 remote;
// every emulation from 1 (ANSI) on is colour.
TEST_F(Door32Sys, CommTypeAndEmulation) {
  struct Case {
    const char* comm;
    const char* handle;
    const char* emulation;
    int local;
    int graphics;
  };
  for (const Case c :
       {Case{"0", "0", "0", 1, 0}, Case{"0", "not used", "2", 1, 1}, Case{"1", "3", "3", 0, 1},
        Case{"2", " 12 ", "4", 0, 1}, Case{"2", "5", "0", 0, 0}}) {
    SCOPED_TRACE(std::string(c.comm) + " " + c.handle + " " + c.emulation);
    Lines lines = door32(c.comm, c.handle);
    lines[9] = c.emulation;
    ASSERT_EQ(open(join_lines(lines, "\n")), 0);
    EXPECT_EQ(door_info.local_mode, c.local);
    EXPECT_EQ(door_info.port_number, c.local == 1 ? 0 : 1);
    EXPECT_EQ(std::string(door_info.connect_speed), c.local == 1 ? "Local" : "11520");
    EXPECT_EQ(door_info.graphics, c.graphics);
  }
}

// A host that writes comm type 0 but hands the caller over on a line the environment put
// behind COM1: the call is remote on COM1.
TEST_F(Door32Sys, LocalTypeWithALineBehindCom1IsRemote) {
  testing_support::ScriptedLine line(h.clock);
  pc::Uart16550 uart(h.machine, pc::com_ports[0].base, pc::com_ports[0].irq, line);
  ASSERT_EQ(open(join_lines(door32("0", "0"))), 0);
  EXPECT_EQ(door_info.local_mode, 0);
  EXPECT_EQ(door_info.port_number, 1);
  EXPECT_EQ(std::string(door_info.connect_speed), "11520");
}

struct BadFile {
  const char* name;
  std::string contents;
  const char* reason;
  friend void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }
};

Lines first_lines(std::size_t count) {
  Lines lines = door32();
  lines.resize(count);
  return lines;
}

Lines with_line(Lines lines, std::size_t index, const std::string& value) {
  lines[index] = value;
  return lines;
}

class BadDoor32Sys : public Door32Sys, public ::testing::WithParamInterface<BadFile> {};

// Each is refused as a file that holds no caller (2), with the reason for the message.
TEST_P(BadDoor32Sys, IsRefusedWithItsReason) {
  EXPECT_EQ(open(GetParam().contents), open_result::cannot_read);
  EXPECT_EQ(std::string(door_open_refusal()), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadDoor32Sys,
    ::testing::Values(
        BadFile{"CommType3", join_lines(door32("3")),
                "DOOR32.SYS line 1: comm type '3' is not 0 (local), 1 (serial) or 2 (telnet)"},
        BadFile{"CommTypeNegative", join_lines(door32("-1")),
                "DOOR32.SYS line 1: comm type '-1' is not 0 (local), 1 (serial) or 2 (telnet)"},
        BadFile{"CommTypeWord", join_lines(door32("telnet")),
                "DOOR32.SYS line 1: comm type 'telnet' is not 0 (local), 1 (serial) or 2 "
                "(telnet)"},
        BadFile{"CommTypeEmpty", join_lines(door32("")),
                "DOOR32.SYS line 1: comm type '' is not 0 (local), 1 (serial) or 2 (telnet)"},
        BadFile{"HandleWord", join_lines(door32("2", "socket")),
                "DOOR32.SYS line 2: handle 'socket' is not a descriptor number"},
        BadFile{"HandleNegative", join_lines(door32("2", "-8")),
                "DOOR32.SYS line 2: handle '-8' is not a descriptor number"},
        BadFile{"HandleTooLarge", join_lines(door32("1", "99999999999")),
                "DOOR32.SYS line 2: handle '99999999999' is not a descriptor number"},
        BadFile{"HandleWithText", join_lines(door32("2", "8,telnet")),
                "DOOR32.SYS line 2: handle '8,telnet' is not a descriptor number"},
        BadFile{"TenLines", join_lines(first_lines(10)), "DOOR32.SYS holds 10 of its 11 lines"},
        BadFile{"OneLine", "2", "DOOR32.SYS holds 1 of its 11 lines"},
        BadFile{"CtrlZAfterLineFive", join_lines(with_line(door32(), 4, "12\x1A")),
                "DOOR32.SYS holds 5 of its 11 lines"},
        BadFile{"DoorSysLines", join_lines(door_test::door_sys()),
                "DOOR32.SYS line 1: comm type 'COM2:' is not 0 (local), 1 (serial) or 2 "
                "(telnet)"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Cut after every byte: refused until the eleventh line holds a character, a call after.
TEST_F(Door32Sys, CutShortAtEveryByte) {
  const std::string sample = join_lines(door32());
  const std::size_t eleventh = sample.rfind("3\r\n");
  for (std::size_t length = 0; length <= sample.size(); ++length) {
    EXPECT_EQ(open(sample.substr(0, length)), length > eleventh ? 0 : 2) << length;
  }
}

// Random lines of random bytes, the same on every run: a call or a refusal, nothing else.
TEST_F(Door32Sys, RandomLines) {
  std::mt19937 random(20270103);
  std::uniform_int_distribution<int> byte_of(0, 255);
  std::uniform_int_distribution<int> length_of(0, 40);
  for (int round = 0; round < 200; ++round) {
    Lines lines = door32(round % 3 == 0 ? "0" : "2");
    for (std::size_t i = round % 2 == 0 ? 2 : 0; i < lines.size(); ++i) {
      lines[i].assign(static_cast<std::size_t>(length_of(random)), ' ');
      for (char& b : lines[i]) b = static_cast<char>(byte_of(random));
    }
    const int result = open(join_lines(lines));
    EXPECT_TRUE(result == 0 || result == 2) << round << ": " << result;
  }
}

// The kind comes from the file's own name, by the search order; the host decides by the
// same order whether a path names a DOOR32.SYS.
TEST_F(Door32Sys, NameAndSearchOrderAgreeWithTheHost) {
  struct Case {
    const char* name;
    DropFileKind kind;
  };
  const std::string contents = join_lines(door32());
  for (const Case c :
       {Case{"DOOR32.SYS", DropFileKind::door32}, Case{"door32.sys", DropFileKind::door32},
        Case{"NODE1.DOOR32.SYS", DropFileKind::door32},
        Case{"DOOR32.SYS.DOOR.SYS", DropFileKind::door32},
        Case{"DOOR.SYS.DOOR32.SYS", DropFileKind::door32},
        Case{"DORINFO1.DOOR32.SYS", DropFileKind::dorinfo},
        Case{"DOOR.SYS", DropFileKind::door_sys}}) {
    SCOPED_TRACE(c.name);
    door_library_reset();
    h.write_file(c.name, contents);
    door_open(c.name, nullptr, nullptr);
    if (serial_port.handlers_installed != 0) door_close();
    EXPECT_EQ(door_info.drop_kind, c.kind);
    EXPECT_EQ(pc::names_door32_sys(c.name), c.kind == DropFileKind::door32);
  }
  EXPECT_FALSE(pc::names_door32_sys("/bbs/door32.sys/DOOR.SYS"));
  EXPECT_TRUE(pc::names_door32_sys("C:\\PCBOARD\\DOOR32.SYS"));
}

}  // namespace
