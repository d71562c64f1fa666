// A call of the game on the virtual PC, for the game's tests: the drop file of a local
// call, the screens the door cleared away, a caller whose line drops while the door waits,
// and running the program (or a part of it) until it ends or waits for a key the test did
// not type.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_endpoint.h"
#include "platform/regs.h"
#include "platform/text_screen.h"
#include "tests/support/door_harness.h"

namespace game_testing {

// GENERIC.SYS of a local call (port 0) with 60 minutes left.
inline constexpr const char* local_generic_sys = "SYSOP\r\nCOM0:\r\n60\r\n";

// Opens a local call from that GENERIC.SYS in the harness's folder, as the program's
// start-up leaves it for the game: the caller JOHN DOE, ANSI on. Call it under
// ASSERT_NO_FATAL_FAILURE.
void open_local_call(testing_support::DoorHarness& harness);

// The screen as it stood just before each clear of the whole window (INT 10h 06h with AL 0
// from row 0, column 0), with the machine's time, so that a test sees every screen the
// door drew and then cleared away. Installed on INT 10h under the door's own filter.
class ScreenHistory {
 public:
  struct Shot {
    pc::TextScreen screen;
    pc::Nanoseconds at;
  };
  explicit ScreenHistory(testing_support::DoorHarness& harness);
  const std::vector<Shot>& shots() const { return shots_; }
  void forget() { shots_.clear(); }
  void video(pc::Regs& regs);

 private:
  testing_support::DoorHarness& harness_;
  pc::InterruptVector previous_;
  std::vector<Shot> shots_;
};

// The caller's line drops once the door has waited a second with every typed key taken:
// exit_requested and exit_reason 1 are set as the timer tick does when it finds the
// carrier gone.
class CarrierDropsWhenIdle final : public pc::HostEndpoint {
 public:
  explicit CarrierDropsWhenIdle(testing_support::DoorHarness& harness);
  bool pump() override;

 private:
  testing_support::DoorHarness& harness_;
  pc::Nanoseconds idle_since_{};
  bool dropped_ = false;
};

// The sysop types each line only once the door waits for it: a chunk of keys goes to the
// keyboard when every earlier key was taken and the door has since waited 3 seconds,
// longer than any pause of the game. Keys typed ahead would be read by the checks for
// Ctrl-K that a paged display makes between its pieces, as on the real door.
// A step may first act, as another node writing the player file while this one waits.
class TypesWhenAsked final : public pc::HostEndpoint {
 public:
  struct Step {
    std::string keys;
    std::function<void()> before;
  };
  TypesWhenAsked(testing_support::DoorHarness& harness, const std::vector<std::string>& chunks);
  TypesWhenAsked(testing_support::DoorHarness& harness, std::vector<Step> steps);
  ~TypesWhenAsked() override;
  TypesWhenAsked(const TypesWhenAsked&) = delete;
  TypesWhenAsked& operator=(const TypesWhenAsked&) = delete;
  bool pump() override;
  bool done() const { return next_ == chunks_.size(); }

 private:
  testing_support::DoorHarness& harness_;
  std::vector<Step> chunks_;
  std::size_t next_ = 0;
  pc::Nanoseconds idle_since_{};
};

// Runs `body` until the program ends (its exit status: what body returns, or the status
// an end_program carried) or the door waits for a key the script lacks (nothing).
std::optional<int> run_until_done(const std::function<int()>& body);

// game_main with the arguments after the program's name, until done as above.
std::optional<int> run_program(const std::vector<std::string>& arguments);

// Whether the screen shows `text` anywhere (code page 437 shown as UTF-8).
bool shows(const pc::TextScreen& screen, const std::string& text);

}  // namespace game_testing
