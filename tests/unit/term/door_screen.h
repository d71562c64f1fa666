// A door on the virtual PC as start-up leaves it for the terminal: the screen filters
// installed by door_comm_open for a local call, the local display and colour on, the
// caller's terminal taken for ANSI, direct writes in light grey. A spy sits under the
// DOS filter and records every character that reaches DOS display-character, which is
// what the console path passed on to the ANSI driver.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "term/local_screen.h"
#include "term/terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/screen_text.h"

namespace term_test {

// Records the character of each INT 21h 02h call and chains to DOS.
class ConsoleSpy {
 public:
  explicit ConsoleSpy(pc::Machine& machine) : previous_(machine.get_vector(pc::vec::dos)) {
    machine.set_vector(pc::vec::dos,
                       pc::InterruptVector::bind<ConsoleSpy, &ConsoleSpy::handle>(*this));
  }
  void handle(pc::Regs& regs) {
    if (regs.ah() == pc::dos_fn::display_character) text.push_back(static_cast<char>(regs.dl()));
    previous_(regs);
  }
  std::string text;

 private:
  pc::InterruptVector previous_;
};

// Names a parameterised case by its `name` field.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

// The attribute the rows are filled with, so that blanks the filters bring in (07h) show.
inline constexpr std::uint8_t fill_attribute = 0x1E;
inline constexpr std::uint8_t status_attribute = 0x70;

class DoorScreen : public ::testing::Test {
 protected:
  DoorScreen() {
    door_info.display_on = 1;
    door_info.graphics = 1;
    term.ansi_mode = 1;
    local_set_attribute(7);
    door_comm_open(0);
    spy.text.clear();
  }
  ~DoorScreen() override { door_comm_close(); }

  // Writes "row N" at the start of every row (1-based N), rows 24-25 in the status colour.
  void label_rows() {
    for (int row = 1; row <= pc::TextScreen::rows; ++row) {
      const std::string label = "row " + std::to_string(row);
      const std::uint8_t attribute = row >= 24 ? status_attribute : fill_attribute;
      for (int column = 0; column < pc::TextScreen::columns; ++column) {
        const std::size_t i = static_cast<std::size_t>(column);
        const auto c = static_cast<std::uint8_t>(i < label.size() ? label[i] : ' ');
        h.screen().put(row - 1, column, {c, attribute});
      }
    }
  }
  // The rows as label_rows left them after the window (rows 1-23) scrolled `scrolls`
  // times; rows 24 and 25 never move.
  static std::vector<std::string> labels_after(int scrolls) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row) {
      const int from = row + scrolls;
      rows.push_back(from <= 23 ? "row " + std::to_string(from) : "");
    }
    rows.push_back("row 24");
    rows.push_back("row 25");
    return rows;
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int row = 1; row <= pc::TextScreen::rows; ++row) {
      out.push_back(testing_support::row_text(h.screen(), row));
    }
    return out;
  }
  // The status rows kept their cells and colour.
  void expect_status_rows_intact() {
    for (int row = 23; row <= 24; ++row) {
      EXPECT_EQ(testing_support::row_text(h.screen(), row + 1), "row " + std::to_string(row + 1));
      for (int column = 0; column < pc::TextScreen::columns; ++column) {
        ASSERT_EQ(h.screen().at(row, column).attribute, status_attribute) << row << "," << column;
      }
    }
  }
  // 1-based cursor of the screen itself.
  int cursor_row() { return h.screen().cursor_row() + 1; }
  int cursor_column() { return h.screen().cursor_column() + 1; }
  void put_cursor(int row, int column) { h.screen().set_cursor(row - 1, column - 1); }

  testing_support::DoorHarness h;
  ConsoleSpy spy{h.machine};
};

}  // namespace term_test
