// How much an idle door costs. A machine on the real clock runs the loop a door runs at a
// prompt (a key check and a time-of-day read, over and over) for a number of seconds,
// once with no console and once with the ncurses console on a pseudo-terminal, and prints
// the CPU time it took as a share of one core, its wake-ups a second (its idle waits) and
// whether every timer tick came. Beside it, the floor: a bare ppoll() per timer tick, and
// one per stretched idle wait.
//
//   idle_bench [seconds] [--nodes N] [--door PROGRAM DATA_DIR]     (default 60 s)
//
// --nodes N: also N such machines at once, each in a process of its own: their CPU
// together as a share of one core, and per machine. --door: also the real program, N
// local calls (1 without --nodes) with no console, each at its first prompt with nobody
// typing, in one play folder made from DATA_DIR: CPU per node and all together, wake-ups
// a second and Pss per node (from /proc/<pid>/smaps_rollup).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/sysop_terminal.h"
#include "host/console.h"
#include "host/real_clock.h"
#include "platform/machine.h"

namespace {

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void dos_print(pc::Machine& m, std::string_view text) {
  for (const char c : text) {
    pc::Regs regs;
    regs.set_ah(0x02);
    regs.set_dl(static_cast<std::uint8_t>(c));
    m.int86(0x21, regs);
  }
}

// What one idle machine did.
struct IdleRun {
  double cpu_seconds = 0;
  double process_seconds = 0;
  std::uint64_t polls = 0;
  std::uint64_t waits = 0;
  std::uint64_t ticks = 0;
  std::uint64_t ticks_due = 0;  // whole timer periods in the run: the ticks owed
};

// The idle loop on a machine for `seconds`.
IdleRun run_idle(pc::Machine& machine, host::RealClock& clock, int seconds) {
  dos_print(machine, "\x1b[2J\x1b[1;33mOmPair\x1b[0m is waiting at a prompt.\r\nCommand: ");
  IdleRun run;
  const double cpu_before = thread_cpu_seconds();
  const double process_before = process_cpu_seconds();
  const std::uint64_t waits_before = machine.stats().idle_waits;
  const std::uint32_t ticks_before = machine.bios_ticks();
  const auto start = clock.now();
  const auto end = start + std::chrono::seconds{seconds};
  while (clock.now() < end) {
    pc::Regs key;
    key.set_ah(0x01);
    machine.int86(0x16, key);
    pc::Regs time;
    time.set_ah(0x2C);
    machine.int86(0x21, time);
    ++run.polls;
  }
  run.cpu_seconds = thread_cpu_seconds() - cpu_before;
  run.process_seconds = process_cpu_seconds() - process_before;
  run.waits = machine.stats().idle_waits - waits_before;
  run.ticks = machine.bios_ticks() - ticks_before;
  // The ticks that fell due in the run, give or take the one in flight at either end.
  run.ticks_due = static_cast<std::uint64_t>(
      (clock.now() - start).count() * pc::Pit::period_denominator / pc::Pit::period_numerator);
  return run;
}

void measure(const char* label, const char* console_setting, int seconds) {
  host::RealClock clock;
  pc::Machine machine{clock};
  std::unique_ptr<host::Console> console;
  if (console_setting != nullptr) {
    console = host::open_console(machine, console_setting);
    if (!console) {
      std::printf("%-28s  (console could not be opened)\n", label);
      return;
    }
    machine.add_endpoint(*console);
  }
  const IdleRun run = run_idle(machine, clock, seconds);
  std::printf(
      "%-28s  %3d s  machine CPU %8.2f ms = %6.4f %% of a core  (process %7.2f ms)  "
      "polls %llu  wake-ups %llu (%.2f/s)  ticks %llu of %llu due\n",
      label, seconds, run.cpu_seconds * 1e3, run.cpu_seconds / seconds * 100.0,
      run.process_seconds * 1e3, static_cast<unsigned long long>(run.polls),
      static_cast<unsigned long long>(run.waits), static_cast<double>(run.waits) / seconds,
      static_cast<unsigned long long>(run.ticks), static_cast<unsigned long long>(run.ticks_due));
  if (console) machine.remove_endpoint(*console);
}

// The floor: what merely waking once every `ticks` timer ticks costs this machine's
// kernel, with no virtual PC at all. The machine's own share is what it spends above this.
void measure_floor(int seconds, long ticks) {
  const double before = thread_cpu_seconds();
  const long wakes = static_cast<long>(seconds) * pc::Pit::input_hz / pc::Pit::divisor / ticks;
  const timespec sleep{0, static_cast<long>(pc::Pit::period_whole_ns * ticks)};
  for (long i = 0; i < wakes; ++i) ppoll(nullptr, 0, &sleep, nullptr);
  const double cpu = thread_cpu_seconds() - before;
  std::printf(
      "floor: bare ppoll per %2ld tick%s  %3d s  CPU %8.2f ms = %6.4f %% of a core  (%.2f/s)\n",
      ticks, ticks == 1 ? " " : "s", seconds, cpu * 1e3, cpu / seconds * 100.0,
      static_cast<double>(wakes) / seconds);
}

// The idle loop on `count` machines at once, one process each.
void measure_machines(int count, int seconds) {
  std::vector<pid_t> children;
  std::vector<int> results;
  for (int i = 0; i < count; ++i) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      break;
    }
    if (pid == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      host::RealClock clock;
      pc::Machine machine{clock};
      const IdleRun run = run_idle(machine, clock, seconds);
      const ssize_t written = write(fds[1], &run, sizeof run);
      _exit(written == sizeof run ? 0 : 1);
    }
    close(fds[1]);
    children.push_back(pid);
    results.push_back(fds[0]);
  }
  IdleRun total;
  int reported = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    IdleRun run;
    if (read(results[i], &run, sizeof run) == sizeof run) {
      total.cpu_seconds += run.cpu_seconds;
      total.waits += run.waits;
      total.ticks += run.ticks;
      total.ticks_due += run.ticks_due;
      ++reported;
    }
    close(results[i]);
    waitpid(children[i], nullptr, 0);
  }
  if (reported == 0) {
    std::printf("%d machines: none reported\n", count);
    return;
  }
  std::printf(
      "%5d machines in processes  %3d s  together %7.4f %% of a core  per machine %7.5f %%  "
      "wake-ups %.2f/s each  ticks %llu of %llu due\n",
      reported, seconds, total.cpu_seconds / seconds * 100.0,
      total.cpu_seconds / seconds * 100.0 / reported,
      static_cast<double>(total.waits) / seconds / reported,
      static_cast<unsigned long long>(total.ticks),
      static_cast<unsigned long long>(total.ticks_due));
}

