// The emulator sysops run doors in today, for the idle figures: DOSBox running POLLKEYS.COM
// (a DOS program that waits at a prompt as a door does, polling the keyboard and reading
// the time), its CPU share and Pss once it is at the prompt.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bench {

struct DosboxFigures {
  std::string unavailable;  // why there are no figures (not installed, no DOS program); else empty
  double core_percent = 0;
  std::uint64_t pss_kb = 0;
};

// DOSBox (found in PATH) with `dos_program` (empty when it could not be built), measured for
// `span` after it has settled.
DosboxFigures measure_dosbox(const std::string& dos_program, std::chrono::seconds span);

}  // namespace bench
