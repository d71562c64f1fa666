// The figures of the door near its physical limits, each beside its reference measured in
// the same run, one line each (name, ours, reference, unit, what the reference is):
//   idle     the door at its menu prompt (console none, a telnet caller doing nothing): its
//            share of a core and wake-ups a second, beside a bare ppoll() per timer tick
//            (native_ticker); its Pss beside that bare process's
//   echo     key to echo at the menu prompt, p50 and p99, and the door's CPU per key, beside
//            a native C echo server on the same kind of TCP socket (native_echo)
//   output   a 1 MB help file shown with H NS, read as fast as it comes: MB/s and the
//            door's share of a core, beside a native C sender (native_sender)
//   nodes    that many more idle doors as processes, each with a caller at its menu prompt:
//            their CPU and wake-ups together, their mean Pss, and the echo again beside them
//   exec     exec to the title screen at the caller, handed over as a BBS does (DOOR32.SYS
//            naming the caller's socket), with an empty and with a full player file (1599
//            records), beside the native sender spawned the same way writing the same screen
//   callgrind  instructions per byte shown, UART and FOSSIL (PORT:F:1), console off and on,
//            beside the native sender's, when valgrind is installed
//   DOSBox   POLLKEYS.COM (a DOS program polling the keyboard as a door does) in DOSBox: its
//            share of a core and Pss beside the idle door's, when DOSBox is installed
// It asserts nothing; it ends with status 1 when a part could not be measured.
//
//   figures_bench [--quick] [--program PATH] [--data DIR] [--keys N] [--key-pause-us N]
//                 [--idle-seconds N] [--nodes N] [--runs N] [--no-callgrind]
//                 [--keep-callgrind DIR]
// --quick: 2000 keys, 5 s idle, 10 exec runs, 3 help files, smaller callgrind files. Keys
// are 1 ms apart unless --key-pause-us says otherwise. --keep-callgrind copies each
// callgrind run's file into DIR, for callgrind_annotate.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/callgrind_figure.h"
#include "bench/child_process.h"
#include "bench/door_call.h"
#include "bench/door_process.h"
#include "bench/dosbox_figure.h"
#include "bench/echo_timing.h"
#include "bench/exec_title.h"
#include "bench/figure_line.h"
#include "bench/idle_nodes.h"
#include "bench/play_folder.h"

namespace {

using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

constexpr std::size_t help_bytes = 1024 * 1024;
constexpr int full_player_file = 1599;
constexpr char native_listening[] = "waits for a caller on 127.0.0.1:";
constexpr char ticker_is[] = "bare ppoll per tick (18.2 Hz)";
constexpr char echo_is[] = "native C echo server";
constexpr char sender_is[] = "native C sender";
constexpr char spawned_is[] = "native C sender, same hand-over";

struct Options {
  std::string program = OMPAIR_PROGRAM;
  std::string data = std::string(OMPAIR_SOURCE_TREE) + "/data";
  bool quick = false;
  int keys = 10'000;
  std::chrono::microseconds key_pause{1000};
  int idle_seconds = 30;
  int nodes = 250;
  int exec_runs = 40;
  int output_runs = 5;
  bool callgrind = true;
  std::size_t callgrind_small = 128 * 1024;
  std::size_t callgrind_large = 1024 * 1024;
  std::string keep_callgrind;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const bool has_value = i + 1 < argc;
    const auto number = [&] { return static_cast<int>(std::strtol(argv[++i], nullptr, 10)); };
    if (flag == "--quick") {
      options.quick = true;
      options.keys = 2000;
      options.idle_seconds = 5;
      options.exec_runs = 10;
      options.output_runs = 3;
      options.callgrind_small = 32 * 1024;
      options.callgrind_large = 160 * 1024;
    } else if (flag == "--program" && has_value) {
      options.program = argv[++i];
    } else if (flag == "--data" && has_value) {
      options.data = argv[++i];
    } else if (flag == "--keys" && has_value) {
      options.keys = std::max(2, number());
    } else if (flag == "--key-pause-us" && has_value) {
      options.key_pause = std::chrono::microseconds{std::max(0, number())};
    } else if (flag == "--idle-seconds" && has_value) {
      options.idle_seconds = std::max(1, number());
    } else if (flag == "--nodes" && has_value) {
      options.nodes = std::max(0, number());
    } else if (flag == "--runs" && has_value) {
      options.exec_runs = std::max(1, number());
    } else if (flag == "--no-callgrind") {
      options.callgrind = false;
    } else if (flag == "--keep-callgrind" && has_value) {
      options.keep_callgrind = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: figures_bench [--quick] [--program PATH] [--data DIR] [--keys N] "
                   "[--key-pause-us N] [--idle-seconds N] [--nodes N] [--runs N] [--no-callgrind] "
                   "[--keep-callgrind DIR]\n");
      return false;
    }
  }
  return true;
}

