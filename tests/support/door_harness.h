// A whole door on the virtual PC for a test: a virtual clock, a machine bound for the door
// code, the real DOS file API in a fresh temporary folder that is the current directory,
// a scripted local keyboard, and every door subsystem reset to its start.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "tests/support/virtual_clock.h"

namespace host {
class PosixDosFiles;
}

namespace testing_support {

// The sysop at the local keyboard: keys typed in advance, handed to the BIOS buffer as it
// has room. When the door waits for a key the script does not hold, and more than
// `patience` of door time passes, the test fails (an exception) rather than hanging.
class ScriptedKeyboard final : public pc::HostEndpoint {
 public:
  ScriptedKeyboard(pc::Machine& machine, VirtualClock& clock) : machine_(machine), clock_(clock) {}
  // Queues one BIOS key code.
  void press(std::uint16_t key);
  // Queues the characters of a text: CR as Enter (1C0Dh), BS as Backspace (0E08h), ESC
  // as 011Bh, others as their character code with scan code 0.
  void type(std::string_view text);
  bool empty() const { return pending_.empty(); }
  std::chrono::nanoseconds patience = std::chrono::minutes{30};

  bool pump() override;

 private:
  pc::Machine& machine_;
  VirtualClock& clock_;
  std::deque<std::uint16_t> pending_;
  std::chrono::nanoseconds idle_since_{0};
};

class DoorHarness {
 public:
  explicit DoorHarness(pc::CalendarTime start = {2026, 12, 22, 2, 14, 30, 0, 0});
  ~DoorHarness();
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  // Writes a file into the temporary folder (the door's current directory).
  void write_file(const std::string& name, std::string_view contents);
  std::string read_file(const std::string& name) const;
  const std::string& folder() const { return folder_; }

  VirtualClock clock;
  pc::Machine machine{clock};
  ScriptedKeyboard keyboard{machine, clock};
  pc::TextScreen& screen() { return machine.screen(); }

 private:
  std::unique_ptr<host::PosixDosFiles> files_;
  std::string folder_;
  std::string previous_directory_;
};

}  // namespace testing_support
