// The real program as a child process, as a BBS runs a door: in its own folder, standard
// input from /dev/null, standard output and error into the file "stderr" there, no
// console, the environment changed as given; every descriptor of the test without
// close-on-exec is inherited (a BBS hands a door its caller's socket that way). Killed at
// the end if it still runs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class DoorProcess {
 public:
  // A variable set to a value, or taken out of the environment (no value).
  struct Variable {
    std::string name;
    std::optional<std::string> value;
  };

  DoorProcess(const std::string& program, const std::string& folder, const std::string& drop_file,
              const std::vector<Variable>& environment);
  // In a child about to run the door: each variable set or taken out.
  static void apply(const std::vector<Variable>& environment);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int number) const;
  // True once the process has ended (its status is then kept).
  bool ended();
  // The raw wait status, once ended.
  int status() const { return status_; }
  // The exit status once the process has ended within `seconds`, else -1 (also when a
  // signal ended it).
  int exit_status(int seconds = 20);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

// Which of `texts` comes first in `transcript` from `from` on, and where; nothing when none
// does yet.
struct FoundText {
  std::size_t index;
  std::size_t at;
};
std::optional<FoundText> first_of(const std::string& transcript,
                                  const std::vector<std::string>& texts, std::size_t from);

}  // namespace testing_support
