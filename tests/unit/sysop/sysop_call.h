// The sysop keys' tests: a local call as start-up leaves it, a host event that acts once a
// condition holds (the sysop reacting to what the screen shows, an interrupt at a time),
// and a command interpreter that records how it was run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "platform/host_endpoint.h"
#include "platform/machine.h"
#include "platform/program_runner.h"
#include "serial/comm.h"
#include "term/local_screen.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"

namespace sysop_test {

inline constexpr const char* interpreter = "/bin/sysop-shell";

// Calls `action` once, at the first pump at which `condition` holds. The machine pumps
// while the door waits, so the action comes when the door has reached that point.
class When final : public pc::HostEndpoint {
 public:
  When(pc::Machine& machine, std::function<bool()> condition, std::function<void()> action)
      : machine_(machine), condition_(std::move(condition)), action_(std::move(action)) {
    machine_.add_endpoint(*this);
  }
  ~When() override { machine_.remove_endpoint(*this); }
  When(const When&) = delete;
  When& operator=(const When&) = delete;
  bool pump() override {
    if (done_ || !condition_()) return false;
    done_ = true;
    action_();
    return true;
  }
  bool done() const { return done_; }

 private:
  pc::Machine& machine_;
  std::function<bool()> condition_;
  std::function<void()> action_;
  bool done_ = false;
};

// The program behind COMSPEC: records each run and calls `during` inside it (what the
// program does to the machine, or what the test looks at meanwhile).
class FakeInterpreter final : public pc::ProgramRunner {
 public:
  std::optional<int> run(const std::string& program,
                         const std::vector<std::string>& arguments) override {
    runs.push_back(program);
    arguments_seen.push_back(arguments.size());
    if (during) during();
    return result;
  }
  std::vector<std::string> runs;
  std::vector<std::size_t> arguments_seen;
  std::function<void()> during;
  std::optional<int> result = 0;
};

// Puts the fake interpreter behind the machine's program execution, with COMSPEC naming
// it (or, with `comspec` false, no COMSPEC at all).
inline void attach_interpreter(pc::Machine& machine, FakeInterpreter& program,
                               bool comspec = true) {
  machine.dos().set_program_runner(&program);
  machine.dos().set_environment([comspec](std::string_view name) -> std::optional<std::string> {
    if (comspec && name == "COMSPEC") return std::string(interpreter);
    return std::nullopt;
  });
}

// Names a parameterised case by its `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

// Whether a screen row (1-based) holds the text.
inline bool row_has(pc::TextScreen& screen, int row, const std::string& text) {
  return testing_support::row_text(screen, row).find(text) != std::string::npos;
}

// Whether any row holds the text.
inline bool screen_has(pc::TextScreen& screen, const std::string& text) {
  for (int row = 1; row <= pc::TextScreen::rows; ++row) {
    if (row_has(screen, row, text)) return true;
  }
  return false;
}

// The text on the cursor's row.
inline std::string cursor_row_text(pc::TextScreen& screen) {
  return testing_support::row_text(screen, screen.cursor_row() + 1);
}

// The door settings of a call as start-up leaves them: the local display and colour on,
// the caller's terminal taken for ANSI, the given drop file, an hour left from now.
inline void set_call(DropFileKind kind) {
  record_call_start();
  door_info.drop_kind = kind;
  door_info.display_on = 1;
  door_info.graphics = 1;
  door_info.minutes_left = 60;
  door_info.time_allowed = 60;
  term.ansi_mode = 1;
  local_set_attribute(7);
}

// A local call: the door's handlers installed (INT 23h among them), no port.
class LocalCall {
 public:
  explicit LocalCall(DropFileKind kind = DropFileKind::pcboard) {
    set_call(kind);
    door_info.local_mode = 1;
    door_comm_open(0);
  }
  ~LocalCall() {
    door_info.exit_requested = 1;
    door_comm_close();
  }
  LocalCall(const LocalCall&) = delete;
  LocalCall& operator=(const LocalCall&) = delete;
  pc::TextScreen& screen() { return h.screen(); }
  testing_support::DoorHarness h;
};

}  // namespace sysop_test
