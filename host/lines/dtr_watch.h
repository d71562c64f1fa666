// DTR as a modem watches it on a socket line: DTR falling and staying low for longer than
// `hold` hangs up, as a modem's &D2 does after its S25 delay; a pulse shorter than that is
// ignored. A DTR that starts low (the port's first report) is no fall, and a fall hangs up
// once: a connection that starts while DTR is still low is not hung up by it.
#pragma once

#include <chrono>
#include <optional>

#include "platform/clock.h"

namespace host {

class DtrWatch {
 public:
  static constexpr pc::Nanoseconds hold = std::chrono::milliseconds{50};

  // The port drives DTR `on` at machine time `now`.
  void set(bool on, pc::Nanoseconds now) {
    if (on) {
      if (fell_at_ && now - *fell_at_ > hold) due_ = true;  // low long enough, unseen
      fell_at_.reset();
    } else if (state_ == State::high) {
      fell_at_ = now;
    }
    state_ = on ? State::high : State::low;
  }
  // Whether the line must hang up now; true once per fall.
  bool hang_up_due(pc::Nanoseconds now) {
    if (fell_at_ && now - *fell_at_ > hold) {
      due_ = true;
      fell_at_.reset();
    }
    const bool due = due_;
    due_ = false;
    return due;
  }
  // When a fall in progress becomes a hang-up (the idle wait ends by then).
  std::optional<pc::Nanoseconds> deadline() const {
    if (!fell_at_) return std::nullopt;
    return *fell_at_ + hold + pc::Nanoseconds{1};
  }
  bool low() const { return state_ == State::low; }

 private:
  enum class State { unknown, high, low };
  State state_ = State::unknown;
  std::optional<pc::Nanoseconds> fell_at_;
  bool due_ = false;
};

}  // namespace host
