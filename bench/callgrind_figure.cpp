/*
 * Turns two instruction counts from callgrind into a cost per byte. Each public function gives
 * per_byte a callback that starts its program in a play folder, makes one call on it and waits for
 * its end. counted_run gives the callback a folder for that run and afterwards reads the count
 * from it. The callback therefore has to point callgrind's output at that folder and return only
 * when the program has ended. A step that fails gives no figure.
 */
#include "bench/callgrind_figure.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "bench/child_process.h"
#include "bench/door_call.h"
#include "bench/door_process.h"
#include "bench/play_folder.h"
#include "bench/sysop_terminal.h"

namespace bench {

namespace {

// ChildProcess::start reads the port number straight after this text, so it has to match the
// sender's message up to the colon.
constexpr char native_listening[] = "waits for a caller on 127.0.0.1:";
// Callgrind writes its counts when the program ends, which takes a while under it.
constexpr std::chrono::seconds exit_timeout{60};

// The options that run a program under callgrind with its counts into `folder`.
std::vector<std::string> callgrind(const CallgrindSetup& setup, const std::string& folder) {
  // The fixed file name replaces callgrind's default, which ends in the process id, so that
  // instructions() can find it. The log file keeps valgrind's own messages out of the standard
  // error that start() searches for the port.
  return {setup.valgrind, "--tool=callgrind", "--callgrind-out-file=" + folder + "/callgrind.out",
          "--log-file=" + folder + "/valgrind.log"};
}

// The instructions counted in the callgrind file in `folder` (its summary or totals line).
std::optional<std::uint64_t> instructions(const std::string& folder) {
  // A file that cannot be opened gives no lines and ends in the same message as one without a
  // count.
  std::ifstream file(folder + "/callgrind.out");
  std::string line;
  std::optional<std::uint64_t> count;
  while (std::getline(file, line)) {
    for (const char* key : {"summary:", "totals:"}) {
      if (line.rfind(key, 0) == 0) {
        std::uint64_t value = 0;
        // Only the first number after the key is taken: "summary: 1200 7" gives 1200. A later
        // matching line replaces the count, and one without a number leaves it alone.
        if (std::istringstream(line.substr(std::string(key).size())) >> value) count = value;
      }
    }
  }
  if (!count) std::fprintf(stderr, "figures_bench: no count in %s/callgrind.out\n", folder.c_str());
  return count;
}

// The instructions of one run of `run` (with the help file of `bytes`, in a play folder of
// its own), or nothing.
using Run = std::function<bool(const PlayFolder& folder, const std::string& help)>;
std::optional<std::uint64_t> counted_run(const CallgrindSetup& setup, const std::string& name,
                                         std::size_t bytes, const Run& run) {
  PlayFolder folder(setup.data);
  if (folder.path().empty()) return std::nullopt;
  const std::string help = folder.write_help_file(bytes);
  // The run has to be over before the file is copied or read, because the counts are written at
  // the program's end.
  if (!run(folder, help)) return std::nullopt;
  if (!setup.keep_folder.empty()) {
    std::error_code error;
    const auto kept = std::filesystem::path(setup.keep_folder) /
                      (name + "-" + std::to_string(bytes) + ".callgrind");
    // With the error code the copy does not throw: a file that cannot be kept is reported, but the
    // figure still counts.
    std::filesystem::copy_file(folder.path() + "/callgrind.out", kept,
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) std::fprintf(stderr, "figures_bench: cannot keep %s\n", kept.c_str());
  }
  return instructions(folder.path());
}

// (large run's count - small run's) / (large - small).
std::optional<double> per_byte(const CallgrindSetup& setup, const std::string& name,
                               const Run& run) {
  const auto small = counted_run(setup, name, setup.small_bytes, run);
  // The large run is skipped when the small one failed, since one count alone gives no difference.
  const auto large = small ? counted_run(setup, name, setup.large_bytes, run) : std::nullopt;
  // Equal sizes would divide by zero, and a smaller large size would wrap around in the unsigned
  // subtraction below.
  if (!large || setup.large_bytes <= setup.small_bytes) return std::nullopt;
  // For example, 1,000,000 instructions for 1,000 bytes and 5,000,000 for 11,000 give 4,000,000 /
  // 10,000 = 400 per byte. Converting before subtracting keeps a negative difference from
  // wrapping.
  return (static_cast<double>(*large) - static_cast<double>(*small)) /
         static_cast<double>(setup.large_bytes - setup.small_bytes);
}

}  // namespace

std::optional<double> door_instructions_per_byte(const CallgrindSetup& setup,
                                                 const std::string& program, bool fossil,
                                                 bool console) {
  const std::string name =
      std::string(fossil ? "fossil" : "uart") + (console ? "-console-on" : "-console-off");
  return per_byte(setup, name, [&](const PlayFolder& folder, const std::string& help) {
    // Declared before the door so that it is destroyed after it: the door never outlives its
    // console.
    std::optional<SysopTerminal> terminal;
    if (console) terminal.emplace();
    if (terminal && terminal->path().empty()) return false;
    DoorProcess door;
    const DoorSetup door_setup{program, folder.path(), terminal ? terminal->path() : "none", fossil,
                               callgrind(setup, folder.path())};
    if (!door.start(door_setup)) return false;
    DoorCall call;
    const bool ok = call.connect(door.port()) && call.log_in() &&
                    call.show_help(help).has_value() && call.quit();
    // finish() stands first so that the door is waited for, and killed if need be, even when the
    // call failed.
    return door.finish(exit_timeout) == 0 && ok;
  });
}

std::optional<double> native_instructions_per_byte(const CallgrindSetup& setup,
                                                   const std::string& native_sender) {
  return per_byte(setup, "native", [&](const PlayFolder& folder, const std::string& help) {
    Launch launch;
    launch.command = callgrind(setup, folder.path());
    launch.command.push_back(native_sender);
    launch.command.push_back(folder.path() + "/OmPair.HLP");
    launch.listening = native_listening;
    ChildProcess sender;
    if (!sender.start(launch, std::chrono::seconds{30})) return false;
    // Kept outside the block because the call must be closed before finish() waits for the sender.
    bool ok = false;
    {
      DoorCall call;  // hangs up at the end of the block, and the sender ends
      ok = call.connect(sender.port()) && call.receive("\r", help).has_value();
    }
    return sender.finish(exit_timeout) == 0 && ok;
  });
}

}  // namespace bench
