#include "tests/support/tmux.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

namespace {
constexpr auto poll_interval = std::chrono::milliseconds{20};
constexpr const char* session = "pane";

// How long the processes of a server's panes get after the hang-up (shells, cat and telnet end
// at once), after SIGTERM (the door ends its call: a remote one hangs the modem up in some 3 s)
// and after SIGKILL; how long a folder's removal is retried while something may still write
// into it; how long a destructor waits for its watchdog.
constexpr std::chrono::milliseconds hang_up_grace{500};
constexpr std::chrono::milliseconds terminate_grace = std::chrono::seconds{6};
constexpr std::chrono::milliseconds kill_grace = std::chrono::seconds{2};
constexpr auto removal_deadline = std::chrono::seconds{10};
constexpr auto watchdog_deadline = std::chrono::seconds{30};

// A process, told apart from a later one with the same number by its start time.
struct Process {
  pid_t pid = 0;
  unsigned long long start = 0;
  auto operator<=>(const Process&) const = default;
};

// What /proc/<pid>/stat says of a process: its parent, whether it is a zombie, its start.
struct ProcessStat {
  pid_t parent = 0;
  bool zombie = false;
  unsigned long long start = 0;
};

// Reads /proc/<pid>/stat; false when the process is gone. The name (field 2) is in parentheses
// and may hold blanks; the fields after it are the state (3), the parent (4) and the start
// time (22).
bool read_stat(pid_t pid, ProcessStat& stat) {
  const std::string text = file_text("/proc/" + std::to_string(pid) + "/stat");
  const auto after_name = text.rfind(')');
  if (after_name == std::string::npos) return false;
  std::istringstream fields(text.substr(after_name + 1));
  std::string state;
  fields >> state >> stat.parent;
  std::string skipped;
  for (int field = 5; field < 22; ++field) fields >> skipped;
  fields >> stat.start;
  stat.zombie = state == "Z" || state == "X";
  return static_cast<bool>(fields);
}

// Whether `process` still runs (a zombie has ended: its parent reaps it).
bool running(const Process& process) {
  ProcessStat stat;
  return read_stat(process.pid, stat) && !stat.zombie && stat.start == process.start;
}

// A running process, its parent, and whether its environment holds a marker.
struct ProcessEntry {
  Process process;
  pid_t parent = 0;
  bool marked = false;
};

// Every running process of this machine but this one (those of other users without their
// environment); marked are those with a variable that begins with `marker`.
std::vector<ProcessEntry> processes(const std::string& marker) {
  const std::string nul(1, '\0');
  std::vector<ProcessEntry> all;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    ProcessStat stat;
    if (pid == getpid() || !read_stat(pid, stat) || stat.zombie) continue;
    // The environment is a run of zero-terminated "NAME=value" strings.
    const std::string environment = nul + file_text("/proc/" + name + "/environ");
    const bool marked = environment.find(nul + marker) != std::string::npos;
    all.push_back({{pid, stat.start}, stat.parent, marked});
  }
  return all;
}

// The marked processes, and `root` with its descendants.
std::set<Process> marked_and_descendants(const std::string& marker, pid_t root) {
  const std::vector<ProcessEntry> all = processes(marker);
  std::set<Process> found;
  std::set<pid_t> tree{root};
  for (bool grew = root > 0; grew;) {
    grew = false;
    for (const ProcessEntry& entry : all) {
      if (tree.count(entry.process.pid) == 0 && tree.count(entry.parent) != 0) {
        tree.insert(entry.process.pid);
        grew = true;
      }
    }
  }
  for (const ProcessEntry& entry : all) {
    if (entry.marked || (root > 0 && tree.count(entry.process.pid) != 0)) {
      found.insert(entry.process);
    }
  }
  return found;
}

// Where tmux puts the socket of the server named `name`: $TMUX_TMPDIR (else /tmp), resolved,
// then tmux-<uid>/<name>.
std::string default_socket_path(const std::string& name) {
  const char* configured = std::getenv("TMUX_TMPDIR");
  std::filesystem::path folder = configured != nullptr && *configured != '\0' ? configured : "/tmp";
  std::error_code error;
  const auto resolved = std::filesystem::canonical(folder, error);
  if (!error) folder = resolved;
  return (folder / ("tmux-" + std::to_string(getuid())) / name).string();
}

// The first line of `text`, without its line end.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Reads from `fd` until its writers have all gone or `deadline` passes; true when a byte came.
bool read_until_closed(int fd, std::chrono::steady_clock::time_point deadline) {
  bool got_byte = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return got_byte;
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return got_byte;
    char byte = 0;
    const ssize_t n = read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got_byte;
    got_byte = true;
  }
}

// The name of a server's socket: `name`, or when it is long its beginning and a hash of it,
// so that the socket's path stays within what a socket address holds (107 bytes) also in a
// longer $TMUX_TMPDIR (CI puts the sockets of its tests into a folder of their own).
std::string socket_name(const std::string& name) {
  constexpr std::size_t longest = 48;
  constexpr std::size_t kept = 31;
  if (name.size() <= longest) return name;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(name));
  return name.substr(0, kept) + "-" + hash;
}

// Where a watchdog moves the descriptors it keeps, above the standard ones it points elsewhere.
constexpr int kept_descriptors = 10;

// Closes every descriptor from `low` up but `keep_a` and `keep_b`.
void close_all_but(int low, int keep_a, int keep_b) {
  if (keep_a > keep_b) std::swap(keep_a, keep_b);
  for (const auto& [from, to] : {std::pair{low, keep_a - 1}, std::pair{keep_a + 1, keep_b - 1},
                                 std::pair{keep_b + 1, INT_MAX}}) {
    if (from <= to) close_range(static_cast<unsigned>(from), static_cast<unsigned>(to), 0);
  }
}
}  // namespace

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void copy_sample_data(const std::string& source_tree, const std::string& folder) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(source_tree) / "data")) {
    std::filesystem::copy_file(entry.path(),
                               std::filesystem::path(folder) / entry.path().filename());
  }
}

