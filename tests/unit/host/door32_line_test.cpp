// Which line stands behind COM1 for a DOOR32.SYS call: the inherited descriptor its line 2
// names (telnet for comm type 2, as it is for 1), the line the environment names for COM1
// when it names one, nothing for a local call or a file the door will refuse, and a failed
// start, saying which handle, when the handle is no open descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include "host/serial_setup.h"
#include "platform/machine.h"
#include "platform/serial_config.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr std::uint16_t com1 = pc::com_ports[0].base;
// Offset of the modem status register from a UART's base port. Its bit 7, tested below as 0x80, is
// the carrier detect signal.
constexpr std::uint16_t msr = 6;
// The telnet command escape byte. A line whose first output is this byte is speaking telnet, while
// a raw line sends only the data.
constexpr unsigned char iac = 0xFF;

// What stands behind COM1 afterwards.
enum class Behind { nothing, telnet_peer, raw_peer, named_line, start_fails };

// One row of the table: file_name and comm become the drop file's name and first line, handle
// picks what goes on its second line, and behind is the outcome to check.
struct Choice {
  const char* name;
  const char* file_name;
  const char* comm;
  // peer writes the number of a live socket, closed a number with no open descriptor, and word the
  // text "socket", which is no number at all.
  enum class Handle { peer, closed, word } handle;
  bool com1_named;  // OMPAIR_COM1 names a line of its own
  Behind behind;
  friend void PrintTo(const Choice& c, std::ostream* out) { *out << c.name; }
};

// A folder of the test's own, removed at the end.
class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ompair-door32-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern itself, so pattern holds the real path
    // afterwards. On failure the path stays empty, which SetUp turns into a failed test.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The first bytes the peer has been sent, without waiting.
std::string received(int fd) {
  char bytes[64];
  const ssize_t got = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
  // An empty socket makes recv return -1 because of MSG_DONTWAIT, and a closed peer gives 0. Both
  // become "", so a silent line can be checked without hanging.
  return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string{};
}

class Door32LineChoice : public ::testing::TestWithParam<Choice> {
 protected:
  void SetUp() override {
    // In each pair, end 0 is for the door and end 1 is the far side, where the test reads what was
    // sent.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, caller), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, named), 0);
    ASSERT_FALSE(folder.path().empty());
  }
  void TearDown() override {
    for (const int fd : {caller[0], caller[1], named[0], named[1]}) close(fd);
  }
  // Starts at -1 because TearDown runs even when SetUp fails, and closing -1 harms no real
  // descriptor.
  int caller[2] = {-1, -1};
  int named[2] = {-1, -1};
  Folder folder;
  testing_support::VirtualClock clock;
  // Declared after clock, which it is built from, so it is also destroyed before it.
  pc::Machine machine{clock};
};

TEST_P(Door32LineChoice, StandsBehindCom1) {
  const Choice& c = GetParam();
  int closed = 1000;  // a descriptor number far above what the test opens, and not open
  while (fcntl(closed, F_GETFD) != -1) ++closed;
  const std::string handle = c.handle == Choice::Handle::peer     ? std::to_string(caller[0])
                             : c.handle == Choice::Handle::closed ? std::to_string(closed)
                                                                  : "socket";
  const std::string path = folder.path() + "/" + c.file_name;
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // SerialSetup is made.
  std::ofstream(path, std::ios::binary)
      << c.comm << "\r\n"
      << handle << "\r\n38400\r\nTest BBS\r\n1\r\nAnn Example\r\nannie\r\n50\r\n45\r\n1\r\n1\r\n";
  std::map<std::string, std::string> settings;
  // A duplicate is handed over, so named[0] remains the test's own descriptor for TearDown to
  // close.
  if (c.com1_named) settings["OMPAIR_COM1"] = "FD:" + std::to_string(dup(named[0]));
  // Unset names give nullptr, as getenv does. The pointers returned lead into settings, which must
  // stay unchanged while the setup uses them.
  const host::Environment env = [&](const char* name) -> const char* {
    const auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
  };
  std::string program = "ompair";
  char* arguments[] = {program.data(), const_cast<char*>(path.c_str())};
  std::FILE* messages = std::tmpfile();
  std::string said;
  {
    // The inner scope ends the setup before the messages and sockets are read, so anything it
    // sends or says while closing is checked too.
    host::SerialSetup setup(machine, clock, env, arguments, messages);
    EXPECT_EQ(setup.cannot_start(), c.behind == Behind::start_fails);
    if (c.behind != Behind::nothing && c.behind != Behind::start_fails) {
      EXPECT_NE(machine.inp(com1 + msr) & 0x80, 0) << "carrier on while the peer is there";
      // A write to the base port is a byte to transmit. The delay then gives the machine time to
      // send it before the setup goes away.
      machine.outp(com1, 'A');
      machine.delay_ms(10);
    } else {
      EXPECT_EQ(machine.serial_line(pc::SerialAccess::uart, com1), nullptr)
          << "COM1 stays on its default device, not opened";
    }
  }
  // A stream that was written must be repositioned before it is read, and this also starts at the
  // first message.
  std::rewind(messages);
  // ch is an int so that EOF stays distinct from a byte of 0xFF.
  for (int ch = 0; (ch = std::fgetc(messages)) != EOF;) said += static_cast<char>(ch);
  std::fclose(messages);

  const std::string to_caller = received(caller[1]);
  const std::string to_named = received(named[1]);
  switch (c.behind) {
    case Behind::telnet_peer:
      ASSERT_FALSE(to_caller.empty());
      // Only the first byte is compared: the negotiation comes before the 'A', and its further
      // content is not this test's concern.
      EXPECT_EQ(static_cast<unsigned char>(to_caller[0]), iac) << "telnet talks first";
      EXPECT_EQ(to_named, "");
      break;
    case Behind::raw_peer:
      // Exact equality also proves that comm type 1 adds no telnet negotiation around the byte.
      EXPECT_EQ(to_caller, "A");
      EXPECT_EQ(to_named, "");
      break;
    case Behind::named_line:
      EXPECT_EQ(to_caller, "");
      EXPECT_EQ(to_named, "A");
      break;
    case Behind::start_fails:
      // The handle in the message is the number found above, for example 1000 when that descriptor
      // was free.
      EXPECT_EQ(said, "ompair: cannot start the door: COM1: the DOOR32.SYS's socket handle " +
                          handle + " is no open descriptor\n");
      break;
    case Behind::nothing:
      EXPECT_EQ(to_caller, "");
      EXPECT_EQ(said, "");
      break;
  }
}

