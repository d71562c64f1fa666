// Key to echo: a printable key and a backspace in turn at a prompt, each timed from its
// sending until its whole echo is back ("a", then "\b \b"), over and over, with a pause
// between an echo and the next key, as between a typist's keys: each key then finds the
// program asleep in its wait, not still busy with the key before.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "tests/support/telnet_caller.h"

namespace bench {

struct EchoTimes {
  std::vector<std::chrono::nanoseconds> sorted;  // every key's, shortest first
  // The time below which `share` (0.5 for the median) of the keys' echoes came, in µs.
  double percentile_us(double share) const;
};

// `keys` keys (a whole number of pairs, so that the prompt's line ends empty), `pause`
// between an echo and the next key; nothing (said on standard error) when an echo does not
// come.
std::optional<EchoTimes> time_echoes(testing_support::TelnetCaller& caller, int keys,
                                     std::chrono::microseconds pause);

}  // namespace bench
