#include "bench/exec_title.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "bench/child_process.h"
#include "bench/door_call.h"
#include "tests/support/bbs_listener.h"
#include "tests/support/telnet_caller.h"

namespace bench {

namespace {

using testing_support::Clock;
using testing_support::TelnetCaller;

constexpr auto title_timeout = std::chrono::seconds{10};
constexpr std::size_t record_size = 41;  // score 4, name 26, date 9, games 2; little-endian
constexpr char header_marker[] = "OmPair player file header";

// One record: score, name (zero-padded), date MM/DD/YY and a zero, games that day.
std::string record(std::uint32_t score, const char* name, const char* date, std::uint16_t games) {
  std::array<char, record_size> bytes{};
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(score >> (8 * i));
  std::strncpy(bytes.data() + 4, name, 25);
  if (date != nullptr) std::memcpy(bytes.data() + 30, date, 9);
  bytes[39] = static_cast<char>(games & 0xFF);
  bytes[40] = static_cast<char>(games >> 8);
  return std::string(bytes.data(), bytes.size());
}

// DOOR32.SYS as a BBS writes it for a telnet caller on descriptor `handle`.
void write_door32(const std::string& folder, int handle) {
  std::ofstream(folder + "/DOOR32.SYS", std::ios::binary | std::ios::trunc)
      << "2\r\n"
      << handle << "\r\n38400\r\nBench BBS\r\n1\r\nAnn Example\r\nannie\r\n50\r\n45\r\n1\r\n1\r\n";
}

// The BBS's listening socket.
using Listener = testing_support::BbsListener;

// Spawns `command` in `folder` (no terminal, standard input and output on /dev/null,
// standard error into the folder's `stderr` file) with `changes` to the environment; its
// pid, or -1.
pid_t spawn(std::vector<std::string> command, const std::string& folder,
            const EnvironmentChanges& changes) {
  std::vector<std::string> environment = environment_with(changes);
  const std::vector<char*> argv = pointers(command);
  const std::vector<char*> envp = pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "stderr", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

// Runs `runs` times: a caller connects, `prepare` writes the program's files for the
// accepted socket's descriptor, `spawn_on` starts the program with it (its pid, or -1), and
// the time from the spawn until the title's Enter prompt has reached the caller is taken;
// the program is killed after it.
std::optional<ExecTiming> time_runs(int runs, const std::function<void(int socket)>& prepare,
                                    const std::function<pid_t(int socket)>& spawn_on) {
  Listener bbs;
  if (bbs.port() == 0) return std::nullopt;
  ExecTiming timing;
  for (int run = 0; run < runs; ++run) {
    TelnetCaller caller;
    if (!caller.connect(bbs.port())) return std::nullopt;
    const int socket = bbs.accept_caller();
    if (socket < 0) return std::nullopt;
    prepare(socket);
    const auto start = Clock::now();
    const pid_t pid = spawn_on(socket);
    close(socket);  // the program holds the call now; the BBS keeps no copy
    if (pid < 0) return std::nullopt;
    const auto at = caller.wait_for(press_enter, 0, Clock::now() + title_timeout);
    const auto wall = Clock::now() - start;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!at) {
      std::fprintf(stderr, "figures_bench: no title at the caller after exec; it got:\n%s\n",
                   caller.transcript().c_str());
      return std::nullopt;
    }
    timing.sorted.push_back(wall);
    if (timing.title.empty())
      timing.title = caller.transcript().substr(0, *at + press_enter.size());
  }
  std::sort(timing.sorted.begin(), timing.sorted.end());
  return timing;
}

}  // namespace

std::string player_file_bytes(int records) {
  std::string bytes = record(0, header_marker, nullptr, 0);
  for (int n = 2; n <= records; ++n) {
    char name[26];
    std::snprintf(name, sizeof name, "PLAYER NUMBER %04d", n);
    bytes += record(static_cast<std::uint32_t>(n * 37 % 5000), name, "01/02/25", 1);
  }
  return bytes;
}

double ExecTiming::median_ms() const {
  if (sorted.empty()) return 0;
  return std::chrono::duration<double, std::milli>(sorted[sorted.size() / 2]).count();
}

std::optional<ExecTiming> time_exec_to_title(const std::string& program, const std::string& folder,
                                             const std::string& player_file, int runs) {
  const std::string path = find_program(program);
  const EnvironmentChanges changes = {{"OMPAIR_COM1", std::nullopt},
                                      {"OMPAIR_UART_3F8", std::nullopt},
                                      {"OMPAIR_FOSSIL0", std::nullopt},
                                      {"OMPAIR_CONSOLE", "none"}};
  const auto prepare = [&](int socket) {
    write_door32(folder, socket);
    std::ofstream(folder + "/OmPair.USR", std::ios::binary | std::ios::trunc) << player_file;
  };
  return time_runs(runs, prepare, [&](int) {
    return spawn({path, "DOOR32.SYS"}, folder, changes);
  });
}

std::optional<ExecTiming> time_exec_native(const std::string& native_sender,
                                           const std::string& folder, const std::string& screen,
                                           int runs) {
  const std::string screen_file = folder + "/title.screen";
  std::ofstream(screen_file, std::ios::binary | std::ios::trunc) << screen;
  return time_runs(
      runs, [](int) {},
      [&](int socket) {
        return spawn({native_sender, "--fd", std::to_string(socket), screen_file}, folder, {});
      });
}

}  // namespace bench
