// An action at a machine time, for tests: a key pressed, a signal handed over, a line
// changed while the door is in the middle of a wait. It runs once, from the machine's pump
// at or after its time, and names that time as its next event so that an idle wait ends
// exactly then.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "platform/machine.h"

namespace testing_support {

class AtTime final : public pc::HostEndpoint {
 public:
  AtTime(pc::Machine& machine, std::chrono::nanoseconds at, std::function<void()> action)
      : machine_(machine), at_(at), action_(std::move(action)) {
    machine_.add_endpoint(*this);
  }
  ~AtTime() override { machine_.remove_endpoint(*this); }
  AtTime(const AtTime&) = delete;
  AtTime& operator=(const AtTime&) = delete;

  bool pump() override {
    if (fired_ || machine_.clock().now() < at_) return false;
    fired_ = true;
    action_();
    return true;
  }
  std::optional<std::chrono::nanoseconds> next_event() const override {
    if (fired_) return std::nullopt;
    return at_;
  }
  bool fired() const { return fired_; }

 private:
  pc::Machine& machine_;
  std::chrono::nanoseconds at_;
  std::function<void()> action_;
  bool fired_ = false;
};

}  // namespace testing_support
