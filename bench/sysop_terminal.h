// The benchmarks' stand-in for the sysop's terminal emulator.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace bench {

// A pseudo-terminal of 80x25 standing in for the sysop's terminal emulator: a thread
// reads and drops everything the door's console draws on it.
class SysopTerminal {
 public:
  SysopTerminal();
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;
  // The device the door opens as its console; empty when no pseudo-terminal could be had.
  const std::string& path() const { return slave_path_; }

 private:
  int master_ = -1;
  std::string slave_path_;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

}  // namespace bench