using H = Choice::Handle;

// The named line wins over whatever the file says: with comm 2 and a closed handle, the start
// succeeds and 'A' arrives at named[1]. Without it, the same file fails the start. A handle that
// is no number, or comm type 5, is passed over silently instead. The file name matches in either
// case but must match whole, so DORINFO1.DOOR32.SYS does not count.
INSTANTIATE_TEST_SUITE_P(
    Files, Door32LineChoice,
    ::testing::Values(
        Choice{"TelnetSocket", "DOOR32.SYS", "2", H::peer, false, Behind::telnet_peer},
        Choice{"TelnetLowerCaseName", "door32.sys", "2", H::peer, false, Behind::telnet_peer},
        Choice{"SerialHandle", "DOOR32.SYS", "1", H::peer, false, Behind::raw_peer},
        Choice{"EnvironmentNamesCom1", "DOOR32.SYS", "2", H::peer, true, Behind::named_line},
        Choice{"LocalCall", "DOOR32.SYS", "0", H::peer, false, Behind::nothing},
        Choice{"LocalCallOnTheNamedLine", "DOOR32.SYS", "0", H::peer, true, Behind::named_line},
        Choice{"ClosedHandle", "DOOR32.SYS", "2", H::closed, false, Behind::start_fails},
        Choice{"ClosedHandleButCom1Named", "DOOR32.SYS", "2", H::closed, true, Behind::named_line},
        Choice{"HandleNoNumber", "DOOR32.SYS", "2", H::word, false, Behind::nothing},
        Choice{"BadCommType", "DOOR32.SYS", "5", H::peer, false, Behind::nothing},
        Choice{"OtherDropFile", "DOOR.SYS", "2", H::peer, false, Behind::nothing},
        Choice{"Door32InADorinfoName", "DORINFO1.DOOR32.SYS", "2", H::peer, false,
               Behind::nothing}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// No drop file on the command line, or one that is not there: nothing behind COM1.
TEST(Door32Line, NoFileNoLine) {
  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  const host::Environment env = [](const char*) -> const char* { return nullptr; };
  std::string program = "ompair";
  std::string missing = "/nonexistent-ompair-folder/DOOR32.SYS";
  char* only_program[] = {program.data()};
  char* missing_file[] = {program.data(), missing.data()};
  // Three command lines: no arguments at all, not even a program name; the program alone; and a
  // path that does not exist. They share one machine, so each setup must leave COM1 unopened for
  // the next.
  for (const std::span<char* const> arguments :
       {std::span<char* const>{}, std::span<char* const>(only_program),
        std::span<char* const>(missing_file)}) {
    host::SerialSetup setup(machine, clock, env, arguments);
    EXPECT_FALSE(setup.cannot_start());
    EXPECT_EQ(machine.serial_line(pc::SerialAccess::uart, com1), nullptr);
  }
}

}  // namespace
