// The real door program for the benchmarks, in a play folder: the caller on a telnet TCP
// line that listens on a free port, behind COM1's UART or behind FOSSIL port 0 (PORT:F:1),
// the sysop's console off or on a terminal device the benchmark names, and the program
// run as it is or under a tool (callgrind).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/child_process.h"

namespace bench {

struct DoorSetup {
  std::string program;
  std::string folder;             // a play folder (GENERIC.SYS with COM1:)
  std::string console = "none";   // OMPAIR_CONSOLE: none, or a terminal device
  bool fossil = false;            // the line behind FOSSIL port 0 and PORT:F:1, else COM1's UART
  std::vector<std::string> tool;  // the command the door runs under, if any (its options too)
};

class DoorProcess {
 public:
  // Starts `program GENERIC.SYS` as set up and waits until it listens for its caller;
  // false (with the reason on standard error) when it does not. The door is ended when
  // this object goes, and also when the benchmark dies first.
  bool start(const DoorSetup& setup);
  bool start(const std::string& program, const std::string& folder, const std::string& console) {
    return start(DoorSetup{program, folder, console, false, {}});
  }
  std::uint16_t port() const { return process_.port(); }
  pid_t pid() const { return process_.pid(); }
  // What the door has used so far.
  ProcessUsage cpu() const { return process_.usage(); }
  std::uint64_t pss_kb() const { return process_.pss_kb(); }
  // Waits up to `timeout` for the door to end; its exit status, or -1 (it is then killed).
  int finish(std::chrono::milliseconds timeout) { return process_.finish(timeout); }

 private:
  ChildProcess process_;
};

}  // namespace bench
