// The bytes a device (the UART's transmitter, the FOSSIL driver) hands its line, collected
// and handed over in spans. While the line's send budget (Line::send_budget) covers them,
// a byte taken here counts as sent: the line promised to take it with nothing the device
// can see changing, so the device's registers and status answer as if the line had it
// already. The bytes go to the line in one send when the budget is used up, when the line
// has changed, when the device flushes (before it drives DTR, RTS, break or the format),
// and before the line itself is pumped or writes what it holds: this is a host endpoint
// that the device attaches to the machine ahead of its line, so the line never writes to
// the host while bytes the device sent before still wait here.
//
// A line that takes less than it promised (a test's hand changed it meanwhile) leaves the
// rest here, sent first at the next flush; meanwhile the device sends nothing past them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host_endpoint.h"
#include "platform/line.h"

namespace pc {

class LineOutput final : public HostEndpoint {
 public:
  static constexpr std::size_t capacity = 256;

  explicit LineOutput(Line& line) : line_(line) {}

  // Takes a byte as sent when the line's budget covers it; false when the device must
  // send it itself, byte by byte (what was collected has then gone to the line first, as
  // far as it took it).
  bool take(std::uint8_t byte) {
    if ((budget_ == 0 || line_.changes() != budget_changes_) && !renew()) return false;
    if (count_ == capacity) {
      flush();
      if (count_ == capacity) return false;
    }
    bytes_[count_++] = byte;
    --budget_;
    return true;
  }
  // The same while the budget holds and there is room: nothing to flush or ask first.
  bool take_at_once(std::uint8_t byte) {
    if (budget_ == 0 || line_.changes() != budget_changes_ || count_ == capacity) return false;
    bytes_[count_++] = byte;
    --budget_;
    return true;
  }
  // Bytes collected that the line has not had yet.
  bool waiting() const { return count_ != 0; }
  // Hands the collected bytes to the line.
  void flush() {
    if (count_ == 0) return;
    const std::size_t taken = std::min(count_, line_.send({bytes_.data(), count_}));
    std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(taken),
              bytes_.begin() + static_cast<std::ptrdiff_t>(count_), bytes_.begin());
    count_ -= taken;
  }

  // Ahead of the line: what was collected reaches it before it moves anything.
  bool pump() override {
    flush();
    return false;
  }
  void before_wait() override { flush(); }
  void release_terminal() override { flush(); }

 private:
  // Flushes and asks the line for a new budget; false when it gives none.
  bool renew() {
    flush();
    budget_ = 0;
    if (count_ != 0) return false;
    budget_changes_ = line_.changes();
    budget_ = line_.send_budget();
    return budget_ != 0;
  }

  Line& line_;
  std::array<std::uint8_t, capacity> bytes_{};
  std::size_t count_ = 0;
  std::size_t budget_ = 0;  // bytes the line is still sure to take while its count stands
  std::uint64_t budget_changes_ = 0;
};

}  // namespace pc
