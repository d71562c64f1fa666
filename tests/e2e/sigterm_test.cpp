// SIGTERM while the caller holds the output: the real program on TCP-LISTEN with telnet and
// a PCBOARD.SYS call on COM1, no console, a raw TCP caller. The caller reaches the menu and
// sends XOFF; the door's closing output can then never leave. SIGTERM must still end the
// call through the normal exit within a few seconds (a host sends SIGKILL about 5 s after
// it), with status 0 and PCBOARD.SYS written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/door_process.h"
#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::DoorProcess;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::TelnetCaller;
using testing_support::TempDir;

TEST(Sigterm, EndsACallWhoseCallerHoldsOutput) {
  TempDir dir("ompair-sigterm");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  const std::string drop_file = dir.path() + "/PCBOARD.SYS";
  const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
  ASSERT_FALSE(image.empty());
  std::ofstream(drop_file, std::ios::binary) << image;
  // An hour old, so that the write-back at exit shows in the modification time.
  const auto before = std::filesystem::last_write_time(drop_file) - std::chrono::hours{1};
  std::filesystem::last_write_time(drop_file, before);
  const int port = free_port();
  const std::string errors = dir.path() + "/stderr";

  const std::string line = "TCP-LISTEN:" + std::to_string(port) + ",telnet";
  DoorProcess door(OMPAIR_PROGRAM, dir.path(), "PCBOARD.SYS", {{"OMPAIR_COM1", line}});
  ASSERT_TRUE(door.started());
  ASSERT_TRUE(eventually([&] {
    return file_text(errors).find("waits for a caller") != std::string::npos;
  })) << file_text(errors);

  TelnetCaller caller;
  ASSERT_TRUE(caller.connect(static_cast<std::uint16_t>(port)));
  ASSERT_TRUE(caller.wait_for("Ombrel - Pairquest", 0, Clock::now() + 10s)) << caller.transcript();
  const std::size_t title_end = caller.transcript().size();
  ASSERT_TRUE(caller.send("\r"));
  ASSERT_TRUE(caller.wait_for("Enter Command?", title_end, Clock::now() + 10s))
      << caller.transcript();
  // Let the menu's last bytes arrive, then XOFF. The DO for an option the door refuses,
  // sent with it, comes back as a WONT from the same read of the socket: once it is here,
  // the door's line has taken the XOFF too.
  while (caller.read_some(Clock::now() + 200ms).value_or(0) > 0) {
  }
  const std::uint64_t wire_before = caller.wire_bytes();
  constexpr char xoff_and_probe[] = {0x13, static_cast<char>(0xFF), static_cast<char>(0xFD), 0x63};
  ASSERT_TRUE(caller.send({xoff_and_probe, sizeof xoff_and_probe}));
  ASSERT_TRUE(eventually([&] {
    caller.read_some(Clock::now() + 50ms);
    return caller.wire_bytes() >= wire_before + 3;
  })) << "no answer to the probe";

  const auto terminated = Clock::now();
  door.signal(SIGTERM);
  const bool ended = eventually([&] { return door.ended(); }, 20s);
  const auto took = Clock::now() - terminated;
  ASSERT_TRUE(ended) << file_text(errors);
  EXPECT_TRUE(WIFEXITED(door.status()) && WEXITSTATUS(door.status()) == 0) << door.status();
  // A host sends SIGKILL about 5 s after SIGTERM: the door is gone well before.
  EXPECT_LT(took, 3s) << "the door took "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                      << " ms";
  EXPECT_NE(file_text(errors).find("ompair: call ended: Ctrl-Break"), std::string::npos)
      << file_text(errors);
  EXPECT_GT(std::filesystem::last_write_time(drop_file), before);
}

}  // namespace
