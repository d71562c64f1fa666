// The console's renderer as a function of two frames: what it draws for a first frame, a
// change of one cell, a terminal smaller than the screen, a notice row and a stale row, and
// where it puts the cursor.
#include "host/screen_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using host::FrameView;
using host::ScreenFrame;
using host::TerminalOp;
using Kind = TerminalOp::Kind;

// Checks the renderer as a pure step from two frames and a view to a list of terminal operations,
// with no terminal involved. Each test builds a frame whose cells are predictable, changes a few
// cells or view settings, and compares the operations that host::frame_ops gives. Cells are stored
// row by row, so row 3, column 10 is index 250 on an 80-column screen. Draws are expected before
// the cursor operation, which ends the list.
pc::Cell& cell_at(ScreenFrame& frame, int row, int column) {
  return frame.cells[static_cast<std::size_t>(row * pc::TextScreen::columns + column)];
}

// A null `last` stands for a first frame, with nothing on the terminal to compare against.
std::vector<TerminalOp> ops_for(const ScreenFrame* last, const ScreenFrame& next,
                                const FrameView& view = {}) {
  std::vector<TerminalOp> ops;
  host::frame_ops(last, next, view, ops);
  return ops;
}

// Leaves out the cursor operation but keeps the order, so sizes and indexes count drawn cells
// alone.
std::vector<TerminalOp> draws_in(const std::vector<TerminalOp>& ops) {
  std::vector<TerminalOp> draws;
  std::copy_if(ops.begin(), ops.end(), std::back_inserter(draws),
               [](const TerminalOp& op) { return op.kind == Kind::draw; });
  return draws;
}

ScreenFrame sample_frame() {
  ScreenFrame frame;
  for (int row = 0; row < pc::TextScreen::rows; ++row) {
    for (int column = 0; column < pc::TextScreen::columns; ++column) {
      // Neighbouring cells differ in character, and neighbouring rows in attribute too, so a draw
      // that is one place off fails. Row 3, column 10 holds 'N' (13 past 'A') with attribute 3.
      cell_at(frame, row, column) = pc::Cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                             static_cast<std::uint8_t>(row % 16)};
    }
  }
  // The last cell of the screen, so that a smaller terminal has to pull the cursor in.
  frame.cursor_row = 24;
  frame.cursor_column = 79;
  return frame;
}

TEST(ScreenFrame, AFirstFrameDrawsEveryCellRowByRowThenTheCursor) {
  const ScreenFrame next = sample_frame();
  const auto ops = ops_for(nullptr, next);
  ASSERT_EQ(ops.size(), 80u * 25u + 1u);
  for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
    const int row = static_cast<int>(i / 80);
    const int column = static_cast<int>(i % 80);
    // Index 165 must be row 2, column 5. Asserting stops at the first wrong operation instead of
    // reporting up to 2000.
    ASSERT_EQ(ops[i], (TerminalOp{Kind::draw, row, column, next.cells[i]})) << i;
  }
  EXPECT_EQ(ops.back(), (TerminalOp{Kind::cursor, 24, 79, {}}));
}

TEST(ScreenFrame, OnlyTheCellsThatChangedAreDrawn) {
  const ScreenFrame last = sample_frame();
  ScreenFrame next = last;
  cell_at(next, 3, 10) = pc::Cell{'x', 0x1E};
  // The character stays 'U'; the attribute goes from 4 (20 % 16) to 0x70.
  cell_at(next, 20, 0).attribute = 0x70;  // a change of colour alone counts
  next.cursor_row = 3;
  next.cursor_column = 11;
  EXPECT_EQ(ops_for(&last, next),
            (std::vector<TerminalOp>{{Kind::draw, 3, 10, {'x', 0x1E}},
                                     {Kind::draw, 20, 0, cell_at(next, 20, 0)},
                                     {Kind::cursor, 3, 11, {}}}));
  // The same frame again: only the cursor.
  EXPECT_EQ(ops_for(&next, next), (std::vector<TerminalOp>{{Kind::cursor, 3, 11, {}}}));
}

TEST(ScreenFrame, ASmallTerminalGetsTheTopLeftPartAndTheCursorWithinIt) {
  const ScreenFrame next = sample_frame();
  FrameView view;
  view.rows = 20;
  view.columns = 60;
  const auto ops = ops_for(nullptr, next, view);
  const auto draws = draws_in(ops);
  EXPECT_EQ(draws.size(), 20u * 60u);
  EXPECT_TRUE(std::all_of(draws.begin(), draws.end(),
                          [](const TerminalOp& op) { return op.row < 20 && op.column < 60; }));
  // The frame's cursor at 24, 79 is held to the last visible cell, 19, 59.
  EXPECT_EQ(ops.back(), (TerminalOp{Kind::cursor, 19, 59, {}}));
}

TEST(ScreenFrame, TheNoticeRowShowsTheNoticeAcrossTheTerminal) {
  const ScreenFrame last = sample_frame();
  ScreenFrame next = last;
  cell_at(next, 23, 5) = pc::Cell{'z', 0x07};  // under the notice: not drawn
  FrameView view;
  view.rows = 24;
  // Wider than the 80-column screen: the notice row must be filled to the terminal's edge, with 2
  // letters and 88 blanks in the notice's attribute.
  view.columns = 90;
  view.notice_row = 23;
  view.notice = "hi";
  view.notice_attribute = 0x4F;
  const auto draws = draws_in(ops_for(&last, next, view));
  ASSERT_EQ(draws.size(), 90u);
  EXPECT_EQ(draws[0], (TerminalOp{Kind::draw, 23, 0, {'h', 0x4F}}));
  EXPECT_EQ(draws[1], (TerminalOp{Kind::draw, 23, 1, {'i', 0x4F}}));
  EXPECT_EQ(draws[89], (TerminalOp{Kind::draw, 23, 89, {' ', 0x4F}}));
}

TEST(ScreenFrame, AStaleRowIsDrawnWhole) {
  const ScreenFrame frame = sample_frame();
  FrameView view;
  view.stale_row = 23;  // where a notice stood
  // The same frame is passed twice, so no cell differs and the 80 draws come from the stale row
  // alone.
  const auto draws = draws_in(ops_for(&frame, frame, view));
  ASSERT_EQ(draws.size(), 80u);
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(draws[static_cast<std::size_t>(column)],
              (TerminalOp{Kind::draw, 23, column,
                          frame.cells[23 * 80 + static_cast<std::size_t>(column)]}));
  }
}

}  // namespace
