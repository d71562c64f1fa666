// What the host does to a door, on the real program with the sysop's console in tmux:
// - SIGHUP while a telnet caller on TCP-LISTEN is at the menu: the caller is gone, and the
//   door ends through its carrier-loss path with status 0.
// - The sysop's terminal closes (its tmux server is killed) under a remote call: the SIGHUP
//   that comes with it is the sysop's, and the caller plays on to the end of the call.
// - The player file is locked by another program: the door's open gives up and the door
//   ends through its file-error path, by itself or at a SIGTERM, never frozen.
// The door runs under a shell that passes a SIGHUP it gets on to the door and keeps its
// exit status, as a BBS's shell does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/telnet_caller.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Clock;
using testing_support::eventually;
using testing_support::file_text;
using testing_support::free_port;
using testing_support::shell_quote;
using testing_support::TelnetCaller;
using testing_support::TempDir;
using testing_support::Tmux;

// The shell command of the sysop's pane: the door in `folder` with `environment`, its
// messages in `err`, its pid in `pid` and its exit status in `status`. The shell passes a
// SIGHUP on to the door (a line in `hups` for each) and waits on for it.
std::string door_command(const std::string& folder, const std::string& environment) {
  return "ulimit -c 0; cd " + shell_quote(folder) + " || exit; " + environment + " " +
         shell_quote(OMPAIR_PROGRAM) +
         " PCBOARD.SYS 2>err & d=$!; echo $d > pid; trap 'echo >> hups; kill -HUP $d' HUP; "
         "while :; do wait $d; s=$?; if [ $s -lt 128 ] || ! kill -0 $d 2>/dev/null; then "
         "break; fi; done; echo EXIT=$s > status; exec cat";
}

bool has_line(const std::string& file) { return file_text(file).find('\n') != std::string::npos; }

// A door on TCP-LISTEN with telnet whose caller has come to the menu.
class RemoteCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
    const std::string image = testing_support::remote_pcboard_sys(OMPAIR_SOURCE_TREE);
    ASSERT_FALSE(image.empty());
    std::ofstream(drop_file, std::ios::binary) << image;
    const int port = free_port();
    sysop.start(
        door_command(dir.path(), "OMPAIR_COM1=TCP-LISTEN:" + std::to_string(port) + ",telnet"));
    ASSERT_TRUE(eventually([&] {
      return file_text(dir.path() + "/err").find("waits for a caller") != std::string::npos;
    })) << sysop.capture();
    ASSERT_TRUE(caller.connect(static_cast<std::uint16_t>(port)));
    ASSERT_TRUE(caller.wait_for("Ombrel - Pairquest", 0, Clock::now() + 10s))
        << caller.transcript();
    ASSERT_TRUE(caller.send("\r"));
    const auto menu = caller.wait_for("Enter Command?", 0, Clock::now() + 10s);
    ASSERT_TRUE(menu) << caller.transcript();
    seen = *menu + 1;
    door = static_cast<pid_t>(std::atol(file_text(dir.path() + "/pid").c_str()));
    ASSERT_GT(door, 0);
  }

  // The caller types `keys` and waits for `shown` after what they saw so far.
  bool caller_sees(const std::string& keys, const std::string& shown) {
    if (!caller.send(keys)) return false;
    const auto at = caller.wait_for(shown, seen, Clock::now() + 10s);
    if (at) seen = *at + 1;
    return at.has_value();
  }

  TempDir dir{"ompair-host-signals"};
  std::string drop_file = dir.path() + "/PCBOARD.SYS";
  std::string sysop_name = "ompair-hup-sysop-" + std::to_string(getpid());
  Tmux sysop{sysop_name};
  TelnetCaller caller;
  std::size_t seen = 0;
  pid_t door = 0;
};

TEST_F(RemoteCall, HangupFromTheHostEndsTheCallAsCarrierLoss) {
  ASSERT_EQ(kill(door, SIGHUP), 0);
  ASSERT_TRUE(eventually([&] { return has_line(dir.path() + "/status"); }, 15s)) << sysop.capture();
  EXPECT_EQ(file_text(dir.path() + "/status"), "EXIT=0\n");
  EXPECT_NE(file_text(dir.path() + "/err").find("\nompair: call ended: carrier lost\n"),
            std::string::npos)
      << file_text(dir.path() + "/err");
  // The closing words are the sysop's only: the caller is gone.
  EXPECT_EQ(caller.transcript().find("Returning to system"), std::string::npos);
}