double seconds(nanoseconds span) { return std::chrono::duration<double>(span).count(); }
double microseconds(nanoseconds span) {
  return std::chrono::duration<double, std::micro>(span).count();
}
double megabytes(double kb) { return kb / 1024.0; }

// Enough descriptors for every node's caller and pipe.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Starts a native reference program (and waits until it listens when it says a port).
bool start_native(bench::ChildProcess& process, std::vector<std::string> command, bool listens) {
  bench::Launch launch;
  launch.command = std::move(command);
  if (listens) launch.listening = native_listening;
  return process.start(launch);
}

// The shares of a core and wake-ups a second of the door (or nodes) and the ticker over
// `span` of doing nothing.
struct IdleFigures {
  double ours_percent = 0;
  double ours_wakeups = 0;
  double ticker_percent = 0;
  double ticker_wakeups = 0;
};

template <class Ours>
IdleFigures measure_idle(const Ours& ours, const bench::ChildProcess& ticker,
                         std::chrono::seconds span) {
  const auto ours_before = ours.usage();
  const auto ticker_before = ticker.usage();
  const auto start = Clock::now();
  std::this_thread::sleep_for(span);
  const auto wall = Clock::now() - start;
  const auto ours_after = ours.usage();
  const auto ticker_after = ticker.usage();
  return {bench::core_percent(ours_after.cpu - ours_before.cpu, wall),
          static_cast<double>(ours_after.wakeups - ours_before.wakeups) / seconds(wall),
          bench::core_percent(ticker_after.cpu - ticker_before.cpu, wall),
          static_cast<double>(ticker_after.wakeups - ticker_before.wakeups) / seconds(wall)};
}

// The door as something measure_idle() reads.
struct DoorUsage {
  const bench::DoorProcess& door;
  bench::ProcessUsage usage() const { return door.cpu(); }
};

// Key to echo on the door and on the native echo server, one after the other, and each
// one's CPU per key; false when an echo did not come.
bool echo_figures(bench::DoorCall& door_call, const bench::DoorProcess& door,
                  bench::DoorCall& echo_call, const bench::ChildProcess& echo,
                  const Options& options, std::string_view beside) {
  const auto door_before = door.cpu();
  const auto ours = bench::time_echoes(door_call.caller(), options.keys, options.key_pause);
  const auto door_after = door.cpu();
  const auto echo_before = echo.usage();
  const auto theirs = bench::time_echoes(echo_call.caller(), options.keys, options.key_pause);
  const auto echo_after = echo.usage();
  if (!ours || !theirs) return false;
  const std::string suffix(beside);
  bench::print_figure("key -> echo p50" + suffix, ours->percentile_us(0.50),
                      theirs->percentile_us(0.50), "us", echo_is, 1);
  bench::print_figure("key -> echo p99" + suffix, ours->percentile_us(0.99),
                      theirs->percentile_us(0.99), "us", echo_is, 1);
  const double count = static_cast<double>(ours->sorted.size());
  bench::print_figure("CPU per echoed key" + suffix,
                      microseconds(door_after.cpu - door_before.cpu) / count,
                      microseconds(echo_after.cpu - echo_before.cpu) / count, "us", echo_is, 1);
  return true;
}

