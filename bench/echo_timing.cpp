/*
 * Times keys at a prompt one by one, sending the next only after the last echo came, and sorts the
 * times so that percentiles can be read by index.
 */
#include "bench/echo_timing.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <thread>

namespace bench {

namespace {

using testing_support::Clock;

constexpr std::string_view backspace_echo = "\b \b";
constexpr auto echo_timeout = std::chrono::seconds{10};

}  // namespace

double EchoTimes::percentile_us(double share) const {
  if (sorted.empty()) return 0;
  // Rounds down to an index: 0.5 of 1,000 times gives 499. The share must lie between 0 and 1 to
  // stay inside the vector.
  const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
  return std::chrono::duration<double, std::micro>(sorted[at]).count();
}

std::optional<EchoTimes> time_echoes(testing_support::TelnetCaller& caller, int keys,
                                     std::chrono::microseconds pause) {
  EchoTimes times;
  times.sorted.reserve(static_cast<std::size_t>(keys));
  // An odd count gets one more key, so 7 becomes 8 and the last key is a backspace.
  for (int i = 0; i < keys + keys % 2; ++i) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    const bool printable = i % 2 == 0;
    // Taken before sending, so that an earlier echo cannot match.
    const std::size_t from = caller.transcript().size();
    const auto sent = Clock::now();
    caller.send(printable ? "a" : "\b");
    if (!caller.wait_for(printable ? "a" : backspace_echo, from, Clock::now() + echo_timeout)) {
      std::fprintf(stderr, "figures_bench: key %d was not echoed\n", i + 1);
      return std::nullopt;
    }
    times.sorted.push_back(Clock::now() - sent);
  }
  std::sort(times.sorted.begin(), times.sorted.end());
  return times;
}

}  // namespace bench
