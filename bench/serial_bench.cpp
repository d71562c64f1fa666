// The serial link end to end: the real door program in a play folder of its own, its COM1
// on a telnet TCP line, and a raw socket as the caller. One call measures, in this order:
//   1. echo latency at the menu prompt: a printable key, then a backspace, again and again;
//      the time from sending a key until its whole echo is back (p50, p99, max)
//   2. the CPU an idle call costs at the menu prompt, as a share of one core
//   3. a slow caller: a large OmPair.HLP shown without pauses (H NS) to a caller that reads
//      it at a fixed rate through a small window, checked byte for byte, and the door's
//      CPU share meanwhile
//   4. throughput: the same file to a caller that reads as fast as it can, in bytes per
//      second and door CPU per byte, checked byte for byte
// It prints one line per figure and asserts nothing. The caller's receive buffer is small
// from the start, so that its window stays small (it is enlarged for the throughput); the
// door's own socket still takes a good part of the file at once (Linux grows a socket's
// send buffer up to net.ipv4.tcp_wmem), and the door then waits at its Enter prompt.
//
//   serial_bench [--quick] [--console] [--program PATH] [--data DIR] [--keys N]
//                [--idle-seconds N] [--file-kb N] [--slow-kb N] [--slow-rate BYTES_PER_SECOND]
// --quick: 2000 keys, 5 s idle, a 100 kB slow transfer. --console: the sysop's console on
// (ncurses on a pseudo-terminal that a thread drains), else OMPAIR_CONSOLE=none.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/door_call.h"
#include "bench/door_process.h"
#include "bench/play_folder.h"
#include "bench/sysop_terminal.h"
#include "tests/support/telnet_caller.h"

namespace {

using std::chrono::duration;
using std::chrono::nanoseconds;
using testing_support::Clock;

constexpr std::string_view name_prompt = "Please enter first and last name (MAX 25) ->";
constexpr std::string_view press_enter = " Press (Enter) to continue: ";
constexpr std::string_view menu_prompt = "Enter Command? ";
constexpr std::string_view goodbye = "Returning to system";
constexpr std::string_view backspace_echo = "\b \b";
constexpr auto step_timeout = std::chrono::seconds{10};
// The slow caller's window: a small receive buffer, so that the door has to wait for its
// caller once its own socket is full.
constexpr int slow_receive_buffer = 16 * 1024;
constexpr int fast_receive_buffer = 4 * 1024 * 1024;
// The slow caller reads in pieces of about a tenth of a second's worth.
constexpr int slow_reads_per_second = 10;

struct Options {
  std::string program = OMPAIR_PROGRAM;
  std::string data = std::string(OMPAIR_SOURCE_TREE) + "/data";
  int keys = 10'000;
  int idle_seconds = 60;
  std::size_t file_bytes = 1024 * 1024;
  std::size_t slow_bytes = 1024 * 1024;
  std::size_t slow_rate = 10'000;
  bool console = false;
};

// The command line; false (after a usage line) when it cannot be read.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const bool has_value = i + 1 < argc;
    const auto number = [&] { return std::strtoull(argv[++i], nullptr, 10); };
    if (flag == "--quick") {
      options.keys = 2000;
      options.idle_seconds = 5;
      options.slow_bytes = 100 * 1024;
    } else if (flag == "--console") {
      options.console = true;
    } else if (flag == "--program" && has_value) {
      options.program = argv[++i];
    } else if (flag == "--data" && has_value) {
      options.data = argv[++i];
    } else if (flag == "--keys" && has_value) {
      options.keys = static_cast<int>(number());
    } else if (flag == "--idle-seconds" && has_value) {
      options.idle_seconds = static_cast<int>(number());
    } else if (flag == "--file-kb" && has_value) {
      options.file_bytes = number() * 1024;
    } else if (flag == "--slow-kb" && has_value) {
      options.slow_bytes = number() * 1024;
    } else if (flag == "--slow-rate" && has_value) {
      options.slow_rate = std::max<std::size_t>(1, number());
    } else {
      std::fprintf(
          stderr,
          "usage: serial_bench [--quick] [--console] [--program PATH] [--data DIR] [--keys N] "
          "[--idle-seconds N] [--file-kb N] [--slow-kb N] [--slow-rate B/s]\n");
      return false;
    }
  }
  options.keys += options.keys % 2;  // whole pairs: the prompt's line ends empty
  options.slow_bytes = std::min(options.slow_bytes, options.file_bytes);
  return true;
}

// Spans as seconds and as milliseconds, for the figures.
double seconds(nanoseconds span) { return duration<double>(span).count(); }
double milliseconds(nanoseconds span) { return duration<double, std::milli>(span).count(); }

// The CPU time this thread has used.
nanoseconds thread_cpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds{ts.tv_sec} + nanoseconds{ts.tv_nsec};
}