// The median of `values`.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The help file shown with H NS and the native sender's file, `runs` times each in turn:
// MB/s and CPU share (medians).
bool output_figures(bench::DoorCall& door_call, const bench::DoorProcess& door,
                    const bench::ChildProcess& sender, const std::string& help, int runs) {
  bench::DoorCall sender_call;
  if (!sender_call.connect(sender.port())) return false;
  std::vector<double> ours_rate, theirs_rate, ours_cpu, theirs_cpu;
  const double bytes = static_cast<double>(help.size());
  for (int run = 0; run < runs; ++run) {
    const auto door_before = door.cpu();
    const auto ours = door_call.show_help(help);
    const auto door_after = door.cpu();
    const auto sender_before = sender.usage();
    const auto theirs = sender_call.receive("\r", help);
    const auto sender_after = sender.usage();
    if (!ours || !theirs) return false;
    ours_rate.push_back(bytes / seconds(*ours) / 1e6);
    theirs_rate.push_back(bytes / seconds(*theirs) / 1e6);
    ours_cpu.push_back(bench::core_percent(door_after.cpu - door_before.cpu, *ours));
    theirs_cpu.push_back(bench::core_percent(sender_after.cpu - sender_before.cpu, *theirs));
  }
  bench::print_figure("1 MB help (H NS) throughput", median(ours_rate), median(theirs_rate), "MB/s",
                      sender_is, 1);
  bench::print_figure("1 MB help (H NS) CPU meanwhile", median(ours_cpu), median(theirs_cpu),
                      "% of a core", sender_is, 0);
  return true;
}

// Exec to title with an empty and a full player file, beside the native sender.
bool exec_figures(const Options& options) {
  bench::PlayFolder folder(options.data);
  if (folder.path().empty()) return false;
  const auto empty = bench::time_exec_to_title(options.program, folder.path(),
                                               bench::player_file_bytes(1), options.exec_runs);
  const auto full = empty ? bench::time_exec_to_title(options.program, folder.path(),
                                                      bench::player_file_bytes(full_player_file),
                                                      options.exec_runs)
                          : std::nullopt;
  const auto native =
      full ? bench::time_exec_native(NATIVE_SENDER, folder.path(), empty->title, options.exec_runs)
           : std::nullopt;
  if (!native) return false;
  bench::print_figure("exec -> title, empty player file (p50)", empty->median_ms(),
                      native->median_ms(), "ms", spawned_is, 2);
  bench::print_figure("exec -> title, 1599 records (p50)", full->median_ms(), native->median_ms(),
                      "ms", spawned_is, 2);
  return true;
}

// Instructions per byte shown under callgrind: the four door paths and the native sender,
// side by side (each a process of its own, so they run at once).
bool callgrind_figures(const Options& options) {
  const std::string valgrind = bench::find_program("valgrind");
  if (valgrind.empty()) {
    bench::print_figure_note("callgrind: valgrind not installed");
    return true;
  }
  const bench::CallgrindSetup setup{valgrind, options.data, options.callgrind_small,
                                    options.callgrind_large, options.keep_callgrind};
  struct Path {
    const char* name;
    bool fossil;
    bool console;
    std::optional<double> result;
  };
  std::array<Path, 4> paths{{{"instructions per byte, UART, console off", false, false, {}},
                             {"instructions per byte, UART, console on", false, true, {}},
                             {"instructions per byte, FOSSIL, console off", true, false, {}},
                             {"instructions per byte, FOSSIL, console on", true, true, {}}}};
  std::optional<double> native;
  std::vector<std::thread> threads;
  for (auto& path : paths) {
    threads.emplace_back([&] {
      path.result =
          bench::door_instructions_per_byte(setup, options.program, path.fossil, path.console);
    });
  }
  threads.emplace_back([&] { native = bench::native_instructions_per_byte(setup, NATIVE_SENDER); });
  for (auto& thread : threads) thread.join();
  bool ok = native.has_value();
  for (const auto& path : paths) {
    ok = ok && path.result.has_value();
    if (path.result) {
      bench::print_figure(path.name, *path.result, native, "instr/byte", sender_is, 0);
    }
  }
  return ok;
}

