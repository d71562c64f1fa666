// Runs a check as an ordinary user: in a child process that, when the tests run as root,
// gives up root for the user nobody first, since root opens any file and binds any port.
// The check's answer comes back through a pipe; an empty answer means it passed.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testing_support {

// The user and group nobody on Debian.
inline constexpr uid_t nobody_uid = 65534;
inline constexpr gid_t nobody_gid = 65534;

// What `check` answered in the child (empty: it passed), or why it could not run.
inline std::string as_ordinary_user(const std::function<std::string()>& check) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "pipe failed";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(pipe_fds[0]);
    std::string answer;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(nobody_gid) != 0 || setuid(nobody_uid) != 0)) {
      answer = "cannot become the user nobody";
    } else {
      answer = check();
    }
    for (std::size_t sent = 0; sent < answer.size();) {
      const auto n = write(pipe_fds[1], answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer += " (the check did not finish)";
  return answer;
}

}  // namespace testing_support