// Sleeps in ppoll() one timer tick (65536/1193182 s) at a time for `span`; the CPU time
// that took: the least an idle door that wakes for every tick can cost on this machine.
nanoseconds tick_floor(nanoseconds span) {
  constexpr long pit_input_hz = 1'193'182;
  constexpr long pit_divisor = 65'536;
  constexpr long tick_ns = pit_divisor * 1'000'000'000 / pit_input_hz;
  const auto before = thread_cpu();
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    const timespec tick{0, tick_ns};
    ppoll(nullptr, 0, &tick, nullptr);
  }
  return thread_cpu() - before;
}

// The door's CPU over a stretch of wall time, as a percentage of one core.
double cpu_share(const bench::ProcessUsage& before, const bench::ProcessUsage& after,
                 nanoseconds wall) {
  return 100.0 * seconds(after.cpu - before.cpu) / seconds(wall);
}

// One call of the door and the caller on it.
class Call {
 public:
  explicit Call(bench::DoorProcess& door) : door_(door) {}

  // Connects, gives the caller's name and passes the title to the menu prompt.
  bool log_in() {
    if (!caller_.connect(door_.port(), slow_receive_buffer)) {
      return fail("cannot connect to the door");
    }
    if (!expect(name_prompt)) return fail("no name prompt");
    caller_.send("John Doe\r");
    if (!expect(press_enter)) return fail("no title screen");
    return to_menu("\r");
  }

  // Sends `keys` and waits for the menu's prompt after them.
  bool to_menu(std::string_view keys) {
    caller_.send(keys);
    return expect(menu_prompt) || fail("no menu prompt");
  }

  // Figure 1: printable key and backspace in turn, each timed to its whole echo.
  bool echo_latency(int keys) {
    std::vector<nanoseconds> times;
    times.reserve(static_cast<std::size_t>(keys));
    for (int i = 0; i < keys; ++i) {
      const bool printable = i % 2 == 0;
      const std::size_t from = caller_.transcript().size();
      const auto sent = Clock::now();
      caller_.send(printable ? "a" : "\b");
      if (!caller_.wait_for(printable ? "a" : backspace_echo, from, Clock::now() + step_timeout)) {
        return fail("a key was not echoed");
      }
      times.push_back(Clock::now() - sent);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
      return milliseconds(
          times[static_cast<std::size_t>(share * static_cast<double>(times.size() - 1))]);
    };
    std::printf(
        "echo latency    %6d keys   p50 %.3f ms   p99 %.3f ms   max %.3f ms   (target p99 < 1 "
        "ms)\n",
        keys, at(0.50), at(0.99), milliseconds(times.back()));
    return true;
  }

  // Figure 2: the door's CPU while the caller does nothing at the menu prompt, beside the
  // floor of this machine: what merely waking once a timer tick costs a thread here.
  void idle_cpu(int idle_seconds) {
    if (idle_seconds <= 0) return;
    const auto before = door_.cpu();
    const auto start = Clock::now();
    const auto floor = tick_floor(std::chrono::seconds{idle_seconds});
    const auto wall = Clock::now() - start;
    const auto after = door_.cpu();
    std::printf(
        "idle call       %6d s      CPU %.4f %% of a core   (%.3f ms, %.1f wake-ups/s; a bare "
        "wake-up per tick costs %.4f %% here; target < 0.1 %%)\n",
        idle_seconds, cpu_share(before, after, wall), milliseconds(after.cpu - before.cpu),
        static_cast<double>(after.wakeups - before.wakeups) / seconds(wall),
        100.0 * seconds(floor) / seconds(wall));
  }

  // Figure 4: the help file without pauses, read as fast as the socket gives it.
  bool throughput(const std::string& expected) {
    caller_.set_receive_buffer(fast_receive_buffer);
    const auto start_cpu = door_.cpu();
    const auto start = Clock::now();
    const auto text_at = ask_for_help(expected);
    if (!text_at) return false;
    while (caller_.transcript().size() < *text_at + expected.size()) {
      if (!caller_.read_some(Clock::now() + step_timeout)) return fail("the file stopped");
    }
    const auto wall = Clock::now() - start;
    const auto end_cpu = door_.cpu();
    const bool intact = caller_.transcript().compare(*text_at, expected.size(), expected) == 0;
    const double bytes = static_cast<double>(expected.size());
    std::printf(
        "throughput      %6zu kB    %.2f MB/s   door CPU %.0f %% (%.0f %% in the kernel), %.0f ns "
        "a byte   text %s   (target >= 10 MB/s)\n",
        expected.size() / 1024, bytes / seconds(wall) / 1e6, cpu_share(start_cpu, end_cpu, wall),
        100.0 * seconds(end_cpu.system - start_cpu.system) / seconds(wall),
        static_cast<double>((end_cpu.cpu - start_cpu.cpu).count()) / bytes,
        intact ? "intact" : "DAMAGED");
    if (!intact) report_damage(*text_at, expected);
    return finish_help(*text_at + expected.size());
  }