// ---- the real program --------------------------------------------------------------------

// A local call (no port), 60 minutes.
constexpr char local_generic_sys[] = "SYSOP\r\nCOM0:\r\n60\r\n";

// A number from a "Name:   value" line of a /proc file, or 0.
std::uint64_t proc_field(pid_t pid, const char* file, std::string_view name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size(), name) == 0) {
      std::uint64_t value = 0;
      std::istringstream(line.substr(name.size())) >> value;
      return value;
    }
  }
  return 0;
}

double cpu_seconds_of(pid_t pid) {
  clockid_t clock{};
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void measure_doors(const std::string& program, const std::string& data, int count, int seconds) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "ompair-idle-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(data, error)) {
    fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(), error);
  }
  std::ofstream(folder + "/GENERIC.SYS", std::ios::binary) << local_generic_sys;
  // Each door holds a few descriptors; a thousand of them are many processes, not many files.
  std::vector<pid_t> doors;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      setsid();
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      if (chdir(folder.c_str()) != 0) _exit(127);
      setenv("OMPAIR_CONSOLE", "none", 1);
      execl(program.c_str(), program.c_str(), "GENERIC.SYS", static_cast<char*>(nullptr));
      _exit(127);
    }
    doors.push_back(pid);
  }
  // Started and at their prompt: a few seconds, more for many.
  std::this_thread::sleep_for(std::chrono::seconds{3} + std::chrono::milliseconds{5} * count);
  const auto sample = [&](double& cpu, std::uint64_t& wakeups) {
    cpu = 0;
    wakeups = 0;
    for (const pid_t pid : doors) {
      cpu += cpu_seconds_of(pid);
      wakeups += proc_field(pid, "status", "voluntary_ctxt_switches:");
    }
  };
  double cpu_before = 0;
  std::uint64_t wakeups_before = 0;
  sample(cpu_before, wakeups_before);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds{seconds});
  double cpu_after = 0;
  std::uint64_t wakeups_after = 0;
  sample(cpu_after, wakeups_after);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::uint64_t pss_kb = 0;
  std::uint64_t anon_kb = 0;
  int alive = 0;
  for (const pid_t pid : doors) {
    const std::uint64_t pss = proc_field(pid, "smaps_rollup", "Pss:");
    if (pss == 0) continue;
    pss_kb += pss;
    anon_kb += proc_field(pid, "smaps_rollup", "Pss_Anon:");
    ++alive;
  }
  for (const pid_t pid : doors) kill(pid, SIGTERM);
  for (const pid_t pid : doors) waitpid(pid, nullptr, 0);
  fs::remove_all(folder, error);
  if (alive == 0) {
    std::printf("real door: none at its prompt (%s)\n", program.c_str());
    return;
  }
  const double cpu = cpu_after - cpu_before;
  std::printf(
      "%5d real doors, local, idle  %3.0f s  together %7.4f %% of a core  per node %7.5f %%  "
      "wake-ups %.2f/s each  Pss %.0f kB each (anonymous %.0f kB)\n",
      alive, wall, cpu / wall * 100.0, cpu / wall * 100.0 / alive,
      static_cast<double>(wakeups_after - wakeups_before) / wall / alive,
      static_cast<double>(pss_kb) / alive, static_cast<double>(anon_kb) / alive);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  int nodes = 0;
  std::string program;
  std::string data;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--nodes" && i + 1 < argc) {
      nodes = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--door" && i + 2 < argc) {
      program = argv[++i];
      data = argv[++i];
    } else {
      seconds = std::max(1, std::atoi(argv[i]));
    }
  }
  std::printf("Idle door at a prompt (int 16h 01h + int 21h 2Ch in a loop), real clock:\n");
  measure_floor(seconds, 1);
  measure_floor(seconds, pc::Machine::stretched_wait_ticks);
  measure("no console", nullptr, seconds);
  if (nodes > 0) measure_machines(nodes, seconds);
  if (!program.empty()) measure_doors(program, data, nodes > 0 ? nodes : 1, seconds);
  std::fflush(stdout);
  bench::SysopTerminal pty;
  if (pty.path().empty()) {
    std::printf("ncurses console: no pseudo-terminal available\n");
    return 0;
  }
  if (std::getenv("TERM") == nullptr) setenv("TERM", "xterm-256color", 1);
  measure("ncurses console on a pty", pty.path().c_str(), seconds);
  return 0;
}
