/*
 * Starts a program in a forked child and keeps its pid, through which the parent later signals,
 * polls and reaps it. The wait status is collected by ended(), which marks the child as reaped;
 * exit_status() polls through it, and the destructor goes by the same mark. The text search in
 * first_of() stands apart and keeps no state.
 */
#include "tests/support/door_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testing_support {

DoorProcess::DoorProcess(const std::string& program, const std::string& folder,
                         const std::string& drop_file, const std::vector<Variable>& environment) {
  const std::string errors = folder + "/stderr";
  pid_ = fork();
  if (pid_ != 0) return;
  // From here on this is the child, which leaves by _exit so that the test's exit handlers and
  // buffered output are not run a second time.
  if (chdir(folder.c_str()) != 0) _exit(127);
  const int in = open("/dev/null", O_RDONLY);
  const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || err < 0) _exit(127);
  dup2(in, STDIN_FILENO);
  dup2(err, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  setenv("OMPAIR_CONSOLE", "none", 1);
  apply(environment);
  execl(program.c_str(), program.c_str(), drop_file.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

void DoorProcess::apply(const std::vector<Variable>& environment) {
  for (const Variable& variable : environment) {
    if (variable.value) {
      setenv(variable.name.c_str(), variable.value->c_str(), 1);
    } else {
      unsetenv(variable.name.c_str());
    }
  }
}

std::optional<FoundText> first_of(const std::string& transcript,
                                  const std::vector<std::string>& texts, std::size_t from) {
  std::optional<FoundText> first;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::size_t at = transcript.find(texts[i], from);
    // Strictly less, so at equal positions the text listed earlier wins: in "abc", {"abc", "ab"}
    // gives index 0.
    if (at != std::string::npos && (!first || at < first->at)) first = FoundText{i, at};
  }
  return first;
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void DoorProcess::signal(int number) const {
  if (pid_ > 0) kill(pid_, number);
}

bool DoorProcess::ended() {
  // WNOHANG gives 0 while the child runs, so only its own pid counts as the end.
  if (!reaped_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

int DoorProcess::exit_status(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{seconds};
  while (!ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
  }
  return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace testing_support
