// Program execution with wait on Linux: fork and exec with the process's own environment,
// the interrupt and quit signals ignored by the door while the child owns the terminal.
//   terminal  the child's standard input, output and error are the sysop's terminal when
//             one is set (never the door's own, which may be the caller's line)
//   SIGTERM   from the host while the child runs ends the child as its terminal's hang-up
//             would (SIGHUP, and SIGTERM: an interactive shell ignores SIGTERM), then
//             SIGKILL after `end_grace`; the door then leaves through its Ctrl-Break. A
//             SIGHUP alone (the caller gone) leaves the sysop's program running
//   foreground the terminal's foreground process group is given back after the child
//             (a shell ended by a signal does not give it back itself)
#pragma once

#include <chrono>

#include "platform/program_runner.h"

namespace host {

class PosixProgramRunner final : public pc::ProgramRunner {
 public:
  static constexpr std::chrono::milliseconds end_grace{1000};

  std::optional<int> run(const std::string& program,
                         const std::vector<std::string>& arguments) override;
  // The sysop's terminal (-1: none; the child then keeps the door's descriptors).
  void set_terminal(int fd) { terminal_fd_ = fd; }

 private:
  int terminal_fd_ = -1;
};

}  // namespace host