std::string remote_pcboard_sys(const std::string& source_tree) {
  std::string image = file_text(source_tree + "/examples/PCBOARD.SYS");
  if (image.size() < 128) return {};
  image.replace(18, 5, "38400");
  image[125] = '1';
  return image;
}

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(poll_interval);
  }
  return condition();
}

Watchdog::Watchdog(std::function<void()> cleanup) : cleanup_(std::move(cleanup)) {
  int alive[2];
  int done[2];
  if (pipe2(alive, O_CLOEXEC) != 0) return;
  if (pipe2(done, O_CLOEXEC) != 0) {
    close(alive[0]);
    close(alive[1]);
    return;
  }
  const pid_t middle = fork();
  if (middle == 0) {
    // The middle process only starts the watchdog and ends, so that the watchdog is not the
    // test's child: ctest kills a timed-out test with all its descendants.
    if (fork() != 0) _exit(0);
    setsid();  // nor does a Ctrl-C at the terminal reach it
    prctl(PR_SET_NAME, "test-watchdog");
    // Its two ends of the pipes, and nothing else: not the output that ctest reads (ctest
    // would wait for its end), nor the test's other watchdogs' ends.
    const int watched = fcntl(alive[0], F_DUPFD_CLOEXEC, kept_descriptors);
    const int report = fcntl(done[1], F_DUPFD_CLOEXEC, kept_descriptors);
    const int null_fd = open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null_fd, fd);
    close_all_but(STDERR_FILENO + 1, watched, report);
    read_until_closed(watched, std::chrono::steady_clock::time_point::max());
    cleanup_();
    const char finished = 1;
    (void)!write(report, &finished, 1);
    _exit(0);
  }
  close(alive[0]);
  close(done[1]);
  if (middle < 0) {
    close(alive[1]);
    close(done[0]);
    return;
  }
  waitpid(middle, nullptr, 0);
  alive_ = alive[1];
  done_ = done[0];
}

Watchdog::~Watchdog() {
  if (alive_ < 0) {
    // No watchdog process could be started: the cleanup runs here.
    if (cleanup_) cleanup_();
    return;
  }
  close(alive_);
  const bool done = read_until_closed(done_, std::chrono::steady_clock::now() + watchdog_deadline);
  close(done_);
  if (!done && cleanup_) cleanup_();  // the watchdog died before it was done
}

void end_tmux_server(const std::string& name) {
  const std::string base = "env -u TMUX tmux -L " + shell_quote(name);
  // While the server runs it says where its socket is and which process it is.
  const std::string said = run(base + " display-message -p '#{socket_path} #{pid}' 2>/dev/null");
  std::string socket = default_socket_path(name);
  pid_t server = 0;
  const std::string line = first_line(said);
  const auto blank = line.rfind(' ');
  if (blank != std::string::npos) {
    socket = line.substr(0, blank);
    server = static_cast<pid_t>(std::atol(line.c_str() + blank + 1));
  }
  const std::string marker = "TMUX=" + socket + ",";
  // Before the server goes, its children (pipe-pane jobs) are known as its own.
  std::set<Process> left = marked_and_descendants(marker, server);
  run(base + " kill-server 2>/dev/null");

  // What still runs of them, and anything marked that came since.
  const auto remaining = [&] {
    std::set<Process> now;
    for (const Process& process : left) {
      if (running(process)) now.insert(process);
    }
    for (const Process& process : marked_and_descendants(marker, 0)) now.insert(process);
    left = now;
    return left.empty();
  };
  for (const auto& [signal_number, grace] :
       {std::pair{0, hang_up_grace}, std::pair{SIGTERM, terminate_grace},
        std::pair{SIGKILL, kill_grace}}) {
    for (const Process& process : left) {
      if (signal_number != 0 && running(process)) kill(process.pid, signal_number);
    }
    if (eventually(remaining, grace)) break;
  }
  std::error_code error;
  std::filesystem::remove(socket, error);
}

Tmux::Tmux(const std::string& name)
    : base_("env -u TMUX tmux -u -L " + socket_name(name) + " -f /dev/null"),
      end_([name = socket_name(name)] { end_tmux_server(name); }) {}

Tmux::~Tmux() = default;

void Tmux::start(const std::string& shell_command, int rows, int columns) {
  run(base_ + " start-server \\; set-option -g status off \\; new-session -d -x " +
      std::to_string(columns) + " -y " + std::to_string(rows) + " -s " + session + " " +
      shell_quote(shell_command));
}

std::string Tmux::capture(bool with_colours) {
  return run(base_ + " capture-pane -p " + (with_colours ? "-e " : "") + "-t " + session);
}

void Tmux::send_keys(const std::string& keys) {
  run(base_ + " send-keys -t " + session + " " + keys);
}

bool Tmux::shows(const std::string& text) {
  return eventually([&] { return capture().find(text) != std::string::npos; });
}

void Tmux::record(const std::string& path) {
  run(base_ + " pipe-pane -o -t " + session + " " + shell_quote("cat >> " + shell_quote(path)));
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  // Retried while a process that has not ended yet may still make files in it.
  remove_ = std::make_unique<Watchdog>([path = path_] {
    eventually(
        [&] {
          std::error_code error;
          std::filesystem::remove_all(path, error);
          return !std::filesystem::exists(path, error) && !error;
        },
        removal_deadline);
  });
}

TempDir::~TempDir() = default;

}  // namespace testing_support
