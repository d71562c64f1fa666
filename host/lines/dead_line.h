// A port with nothing attached: no carrier and no modem lines, nothing ever received,
// everything sent taken and dropped. What stands behind a port whose line could not be
// opened, so that the door sees no carrier and ends through its exit path at once.
#pragma once

#include "host/lines/host_line.h"

namespace host {

class DeadLine final : public HostLine {
 public:
  bool pump() override { return false; }
  std::size_t receivable() const override { return 0; }
  std::size_t receive(std::span<std::uint8_t> out) override {
    (void)out;
    return 0;
  }
  bool can_send() const override { return true; }
  std::size_t send(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
  bool send_drained() const override { return true; }
  pc::ModemLines modem_lines() const override { return {}; }
  void set_dtr(bool on) override { (void)on; }
  void set_rts(bool on) override { (void)on; }
  CallerWait wait_for_caller(std::span<const pc::HostDescriptor> wake = {}) override {
    (void)wake;
    return CallerWait::no_caller;
  }
};

}  // namespace host
