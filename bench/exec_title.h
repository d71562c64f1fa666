// From exec to the title at the caller: a BBS's hand-over timed. The benchmark accepts a
// telnet caller on a port of its own, writes DOOR32.SYS (comm type 2, the accepted socket's
// descriptor) and the player file, and spawns the door with the socket inherited; the time
// runs from the spawn until the title screen's Enter prompt has reached the caller. The
// door is then killed and the next run begins.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// OmPair.USR holding `records` records: the header and records - 1 callers, none of them
// the caller of these runs (so that the door reads every record before the title).
std::string player_file_bytes(int records);

struct ExecTiming {
  std::vector<std::chrono::nanoseconds> sorted;  // every run's, shortest first
  std::string title;                             // what the caller got, up to the prompt
  double median_ms() const;
};

// `runs` runs of the door `program` in `folder` (which has the sample data), each with
// `player_file` written as OmPair.USR first; nothing (said) when a title does not come.
std::optional<ExecTiming> time_exec_to_title(const std::string& program, const std::string& folder,
                                             const std::string& player_file, int runs);
// The native reference: the native sender spawned the same way, writing `screen` (a title
// as the door sent it) to the inherited socket.
std::optional<ExecTiming> time_exec_native(const std::string& native_sender,
                                           const std::string& folder, const std::string& screen,
                                           int runs);

}  // namespace bench