// DOSBox idle at a key poll beside the idle door.
void dosbox_figures(const IdleFigures& idle, std::uint64_t door_pss_kb, int idle_seconds) {
  const auto dosbox = bench::measure_dosbox(DOS_POLL_PROGRAM, std::chrono::seconds{idle_seconds});
  if (!dosbox.unavailable.empty()) {
    bench::print_figure_note("DOSBox: " + dosbox.unavailable);
    return;
  }
  bench::print_figure("idle node, CPU (beside DOSBox)", idle.ours_percent, dosbox.core_percent,
                      "% of a core", "DOSBox, POLLKEYS.COM", 4);
  bench::print_figure(
      "Pss per idle node (beside DOSBox)", megabytes(static_cast<double>(door_pss_kb)),
      megabytes(static_cast<double>(dosbox.pss_kb)), "MB", "DOSBox, POLLKEYS.COM", 2);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return 2;
  raise_descriptor_limit();
  std::printf("The door's figures beside their references, %s run, keys %lld us apart (%s):\n",
              options.quick ? "quick" : "full", static_cast<long long>(options.key_pause.count()),
              options.program.c_str());
  bench::print_figure_heading();

  bench::PlayFolder folder(options.data);
  if (folder.path().empty()) {
    std::fprintf(stderr, "figures_bench: cannot make a play folder\n");
    return 1;
  }
  const std::string help = folder.write_help_file(help_bytes);
  bench::DoorProcess door;
  bench::DoorCall call;
  bench::ChildProcess ticker, echo, sender;
  bench::DoorCall echo_call;
  if (!door.start(options.program, folder.path(), "none") || !call.connect(door.port()) ||
      !call.log_in() || !start_native(ticker, {NATIVE_TICKER}, false) ||
      !start_native(echo, {NATIVE_ECHO}, true) || !echo_call.connect(echo.port()) ||
      !start_native(sender, {NATIVE_SENDER, folder.path() + "/OmPair.HLP"}, true)) {
    std::fprintf(stderr, "figures_bench: the door or a native reference did not start\n");
    return 1;
  }
  bool ok = true;
  std::this_thread::sleep_for(std::chrono::seconds{1});  // the menu drawn, the ticker running
  const IdleFigures idle =
      measure_idle(DoorUsage{door}, ticker, std::chrono::seconds{options.idle_seconds});
  bench::print_figure("idle node, CPU", idle.ours_percent, idle.ticker_percent, "% of a core",
                      ticker_is, 4);
  bench::print_figure("idle node, wake-ups", idle.ours_wakeups, idle.ticker_wakeups, "/s",
                      ticker_is, 1);
  const std::uint64_t door_pss = door.pss_kb();
  const std::uint64_t ticker_pss = ticker.pss_kb();
  bench::print_figure("Pss, one idle node", megabytes(static_cast<double>(door_pss)),
                      megabytes(static_cast<double>(ticker_pss)), "MB", ticker_is, 2);

  ok = echo_figures(call, door, echo_call, echo, options, "") && ok;
  ok = output_figures(call, door, sender, help, options.output_runs) && ok;

  if (options.nodes > 0) {
    bench::IdleNodes nodes;
    const std::string beside = ", " + std::to_string(options.nodes) + " idle nodes beside";
    if (nodes.start(options.nodes, options.program, folder.path())) {
      const IdleFigures together =
          measure_idle(nodes, ticker, std::chrono::seconds{options.idle_seconds});
      const std::string count = std::to_string(options.nodes);
      const std::string times_ticker = count + " x " + ticker_is;
      bench::print_figure(count + " idle nodes together, CPU", together.ours_percent,
                          together.ticker_percent * options.nodes, "% of a core", times_ticker, 3);
      bench::print_figure(count + " idle nodes together, wake-ups", together.ours_wakeups,
                          together.ticker_wakeups * options.nodes, "/s", times_ticker, 0);
      bench::print_figure("Pss per idle node, " + count + " nodes", megabytes(nodes.mean_pss_kb()),
                          megabytes(static_cast<double>(ticker_pss)), "MB", ticker_is, 2);
      ok = echo_figures(call, door, echo_call, echo, options, beside) && ok;
    } else {
      ok = false;
    }
    nodes.stop();
  }
  // The call ends here: the parts after it take longer than the door's idle limit.
  ok = call.quit() && ok;
  const int status = door.finish(std::chrono::seconds{10});

  ok = exec_figures(options) && ok;
  if (options.callgrind) ok = callgrind_figures(options) && ok;
  dosbox_figures(idle, door_pss, options.idle_seconds);
  if (!ok || status != 0) {
    std::fprintf(stderr, "figures_bench: a part was not measured (the door ended with status %d)\n",
                 status);
  }
  return ok && status == 0 ? 0 : 1;
}
