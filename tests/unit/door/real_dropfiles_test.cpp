// Drop files that real BBS software wrote (the fixtures' README says which): each is
// read for the fields it carries, starts the door, and comes back from the call byte for
// byte as it was. The formats' line numbers hold where a writer strayed from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "door/door_exit.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "tests/support/door_harness.h"
#include "tests/unit/door/door_fields.h"

namespace {

struct RealFile {
  const char* name;
  const char* path;  // under real-dropfiles/, the writer's own file name last
  friend void PrintTo(const RealFile& file, std::ostream* out) { *out << file.path; }
  int result;
  DropFileKind kind;
  int local_mode;
  const char* fields;
};

// The drop files as the real BBS software wrote them, byte for byte as they were found
// (tests/fixtures/real-dropfiles, whose README says where each comes from).
std::string fixture(const std::string& path) {
  std::ifstream in(std::filesystem::path(OMPAIR_FIXTURES_DIR) / "real-dropfiles" / path,
                   std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class RealDropFile : public ::testing::TestWithParam<RealFile> {
 protected:
  testing_support::DoorHarness h;
};

TEST_P(RealDropFile, ComesBackUnchanged) {
  const RealFile& c = GetParam();
  const std::string contents = fixture(c.path);
  ASSERT_FALSE(contents.empty()) << c.path << ": no such fixture in tests/fixtures/real-dropfiles";
  const std::string name = std::filesystem::path(c.path).filename().string();
  h.write_file(name, contents);

  ASSERT_EQ(door_open(name.c_str(), nullptr, nullptr), c.result);
  if (c.result == 0) {
    EXPECT_EQ(door_info.drop_kind, c.kind);
    EXPECT_EQ(door_test::fields_set(), c.fields);
    EXPECT_EQ(door_info.local_mode, c.local_mode);
    EXPECT_EQ(serial_port.handlers_installed, 1);
    EXPECT_EQ(serial_port.port_active, 0);  // a remote port: no serial link opens it yet
    door_close();
    EXPECT_EQ(serial_port.handlers_installed, 0);
  }
  EXPECT_EQ(h.read_file(name), contents);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, RealDropFile,
    ::testing::Values(
        RealFile{"Cycon1994DoorSys", "cycon-odyssey-1994/DOOR.SYS", 0, DropFileKind::door_sys, 1,
                 "user_name='CORPORAL CLEGG' first_name='CORPORAL' city='Media, PA' "
                 "security_level='255' user_record=1 connect_speed='Local' dte_speed='0' "
                 "graphics=1 ansi_mode=1 minutes_left=32756 event_time='00:00' node='2' "
                 "display_on=1 page_bell=1"},
        // Line 5 is the old 19200 flag, not a speed; 36 line ends, so the 52-line form.
        RealFile{"EdAndDSampleDoorSys", "edandd-sample/DOOR.SYS", 0, DropFileKind::door_sys, 1,
                 "user_name='John Stephenson' first_name='John' city='Kingston, Ont' "
                 "security_level='100' user_record=1 connect_speed='Local' dte_speed='N' "
                 "graphics=1 ansi_mode=1 minutes_left=1440 node='1' page_length=25 "
                 "display_on=1 printer_on=1 page_bell=1 caller_alarm=1"},
        RealFile{"Mystic2026DoorSys", "mystic-demoscene-2026/DOOR.SYS", 0, DropFileKind::door_sys,
                 0,
                 "user_name='Dexter Cellfish' first_name='Dexter' city='Hokksund' "
                 "security_level='255' user_record=1 connect_speed='38400' dte_speed='38400' "
                 "port_number=1 graphics=1 ansi_mode=1 minutes_left=999 event_time='00:00' "
                 "node='1' page_length=24 error_corrected=1 display_on=1 page_bell=1 "
                 "caller_alarm=1"},
        // The city is cut to 24 characters; line 37 says "none" for the event time.
        RealFile{"RemoteAccess1995DoorSys", "remoteaccess-openolms-1995/DOOR.SYS", 0,
                 DropFileKind::door_sys, 1,
                 "user_name='Pete Rocca' first_name='Pete' city='London             ON CA' "
                 "security_level='65535' connect_speed='Local' dte_speed='0' graphics=1 "
                 "ansi_mode=1 minutes_left=599 event_time='none' node='1' page_length=25 "
                 "error_corrected=1 display_on=1 caller_alarm=1"},
        RealFile{"RemoteAccess1995Dorinfo", "remoteaccess-openolms-1995/DORINFO1.DEF", 0,
                 DropFileKind::dorinfo, 1,
                 "user_name='PETE ROCCA' first_name='PETE' city='LONDON             ON CA' "
                 "security_level='65535' connect_speed='Local' graphics=1 ansi_mode=1 "
                 "minutes_left=599 node='1 ' display_on=1"},
        // Hand-edited: lines 36 to 38 hold sysop names, so the event time (37) reads
        // SYSOP and so does the error-correcting flag (38), whose S has its lowest bit set.
        RealFile{"SpaceAce2021DoorSys", "space-ace-2021/DOOR.SYS", 0, DropFileKind::door_sys, 1,
                 "user_name='BEAN ZILLA' first_name='BEAN' city='BBS Archives' "
                 "security_level='99' user_record=43 connect_speed='Local' dte_speed='1' "
                 "graphics=1 ansi_mode=1 minutes_left=452 event_time='SYSOP' node='1' "
                 "page_length=25 error_corrected=1 display_on=1 page_bell=1 caller_alarm=1"},
        // The 31-line form, LF only, COM4 without its colon.
        RealFile{"Roo1995DoorSys", "roo-1995/DOOR.SYS", 0, DropFileKind::door_sys, 0,
                 "user_name='Frank Boyd' first_name='Frank' city='Lsiefj' security_level='9' "
                 "user_record=1 connect_speed='19200' dte_speed='19200' port_number=4 "
                 "graphics=1 ansi_mode=1 minutes_left=998 node='1' page_length=19 "
                 "display_on=1 page_bell=1 caller_alarm=1"},
        // COM2: with a colon, an empty last name (the joined name keeps the blank), and
        // graphics 1, which is no colour.
        RealFile{"SonicDorinfo", "sonic-bbs/dorinfo1.def", 0, DropFileKind::dorinfo, 0,
                 "user_name='anubis ' first_name='anubis' security_level='0' "
                 "connect_speed='2400 ' port_number=2 minutes_left=19 node='1 ' display_on=1"},
        RealFile{"JezebelDorinfo", "jezebel-planetzod/DORINFO1.DEF", 0, DropFileKind::dorinfo, 0,
                 "user_name='Jason Kessler' first_name='Jason' city='Port Orchard, WA' "
                 "security_level='10' connect_speed='38400' port_number=2 minutes_left=60 "
                 "node='1 ' display_on=1"},
        RealFile{"Envy2024DoorSys", "envy-2024/door.sys", 0, DropFileKind::door_sys, 0,
                 "user_name='Door Tester' first_name='Door' city='Loopback, Localhost' "
                 "security_level='10' user_record=1 connect_speed='38400' dte_speed='38400' "
                 "port_number=1 graphics=1 ansi_mode=1 minutes_left=120 event_time='none' "
                 "node='1' page_length=25 error_corrected=1 display_on=1 page_bell=1 "
                 "caller_alarm=1"},
        // 115200 BAUD: the speed line's first five characters.
        RealFile{"Envy2024Dorinfo", "envy-2024/dorinfo1.def", 0, DropFileKind::dorinfo, 0,
                 "user_name='Door Tester' first_name='Door' city='Loopback, Localhost' "
                 "security_level='10' connect_speed='11520' port_number=1 minutes_left=120 "
                 "node='1 ' display_on=1"},
        // Comm type 0: a local call (the handle 4 and the speed are not used); CRLF, and
        // a line end after the last line too.
        RealFile{"Envy2024Door32", "envy-2024/door32.sys", 0, DropFileKind::door32, 1,
                 "user_name='Door Tester' first_name='Door' security_level='10' "
                 "user_record=1 connect_speed='Local' graphics=1 ansi_mode=1 "
                 "minutes_left=120 node='1' display_on=1"},
        // Comm type 0 with handle 0 and an odd speed; LF, no line end after the node.
        RealFile{"TalismanAdventDoor32", "talisman-mg-advent/door32.sys", 0, DropFileKind::door32,
                 1,
                 "user_name='Robbie Whiting' first_name='Robbie' security_level='100' "
                 "user_record=1 connect_speed='Local' graphics=1 ansi_mode=1 "
                 "minutes_left=90 node='1' display_on=1"},
        // Comm type 2, socket handle 8: a remote call on COM1 at the file's speed (the
        // host puts the socket behind COM1); node 0 as written.
        RealFile{"TalismanEc2Door32", "talisman-ec2game/door32.sys", 0, DropFileKind::door32, 0,
                 "user_name='Mason Green' first_name='Mason' security_level='100' "
                 "user_record=1 connect_speed='38400' port_number=1 graphics=1 ansi_mode=1 "
                 "minutes_left=90 node='0' display_on=1"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
