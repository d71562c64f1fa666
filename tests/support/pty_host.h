// The test as a BBS that hands the caller over on a pseudo-terminal: it opens a pty (80x25),
// and the real program runs in a session of its own with the slave as its controlling
// terminal, put in raw mode (cfmakeraw) as a host does before it runs a door, on standard
// input and output; standard error goes into a file of the door's folder. The test holds the
// master: it types the caller's keys there and reads the door's output, and hangs up by
// closing it (the kernel then sends the door SIGHUP, and the slave reads and writes fail).
// The door is killed at the end if it still runs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_process.h"

namespace testing_support {

class PtyHost {
 public:
  // Runs `program drop_file` in `folder`, standard error into `folder`/`errors`, the
  // environment changed as given (OMPAIR_CONSOLE is taken out, as a host's door script
  // leaves it).
  PtyHost(const std::string& program, const std::string& folder, const std::string& drop_file,
          const std::vector<DoorProcess::Variable>& environment,
          const std::string& errors = "stderr");
  ~PtyHost();
  PtyHost(const PtyHost&) = delete;
  PtyHost& operator=(const PtyHost&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }

  // Types the caller's keys; false when the master is closed or the pty takes no more.
  bool send(std::string_view keys);
  // Reads until `text` comes after what was seen so far, for at most `within`; true when it
  // came (what was seen then ends after it).
  bool sees(std::string_view text, std::chrono::milliseconds within = std::chrono::seconds{20});
  // Reads until one of `texts` comes after what was seen so far; the index of the first to
  // come, or nothing when none came within `within`.
  std::optional<std::size_t> sees_first(const std::vector<std::string>& texts,
                                        std::chrono::milliseconds within);
  // Everything the door wrote so far.
  const std::string& transcript() const { return transcript_; }
  // Where what was seen so far ends in the transcript.
  std::size_t seen() const { return seen_; }

  // The terminal's modes as the door's side has them (the master reads the slave's).
  std::optional<termios> modes() const;
  // The host hangs up: the master closes.
  void hang_up();

  void signal(int number) const;
  // True once the door has ended (its wait status is then kept).
  bool ended();
  // The raw wait status, once ended.
  int status() const { return status_; }

 private:
  // Reads what the door wrote, waiting at most `wait` for it; false when nothing more can
  // come (the master closed, or the door's side is gone).
  bool read_some(std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string transcript_;
  std::size_t seen_ = 0;
};

}  // namespace testing_support
