#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

extern char** environ;

namespace bench {

namespace {

// Milliseconds left until `deadline` for poll(), never negative.
int left_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::vector<std::string> environment_with(const EnvironmentChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    for (const auto& [variable, value] : changes) changed |= variable == name;
    if (!changed) result.push_back(text);
  }
  for (const auto& [variable, value] : changes) {
    if (value) result.push_back(variable + "=" + *value);
  }
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

std::string find_program(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) finish(std::chrono::milliseconds{0});
  if (stderr_ >= 0) close(stderr_);
}

bool ChildProcess::start(const Launch& launch, std::chrono::milliseconds timeout) {
  // Everything the child needs is made before the fork: after it, only calls that are safe
  // in a child of a process with threads.
  std::vector<std::string> command = launch.command;
  if (command.empty()) return false;
  command.front() = find_program(command.front());
  if (command.front().empty()) {
    std::fprintf(stderr, "cannot find %s\n", launch.command.front().c_str());
    return false;
  }
  std::vector<std::string> environment = environment_with(launch.environment);
  const std::vector<char*> argv = pointers(command);
  const std::vector<char*> envp = pointers(environment);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  const pid_t benchmark = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return false;
  }
  if (pid_ == 0) {
    // The child goes with the benchmark however that ends (killed, too): SIGTERM is
    // Ctrl-Break to a door, and ends a call or the wait for one at once. (The signal comes
    // when the thread that forked ends: each child ends before its thread does.)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != benchmark) _exit(127);  // gone already
    setsid();  // no controlling terminal: a door's console is only the one it is told
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    if (!launch.folder.empty() && chdir(launch.folder.c_str()) != 0) _exit(127);
    execve(argv.front(), argv.data(), envp.data());
    static constexpr char cannot[] = "cannot run the program\n";
    (void)!write(STDERR_FILENO, cannot, sizeof cannot - 1);
    _exit(127);
  }
  close(pipe_fds[1]);
  stderr_ = pipe_fds[0];
  if (launch.listening.empty()) return true;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string said;
  for (;;) {
    const auto at = said.find(launch.listening);
    if (at != std::string::npos) {
      const auto end = said.find('\n', at);
      if (end != std::string::npos) {
        port_ = static_cast<std::uint16_t>(std::stoul(said.substr(at + launch.listening.size())));
        return true;
      }
    }
    pollfd p{stderr_, POLLIN, 0};
    if (poll(&p, 1, left_ms(deadline)) <= 0) break;
    char chunk[512];
    const ssize_t n = read(stderr_, chunk, sizeof chunk);
    if (n <= 0) break;
    said.append(chunk, static_cast<std::size_t>(n));
  }
  std::fprintf(stderr, "%s did not start listening: %s\n", command.front().c_str(), said.c_str());
  return false;
}

void ChildProcess::signal(int signal) const {
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::finish(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(timeout.count()));
    close(pidfd);
  }
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
