// A program the benchmarks start and measure: its command, working folder and environment
// changes, started with its standard error on a pipe, from which the port it listens on is
// read when it says one. It goes with the benchmark however that ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/process_usage.h"

namespace bench {

// Variables set (a value) or removed (none) in the environment a program gets.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Launch {
  // The program (a path, or a name looked up in PATH) and its arguments.
  std::vector<std::string> command;
  std::string folder;  // its working folder; empty: the benchmark's
  EnvironmentChanges environment;
  // The text on its standard error that the port it listens on follows; empty: it says none,
  // and start() does not wait.
  std::string listening;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program and, when `launch.listening` is set, waits up to `timeout` until it
  // listens; false (with what it said on standard error) when it does not.
  bool start(const Launch& launch, std::chrono::milliseconds timeout = std::chrono::seconds{10});
  pid_t pid() const { return pid_; }
  std::uint16_t port() const { return port_; }
  ProcessUsage usage() const { return process_usage(pid_); }
  std::uint64_t pss_kb() const { return bench::pss_kb(pid_); }
  // Sends `signal` to the program (while it runs).
  void signal(int signal) const;
  // Waits up to `timeout` for the program to end; its exit status, or -1 (it is then
  // killed, or it ended by a signal).
  int finish(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int stderr_ = -1;
  std::uint16_t port_ = 0;
};

// The benchmark's environment with `changes`, as NAME=value strings.
std::vector<std::string> environment_with(const EnvironmentChanges& changes);
// Pointers to the strings, ended by a null one, for exec and spawn.
std::vector<char*> pointers(std::vector<std::string>& strings);
// The full path of `program`: itself when it holds a '/', else the first executable of that
// name in PATH; empty when there is none.
std::string find_program(const std::string& program);

}  // namespace bench
