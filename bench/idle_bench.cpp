// How much CPU an idle door costs: a machine on the real clock runs the loop a door runs at
// a prompt (a keyboard check and a time-of-day read, over and over) for a number of
// seconds, once with no console and once with the ncurses console on a pseudo-terminal,
// and prints the CPU time it took as a share of one core.
//
//   idle_bench [seconds]     (default 60)
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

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
  dos_print(machine, "\x1b[2J\x1b[1;33mOmPair\x1b[0m is waiting at a prompt.\r\nCommand: ");

  const double cpu_before = thread_cpu_seconds();
  const double process_before = process_cpu_seconds();
  const auto end = clock.now() + std::chrono::seconds{seconds};
  std::uint64_t polls = 0;
  while (clock.now() < end) {
    pc::Regs key;
    key.set_ah(0x01);
    machine.int86(0x16, key);
    pc::Regs time;
    time.set_ah(0x2C);
    machine.int86(0x21, time);
    ++polls;
  }
  const double cpu = thread_cpu_seconds() - cpu_before;
  const double process = process_cpu_seconds() - process_before;
  const auto& stats = machine.stats();
  std::printf(
      "%-28s  %3d s  machine CPU %8.2f ms = %6.3f %% of a core  (process %7.2f ms)  "
      "polls %llu  sleeps %llu (%.1f/s)  ticks %u\n",
      label, seconds, cpu * 1e3, cpu / seconds * 100.0, process * 1e3,
      static_cast<unsigned long long>(polls), static_cast<unsigned long long>(stats.idle_waits),
      static_cast<double>(stats.idle_waits) / seconds, machine.bios_ticks());
  if (console) machine.remove_endpoint(*console);
}

// The floor: what merely waking once a timer tick costs this machine's kernel, with no
// virtual PC at all. The machine's own share is what it spends above this.
void measure_floor(int seconds) {
  const double before = thread_cpu_seconds();
  const long ticks = static_cast<long>(seconds) * pc::Pit::input_hz / pc::Pit::divisor;
  for (long i = 0; i < ticks; ++i) {
    timespec tick{0, static_cast<long>(pc::Pit::period_whole_ns)};
    ppoll(nullptr, 0, &tick, nullptr);
  }
  const double cpu = thread_cpu_seconds() - before;
  std::printf("%-28s  %3d s  CPU %8.2f ms = %6.3f %% of a core  (%ld sleeps of one tick)\n",
              "floor: bare ppoll per tick", seconds, cpu * 1e3, cpu / seconds * 100.0, ticks);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  std::printf("Idle door at a prompt (int 16h 01h + int 21h 2Ch in a loop), real clock:\n");
  measure_floor(seconds);
  measure("no console", nullptr, seconds);
  bench::SysopTerminal pty;
  if (pty.path().empty()) {
    std::printf("ncurses console: no pseudo-terminal available\n");
    return 0;
  }
  if (std::getenv("TERM") == nullptr) setenv("TERM", "xterm-256color", 1);
  measure("ncurses console on a pty", pty.path().c_str(), seconds);
  return 0;
}
