// The terminal is put back on every way out. A child process arms the restore on the
// slave of a pseudo-terminal, puts it in raw mode and leaves in one of the ways; the
// parent then finds the slave's modes cooked again, the reset bytes on the master, and
// the child dead of the signal it got (the handler must not swallow it).
#include "host/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

constexpr const char* reset_bytes = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int exit_status = 7;

// A pseudo-terminal pair; the master reads what is written to the slave.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }
  // What the slave's writers sent so far.
  std::string output() const {
    std::string out;
    std::array<char, 256> buffer{};
    ssize_t n = 0;
    while ((n = read(master_, buffer.data(), buffer.size())) > 0) {
      out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

enum class Way {
  std_exit,
  abort_call,
  segv_signal,
  fpe_signal,
  segv_with_previous_handler,
  disarmed_then_abort
};

// A handler that was there before the terminal was armed: it must still get the signal.
void previous_segv_handler(int) { _exit(exit_status); }

struct Case {
  const char* name;
  Way way;
  int signal;     // the signal the child dies of; 0 when it exits
  bool restored;  // whether the terminal is put back
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// The child: arms, goes raw, leaves. Never returns.
[[noreturn]] void child(int slave, Way way) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // The default actions before arming (a sanitizer runtime may have taken the crash
  // signals), so that the signal the child dies of is the one it got.
  signal(SIGSEGV, way == Way::segv_with_previous_handler ? previous_segv_handler : SIG_DFL);
  signal(SIGFPE, SIG_DFL);
  termios original{};
  tcgetattr(slave, &original);
  host::terminal_restore::arm(slave, original, reset_bytes);
  termios raw = original;
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  switch (way) {
    case Way::std_exit:
      std::exit(exit_status);
    case Way::abort_call:
      std::abort();
    case Way::segv_signal:
    case Way::segv_with_previous_handler:
      raise(SIGSEGV);
      break;
    case Way::fpe_signal:
      raise(SIGFPE);
      break;
    case Way::disarmed_then_abort:
      host::terminal_restore::disarm();
      std::abort();
  }
  _exit(0);
}

class TerminalRestore : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalRestore, OnEveryWayOut) {
  Pty pty;
  ASSERT_GE(pty.slave(), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) child(pty.slave(), GetParam().way);

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (GetParam().signal != 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  } else {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_status);
  }

  termios now{};
  ASSERT_EQ(tcgetattr(pty.slave(), &now), 0);
  const bool cooked = (now.c_lflag & ECHO) && (now.c_lflag & ICANON) && (now.c_lflag & ISIG);
  const bool reset_sent = pty.output().find(reset_bytes) != std::string::npos;
  EXPECT_EQ(cooked, GetParam().restored);
  EXPECT_EQ(reset_sent, GetParam().restored);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalRestore,
    ::testing::Values(Case{"StdExit", Way::std_exit, 0, true},
                      Case{"Abort", Way::abort_call, SIGABRT, true},
                      Case{"Segv", Way::segv_signal, SIGSEGV, true},
                      Case{"Fpe", Way::fpe_signal, SIGFPE, true},
                      Case{"SegvChainsToPreviousHandler", Way::segv_with_previous_handler, 0, true},
                      Case{"DisarmedLeavesItAlone", Way::disarmed_then_abort, SIGABRT, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
