// A line that cannot be opened is reported in one line and stands as a port with nothing
// attached: no carrier, writes taken and dropped, no caller to wait for.
#include "host/open_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "host/lines/dead_line.h"
#include "host/real_clock.h"
#include "line_test_support.h"
#include "tests/support/ordinary_user.h"

namespace {

// A port on 127.0.0.1 that a listening socket holds (`keep`) or that was just let go.
std::uint16_t loopback_port(int& keep, bool listening) {
  // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads back
  // which one. A fixed number could collide with another program.
  keep = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(keep, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // While this socket listens, a second bind to the same port fails, which is what the port_in_use
  // row needs.
  if (listening) listen(keep, 1);
  socklen_t length = sizeof address;
  getsockname(keep, reinterpret_cast<sockaddr*>(&address), &length);
  // With the socket closed nobody listens on the port, so a connection to it is refused. The -1
  // tells the caller that there is nothing left to close.
  if (!listening) {
    close(keep);
    keep = -1;
  }
  return ntohs(address.sin_port);
}

// The address is a function so that its socket is made when the test runs, not when the rows are
// registered.
struct FailCase {
  const char* name;
  std::function<std::string(int& keep)> address;  // may hold a descriptor in `keep`
  std::string reason;                             // part of the message
};

void PrintTo(const FailCase& c, std::ostream* out) { *out << c.name; }

class UnopenableLine : public testing::TestWithParam<FailCase> {};

// Opens each failing address with the messages caught in a temporary file, then checks both the
// text and how the returned line behaves.
TEST_P(UnopenableLine, OneLineAndNoCarrier) {
  int keep = -1;
  // The descriptor in keep must stay open until open_line has returned. Closed sooner, it would
  // free the port and the listener could open.
  const std::string address = GetParam().address(keep);
  std::FILE* messages = std::tmpfile();
  host::RealClock clock;
  auto line = host::open_line(address, clock, "COM3", messages);
  // Rewinding also flushes what was written, so the same stream can now be read from its start.
  std::rewind(messages);
  std::string text;
  // An int holds EOF apart from the byte 0xFF, which a char could confuse.
  for (int c = 0; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
  std::fclose(messages);
  if (keep >= 0) close(keep);

  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("ompair: COM3: ", 0), 0u) << text;
  EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // A null line fails here too, before the checks below dereference it.
  ASSERT_NE(dynamic_cast<host::DeadLine*>(line.get()), nullptr);
  EXPECT_EQ(line->modem_lines(), pc::ModemLines{});
  EXPECT_TRUE(line->can_send());
  EXPECT_EQ(line_tests::send_text(*line, "bye"), 3u);
  // Nobody can call on a dead line, so the answer must be no_caller; a wait for one would hang the
  // test.
  EXPECT_EQ(line->wait_for_caller(), host::CallerWait::no_caller);
}

// Gives the constant addresses the same form as the rows with a port. It leaves keep at -1, so the
// test closes nothing.
std::string fixed(int&, const char* text) { return text; }

// The rows fail at different stages: "COM9" is no valid address, while /dev/null exists but is not
// a terminal.
INSTANTIATE_TEST_SUITE_P(
    Lines, UnopenableLine,
    testing::Values(
        FailCase{"bad_address", [](int& k) { return fixed(k, "COM9"); }, "bad line address"},
        FailCase{"no_such_device", [](int& k) { return fixed(k, "/dev/ompair-no-such-tty"); },
                 "No such file or directory"},
        FailCase{"not_a_serial_device", [](int& k) { return fixed(k, "/dev/null"); },
                 "/dev/null is not a serial device"},
        FailCase{"port_in_use",
                 [](int& k) { return "TCP-LISTEN:" + std::to_string(loopback_port(k, true)); },
                 "Address already in use"},
        FailCase{"call_refused",
                 [](int& k) { return "TCP:127.0.0.1:" + std::to_string(loopback_port(k, false)); },
                 "Connection refused"},
        FailCase{"descriptor_not_open", [](int& k) { return fixed(k, "FD:987"); },
                 "descriptor 987 is not open"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Without permission: a device node the process may not open (as root nothing is refused).
TEST(UnopenableLine, NoPermission) {
  const std::string path = testing::TempDir() + "ompair-locked-tty";
  std::FILE* made = std::fopen(path.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  // Mode 0 denies opening even to the file's owner, so only root could still open it.
  chmod(path.c_str(), 0);
  // The checks inside report by returned text, where an empty string means that all held; the
  // comparison at the end shows the text otherwise.
  const std::string failed = testing_support::as_ordinary_user([&]() -> std::string {
    std::FILE* messages = std::tmpfile();
    if (messages == nullptr) return "no temporary file";
    host::RealClock clock;
    auto line = host::open_line(path, clock, "COM1", messages);
    std::rewind(messages);
    std::string text;
    for (int c = 0; (c = std::fgetc(messages)) != EOF;) text += static_cast<char>(c);
    std::fclose(messages);
    if (text.find("Permission denied") == std::string::npos) return "message: " + text;
    if (line->modem_lines().dcd) return "carrier on a line that did not open";
    return {};
  });
  // Removing the file depends on the directory's permissions, not on its own mode 0.
  unlink(path.c_str());
  EXPECT_EQ(failed, "");
}

}  // namespace
