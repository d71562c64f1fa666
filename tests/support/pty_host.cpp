/*
 * Runs a program on the slave of a pseudo-terminal while the test works the master. Output enters
 * the transcript through read_some(), which sees_first() calls until a text turns up, so the
 * transcript grows only while the test looks for something. Each match moves seen_ past it, and
 * later searches start there. Once ended() has collected the status, reaped_ keeps signals and the
 * destructor off the pid.
 */
#include "tests/support/pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "tests/support/tmux.h"

namespace testing_support {

PtyHost::PtyHost(const std::string& program, const std::string& folder,
                 const std::string& drop_file,
                 const std::vector<DoorProcess::Variable>& environment, const std::string& errors) {
  int slave = -1;
  winsize window{};
  window.ws_row = pane_rows;
  window.ws_col = pane_columns;
  if (openpty(&master_, &slave, nullptr, nullptr, &window) != 0) {
    master_ = -1;
    return;
  }
  // Set before the fork so that the program does not inherit the master: a copy held there would
  // keep the terminal open after hang_up().
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pid_ = fork();
  if (pid_ != 0) {
    // A slave left open in the parent would keep reads on the master from failing once the door is
    // gone.
    close(slave);
    return;
  }
  // The door's side, as a host sets it up: a session of its own whose controlling terminal
  // is the slave, raw, on standard input and output.
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(127);
  termios modes{};
  if (tcgetattr(slave, &modes) != 0) _exit(127);
  cfmakeraw(&modes);
  if (tcsetattr(slave, TCSANOW, &modes) != 0) _exit(127);
  if (chdir(folder.c_str()) != 0) _exit(127);
  const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err < 0) _exit(127);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // A descriptor that is itself one of 0 to 2 stays open, being a standard stream by now.
  if (slave > STDERR_FILENO) close(slave);
  if (err > STDERR_FILENO) close(err);
  unsetenv("OMPAIR_CONSOLE");
  // Applied after the removal above, so a test can still set OMPAIR_CONSOLE itself.
  DoorProcess::apply(environment);
  execl(program.c_str(), program.c_str(), drop_file.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

PtyHost::~PtyHost() {
  hang_up();
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool PtyHost::send(std::string_view keys) {
  return master_ >= 0 &&
         write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

bool PtyHost::read_some(std::chrono::milliseconds wait) {
  if (master_ < 0) return false;
  pollfd readable{master_, POLLIN, 0};
  // A time-out is not the end of the output: true lets sees_first() go on until its own deadline.
  if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return true;
  std::array<char, 4096> bytes{};
  const ssize_t got = read(master_, bytes.data(), bytes.size());
  if (got <= 0) return false;  // EIO: nobody has the slave open any more
  transcript_.append(bytes.data(), static_cast<std::size_t>(got));
  return true;
}

bool PtyHost::sees(std::string_view text, std::chrono::milliseconds within) {
  return sees_first({std::string(text)}, within).has_value();
}

std::optional<std::size_t> PtyHost::sees_first(const std::vector<std::string>& texts,
                                               std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    // Searching all unseen output again each round finds a text split over two reads, and one
    // already there needs no read.
    if (const auto found = first_of(transcript_, texts, seen_)) {
      // With "Name: " read and "Name:" found at 0, seen_ becomes 5.
      seen_ = found->at + texts[found->index].size();
      return found->index;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds{0} || !read_some(left)) return std::nullopt;
  }
}

std::optional<termios> PtyHost::modes() const {
  termios modes{};
  if (master_ < 0 || tcgetattr(master_, &modes) != 0) return std::nullopt;
  return modes;
}

void PtyHost::hang_up() {
  if (master_ >= 0) close(master_);
  // The -1 makes a second call harmless, as when the destructor follows a test's own hang-up.
  master_ = -1;
}

void PtyHost::signal(int number) const {
  if (pid_ > 0 && !reaped_) kill(pid_, number);
}

bool PtyHost::ended() {
  if (!reaped_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

}  // namespace testing_support