TEST_F(RemoteCall, SysopTerminalClosingLeavesTheCallerPlaying) {
  // The tmux server alone goes: the pane's terminal hangs up, the shell gets SIGHUP and
  // passes it on, and nothing else touches the door.
  testing_support::run("env -u TMUX tmux -L " + shell_quote(sysop_name) +
                       " kill-server 2>/dev/null");
  ASSERT_TRUE(eventually([&] { return has_line(dir.path() + "/hups"); }))
      << "no SIGHUP reached the door";
  // The call goes on: the line stays up well past the time the door takes to judge a
  // SIGHUP, and the caller starts a game, quits it and then the call.
  const auto until = Clock::now() + 3s;
  while (Clock::now() < until) {
    ASSERT_TRUE(caller.read_some(until)) << "the door hung up on the caller";
  }
  ASSERT_TRUE(caller_sees("p\r", "(Selection #1)")) << caller.transcript();
  ASSERT_TRUE(caller_sees("q\r", "(Q) Return to Board")) << caller.transcript();
  ASSERT_TRUE(caller_sees("q\r", "Returning to system")) << caller.transcript();
  ASSERT_TRUE(eventually([&] { return has_line(dir.path() + "/status"); }, 15s));
  EXPECT_EQ(file_text(dir.path() + "/status"), "EXIT=0\n");
  EXPECT_NE(file_text(dir.path() + "/err").find("ompair: call ended: the caller quit\n"),
            std::string::npos)
      << file_text(dir.path() + "/err");
}

// Another program that holds a POSIX write lock over the whole of a file until it goes.
class ProgramLock {
 public:
  explicit ProgramLock(const std::string& path) {
    int report[2];
    if (pipe(report) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(report[0]);
      const int fd = open(path.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const char taken = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
      if (write(report[1], &taken, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(report[1]);
    char taken = 0;
    taken_ = pid_ > 0 && read(report[0], &taken, 1) == 1 && taken == 1;
    close(report[0]);
  }
  ~ProgramLock() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ProgramLock(const ProgramLock&) = delete;
  ProgramLock& operator=(const ProgramLock&) = delete;
  bool taken() const { return taken_; }

 private:
  pid_t pid_ = -1;
  bool taken_ = false;
};

// Whether process `pid` has a descriptor open on the file at `path`.
bool holds_open(pid_t pid, const std::string& path) {
  std::error_code error;
  const auto wanted = std::filesystem::canonical(path, error);
  if (error) return false;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted) return true;
  }
  return false;
}

struct HeldFileCase {
  const char* name;
  int signal_number;  // sent while the door waits for the file; 0: none
};

void PrintTo(const HeldFileCase& held, std::ostream* out) { *out << held.name; }

class HeldPlayerFile : public ::testing::TestWithParam<HeldFileCase> {};

TEST_P(HeldPlayerFile, DoorEndsWithStatusZero) {
  TempDir dir("ompair-held-file");
  ASSERT_FALSE(dir.path().empty());
  testing_support::copy_sample_data(OMPAIR_SOURCE_TREE, dir.path());
  std::ofstream(dir.path() + "/PCBOARD.SYS", std::ios::binary)
      << file_text(std::string(OMPAIR_SOURCE_TREE) + "/examples/PCBOARD.SYS");
  const std::string player_file = dir.path() + "/OmPair.USR";
  std::ofstream(player_file, std::ios::binary).flush();
  ProgramLock lock(player_file);
  ASSERT_TRUE(lock.taken());

  Tmux sysop("ompair-held-sysop-" + std::to_string(getpid()));
  const std::string log = dir.path() + "/sysop.log";
  sysop.start(door_command(dir.path(), ""));
  sysop.record(log);
  if (GetParam().signal_number != 0) {
    // The door has the player file open: it waits for the file's sharing guard.
    pid_t door = 0;
    ASSERT_TRUE(eventually([&] {
      door = static_cast<pid_t>(std::atol(file_text(dir.path() + "/pid").c_str()));
      return door > 0 && holds_open(door, player_file);
    })) << sysop.capture();
    ASSERT_EQ(kill(door, GetParam().signal_number), 0);
  }
  ASSERT_TRUE(eventually([&] { return has_line(dir.path() + "/status"); }, 15s)) << sysop.capture();
  EXPECT_EQ(file_text(dir.path() + "/status"), "EXIT=0\n");
  EXPECT_NE(file_text(dir.path() + "/err").find("ompair: call ended: "), std::string::npos)
      << file_text(dir.path() + "/err");
  if (GetParam().signal_number == 0) {
    EXPECT_NE(file_text(log).find("Error in opening the OmPair.USR file."), std::string::npos)
        << file_text(log);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldPlayerFile,
                         ::testing::Values(HeldFileCase{"ByItself", 0},
                                           HeldFileCase{"AtSigterm", SIGTERM}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
