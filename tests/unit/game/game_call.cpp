/*
 * Drives the door for the tests by hooking into the virtual PC, so the game code runs unchanged.
 * One helper sits on the video interrupt and copies screens; two others are endpoints that the
 * machine pumps, and they act only after the clock shows both key queues empty for long enough.
 * The run functions turn the ways a body can end into an optional status, which lets a test
 * compare it directly.
 */
#include "tests/unit/game/game_call.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "door/door_info.h"
#include "door/door_open.h"
#include "game/game_main.h"
#include "game/quit_path.h"
#include "platform/pc.h"
#include "term/output.h"
#include "tests/support/screen_text.h"

namespace game_testing {

namespace {
constexpr std::uint8_t video_vector = 0x10;
constexpr std::uint8_t scroll_up = 0x06;
constexpr auto drop_after = std::chrono::seconds{1};
constexpr auto type_after = std::chrono::seconds{3};
// Must match the text of the keyboard's exception exactly, since run_until_done tells that wait
// from other runtime errors by it.
constexpr const char* waited_for_key = "the door waited for a key the test did not type";
}  // namespace

// The old vector is saved before the new one is set; in the other order video() would chain to
// itself.
ScreenHistory::ScreenHistory(testing_support::DoorHarness& harness)
    : harness_(harness), previous_(pc::get_vector(video_vector)) {
  pc::set_vector(video_vector,
                 pc::InterruptVector::bind<ScreenHistory, &ScreenHistory::video>(*this));
}

void ScreenHistory::video(pc::Regs& regs) {
  if (regs.ah() == scroll_up && regs.al() == 0 && regs.cx == 0) {
    // Copied before the call is passed on, because the previous handler does the clearing.
    shots_.push_back({harness_.screen(), harness_.clock.now()});
  }
  previous_(regs);
}

CarrierDropsWhenIdle::CarrierDropsWhenIdle(testing_support::DoorHarness& harness)
    : harness_(harness) {
  harness_.machine.add_endpoint(*this);
}

bool CarrierDropsWhenIdle::pump() {
  const pc::Nanoseconds now = harness_.clock.now();
  if (!harness_.keyboard.empty() || !harness_.machine.keys().empty()) {
    idle_since_ = now;
  } else if (!dropped_ && now - idle_since_ >= drop_after) {
    dropped_ = true;
    door_info.exit_reason = 1;
    door_info.exit_requested = 1;
  }
  return false;
}

namespace {
std::vector<TypesWhenAsked::Step> keys_only(const std::vector<std::string>& chunks) {
  std::vector<TypesWhenAsked::Step> steps;
  for (const std::string& keys : chunks) steps.push_back({keys, {}});
  return steps;
}
}  // namespace

TypesWhenAsked::TypesWhenAsked(testing_support::DoorHarness& harness,
                               const std::vector<std::string>& chunks)
    : TypesWhenAsked(harness, keys_only(chunks)) {}

// Idle time counts from construction, so the first chunk waits its 3 seconds too. If keys are
// taken at 10 s, the next chunk follows at the first pump from 13 s.
TypesWhenAsked::TypesWhenAsked(testing_support::DoorHarness& harness, std::vector<Step> steps)
    : harness_(harness), chunks_(std::move(steps)), idle_since_(harness.clock.now()) {
  harness_.machine.add_endpoint(*this);
}

// The machine would otherwise go on pumping a destroyed object.
TypesWhenAsked::~TypesWhenAsked() { harness_.machine.remove_endpoint(*this); }

bool TypesWhenAsked::pump() {
  const pc::Nanoseconds now = harness_.clock.now();
  if (!harness_.keyboard.empty() || !harness_.machine.keys().empty()) {
    idle_since_ = now;
  } else if (next_ < chunks_.size() && now - idle_since_ >= type_after) {
    // Advancing here makes done() true once the last chunk is typed, even if the door has not read
    // it.
    const Step& step = chunks_[next_++];
    if (step.before) step.before();
    harness_.keyboard.type(step.keys);
    idle_since_ = now;
  }
  return false;
}

std::optional<int> run_until_done(const std::function<int()>& body) {
  try {
    return body();
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const std::runtime_error& error) {
    if (std::string(error.what()) != waited_for_key) throw;
    return std::nullopt;
  }
}

std::optional<int> run_program(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"OMPAIR.EXE"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only after words is complete, as growth could move the strings. One
  // argument gives a count of 2 and three entries, the last null.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return run_until_done([&] { return game_main(static_cast<int>(words.size()), argv.data()); });
}

bool shows(const pc::TextScreen& screen, const std::string& text) {
  return testing_support::screen_text(screen).find(text) != std::string::npos;
}

void open_local_call(testing_support::DoorHarness& harness) {
  harness.write_file("GENERIC.SYS", local_generic_sys);
  harness.keyboard.type("john doe\r");
  // A failed assertion returns from this function only, leaving ANSI unset.
  ASSERT_EQ(door_open("GENERIC.SYS", nullptr, nullptr), open_result::ok);
  door_set_ansi(1);
}

}  // namespace game_testing
