// The real door program for the serial benchmark: a play folder of its own (the sample
// data, a GENERIC.SYS whose port line is COM1:, and a help file of a chosen size) and the
// program started in it with COM1 on a telnet TCP line that listens on a free port, and
// the sysop's console off or on a terminal device the benchmark names.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// A temporary play folder, removed with everything in it at the end.
class PlayFolder {
 public:
  // Copies the files of `data_dir` and writes GENERIC.SYS; empty path() on failure.
  explicit PlayFolder(const std::string& data_dir);
  ~PlayFolder();
  PlayFolder(const PlayFolder&) = delete;
  PlayFolder& operator=(const PlayFolder&) = delete;
  const std::string& path() const { return path_; }

  // Writes OmPair.HLP of `bytes` bytes (numbered lines of text ending in CR LF) and
  // returns what the caller should receive for it.
  std::string write_help_file(std::size_t bytes) const;

 private:
  std::string path_;
};

// The door's CPU time (all of it, and the part spent in the kernel, at clock-tick
// resolution) and its voluntary context switches (its wake-ups from a wait).
struct DoorCpu {
  std::chrono::nanoseconds cpu{};
  std::chrono::nanoseconds system{};
  std::uint64_t wakeups = 0;
};

class DoorProcess {
 public:
  DoorProcess() = default;
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Starts `program GENERIC.SYS` in `folder`, its console setting `console` (`none`, or a
  // terminal device), and waits until it listens for its caller; false (with the reason
  // on standard error) when it does not. The door is ended when this object goes, and
  // also when the benchmark dies first.
  bool start(const std::string& program, const std::string& folder, const std::string& console);
  std::uint16_t port() const { return port_; }
  // What the door has used so far.
  DoorCpu cpu() const;
  // Waits up to `timeout` for the door to end; its exit status, or -1 (it is then killed).
  int finish(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int stderr_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace bench
