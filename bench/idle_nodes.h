// Idle door nodes beside the one measured: real door processes on one play folder (one
// player file, as a BBS's nodes share it), each with a telnet caller logged in to the
// menu prompt and doing nothing more.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/door_call.h"
#include "bench/door_process.h"

namespace bench {

class IdleNodes {
 public:
  // Starts `count` doors of `program` in `folder` (console none), each with its caller at
  // the menu prompt; false (said on standard error) when one does not get there.
  bool start(int count, const std::string& program, const std::string& folder);
  int count() const { return static_cast<int>(doors_.size()); }
  // What all of them have used so far, added up.
  ProcessUsage usage() const;
  // Their mean Pss in kB.
  double mean_pss_kb() const;
  // Ends them all.
  void stop();

 private:
  std::vector<std::unique_ptr<DoorProcess>> doors_;
  std::vector<std::unique_ptr<DoorCall>> calls_;
};

}  // namespace bench