  // Figure 3: the first `bytes` of the help file at `rate` bytes a second, then the rest
  // at full speed.
  bool slow_caller(const std::string& expected, std::size_t bytes, std::size_t rate) {
    const auto text_at = ask_for_help(expected);
    if (!text_at) return false;
    const auto start_cpu = door_.cpu();
    const auto start = Clock::now();
    const std::size_t piece = std::max<std::size_t>(1, rate / slow_reads_per_second);
    std::size_t taken = caller_.transcript().size() - *text_at;
    while (taken < bytes) {
      // Reading waits until the rate allows a whole piece.
      const auto due = start + std::chrono::duration_cast<Clock::duration>(duration<double>(
                                   static_cast<double>(taken + piece) / static_cast<double>(rate)));
      std::this_thread::sleep_until(due);
      const std::size_t limit = std::min(piece, bytes - taken);
      std::size_t got = 0;
      while (got < limit) {
        const auto n = caller_.read_some(Clock::now() + step_timeout, limit - got);
        if (!n || *n == 0) return fail("the file stopped");
        got += *n;
      }
      taken += got;
    }
    const auto wall = Clock::now() - start;
    const auto end_cpu = door_.cpu();
    // The rest at full speed: a window smaller than the loopback's segments would crawl.
    caller_.set_receive_buffer(fast_receive_buffer);
    while (caller_.transcript().size() < *text_at + expected.size()) {
      if (!caller_.read_some(Clock::now() + step_timeout)) return fail("the file stopped");
    }
    const bool intact = caller_.transcript().compare(*text_at, expected.size(), expected) == 0;
    std::printf(
        "slow caller     %6zu kB    at %zu B/s for %.1f s   door CPU %.3f %% of a core (%.1f "
        "wake-ups/s)   text %s   (target < 2 %%)\n",
        bytes / 1024, rate, seconds(wall), cpu_share(start_cpu, end_cpu, wall),
        static_cast<double>(end_cpu.wakeups - start_cpu.wakeups) / seconds(wall),
        intact ? "intact" : "DAMAGED");
    if (!intact) report_damage(*text_at, expected);
    return finish_help(*text_at + expected.size());
  }

  // Quits to the BBS.
  bool quit() {
    caller_.send("Q\r");
    return expect(goodbye) || fail("no goodbye");
  }

 private:
  // Waits for `text` after everything read so far was searched.
  bool expect(std::string_view text) {
    const auto at = caller_.wait_for(text, searched_, Clock::now() + step_timeout);
    if (!at) return false;
    searched_ = *at + text.size();
    return true;
  }

  // Says what went wrong, with the last bytes the caller saw (controls as \xNN); false.
  bool fail(const char* what) {
    std::fprintf(stderr, "serial_bench: %s; the caller's last bytes:\n%s\n", what,
                 bench::transcript_tail(caller_.transcript()).c_str());
    return false;
  }

  // H NS at the menu; where the file's text starts in the transcript.
  std::optional<std::size_t> ask_for_help(const std::string& expected) {
    caller_.send("H NS\r");
    const std::string_view first_line(expected.data(), std::min<std::size_t>(expected.size(), 40));
    const auto at = caller_.wait_for(first_line, searched_, Clock::now() + step_timeout);
    if (!at) fail("the help file did not start");
    return at;
  }

  // After the file's text (which ends at `text_end`): the Enter prompt, Enter, and the
  // menu again. Whatever else the door sent meanwhile (a bell) may follow the prompt.
  bool finish_help(std::size_t text_end) {
    searched_ = text_end;
    if (!expect(press_enter)) return fail("no Enter prompt after the file");
    return to_menu("\r");
  }

  // Says where the text that arrived first differs from the file's.
  void report_damage(std::size_t text_at, const std::string& expected) {
    const auto& t = caller_.transcript();
    std::size_t i = 0;
    while (i < expected.size() && t[text_at + i] == expected[i]) ++i;
    std::fprintf(stderr, "  first difference at byte %zu of the file\n", i);
  }

  bench::DoorProcess& door_;
  testing_support::TelnetCaller caller_;
  std::size_t searched_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;
  bench::PlayFolder folder(options.data);
  if (folder.path().empty()) {
    std::fprintf(stderr, "serial_bench: cannot make a play folder\n");
    return 1;
  }
  const std::string help = folder.write_help_file(options.file_bytes);
  std::optional<bench::SysopTerminal> terminal;
  if (options.console) {
    terminal.emplace();
    if (terminal->path().empty()) {
      std::fprintf(stderr, "serial_bench: no pseudo-terminal for the console\n");
      return 1;
    }
  }
  bench::DoorProcess door;
  if (!door.start(options.program, folder.path(), terminal ? terminal->path() : "none")) return 1;
  std::printf("The door over TCP with telnet, a raw socket as caller, console %s (%s):\n",
              terminal ? "on a pseudo-terminal" : "none", options.program.c_str());
  std::fflush(stdout);

  Call call(door);
  bool ok = call.log_in() && call.echo_latency(options.keys);
  std::fflush(stdout);
  if (ok) call.idle_cpu(options.idle_seconds);
  std::fflush(stdout);
  ok = ok && call.slow_caller(help, options.slow_bytes, options.slow_rate);
  std::fflush(stdout);
  ok = ok && call.throughput(help);
  ok = ok && call.quit();
  const int status = door.finish(std::chrono::seconds{10});
  if (!ok || status != 0)
    std::fprintf(stderr, "serial_bench: the door ended with status %d\n", status);
  return ok ? 0 : 1;
}
