#include "bench/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bench {

namespace {

namespace fs = std::filesystem;

// The drop file: sysop name, the caller on COM1, 60 minutes left. The door asks the
// caller's name.
constexpr char generic_sys[] = "SYSOP\r\nCOM1:\r\n60\r\n";
// What the door writes on standard error once its line listens; the port follows.
constexpr char listening[] = "waits for a caller on 127.0.0.1:";
constexpr std::chrono::seconds start_timeout{10};

// A line of box-drawing characters (code page 437) every so many lines, and a data FFh
// (doubled by telnet) in some: the caller's decoding is part of the measure.
constexpr std::size_t box_line_every = 16;
constexpr std::size_t ff_line_every = 64;

// The text of help-file line `n`, CR LF included, at most 80 columns.
std::string help_line(std::size_t n) {
  char text[96];
  if (n % box_line_every == 0) {
    std::string line(static_cast<std::size_t>(60), '\xCD');
    line.front() = '\xC9';
    line.back() = '\xBB';
    if (n % ff_line_every == 0) line[30] = '\xFF';
    return line + "\r\n";
  }
  std::snprintf(text, sizeof text,
                "%07zu Turn two squares; a pair uncovers part of the hidden word.\r\n", n);
  return text;
}

// Milliseconds left until `deadline` for poll(), never negative.
int left_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PlayFolder::PlayFolder(const std::string& data_dir) {
  std::string pattern = (fs::temp_directory_path() / "ompair-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data_dir, error)) {
    fs::copy_file(entry.path(), fs::path(path_) / entry.path().filename(), error);
  }
  std::ofstream(path_ + "/GENERIC.SYS", std::ios::binary) << generic_sys;
}

PlayFolder::~PlayFolder() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

std::string PlayFolder::write_help_file(std::size_t bytes) const {
  std::string text;
  text.reserve(bytes + 96);
  for (std::size_t n = 1; text.size() < bytes; ++n) text += help_line(n);
  text.resize(bytes);
  std::ofstream(path_ + "/OmPair.HLP", std::ios::binary) << text;
  // The paged display sends every byte as it is but for TAB (a blank) and Ctrl-Z (the
  // end of a piece); the file holds neither.
  return text;
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0) finish(std::chrono::milliseconds{0});
  if (stderr_ >= 0) close(stderr_);
}

bool DoorProcess::start(const std::string& program, const std::string& folder,
                        const std::string& console) {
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
    // The door goes with the benchmark however that ends (killed, too): SIGTERM is Ctrl-Break
    // to it, and ends a call or the wait for one at once. (The signal comes when the thread
    // that forked ends: the benchmarks start the door from their main thread.)
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != benchmark) _exit(127);  // gone already
    setsid();  // no controlling terminal: the console is only the one it is told
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(127);
    setenv("OMPAIR_COM1", "TCP-LISTEN:0,telnet", 1);
    setenv("OMPAIR_CONSOLE", console.c_str(), 1);
    if (getenv("TERM") == nullptr) setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), program.c_str(), "GENERIC.SYS", static_cast<char*>(nullptr));
    std::fprintf(stderr, "cannot run %s\n", program.c_str());
    _exit(127);
  }
  close(pipe_fds[1]);
  stderr_ = pipe_fds[0];

  const auto deadline = std::chrono::steady_clock::now() + start_timeout;
  std::string said;
  for (;;) {
    const auto at = said.find(listening);
    if (at != std::string::npos) {
      const auto end = said.find('\n', at);
      if (end != std::string::npos) {
        port_ = static_cast<std::uint16_t>(std::stoul(said.substr(at + sizeof listening - 1)));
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
  std::fprintf(stderr, "the door did not start listening: %s\n", said.c_str());
  return false;
}

DoorCpu DoorProcess::cpu() const {
  DoorCpu used;
  clockid_t clock{};
  timespec ts{};
  if (clock_getcpuclockid(pid_, &clock) == 0 && clock_gettime(clock, &ts) == 0) {
    used.cpu = std::chrono::seconds{ts.tv_sec} + std::chrono::nanoseconds{ts.tv_nsec};
  }
  // /proc/<pid>/stat: the name in parentheses is field 2; stime is field 15.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto after_name = text.rfind(')');
  if (after_name != std::string::npos) {
    std::istringstream fields(text.substr(after_name + 2));
    std::string field;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
      if (n == 15) {
        used.system =
            std::chrono::nanoseconds{std::stoll(field) * 1'000'000'000 / sysconf(_SC_CLK_TCK)};
      }
    }
  }
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      std::istringstream(line.substr(line.find(':') + 1)) >> used.wakeups;
    }
  }
  return used;
}

int DoorProcess::finish(std::chrono::milliseconds timeout) {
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
