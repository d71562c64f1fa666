// Golden screens: the text screen as numbered rows of UTF-8 with trailing blanks
// stripped, and the attribute map beside it, so that a failing comparison reads as a
// diff of two pictures.
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace testing_support {

// Rows first..last (1-based, inclusive) as "NN|text" lines, code page 437 shown as UTF-8.
std::string screen_text(const pc::TextScreen& screen, int first_row = 1, int last_row = 25);
// The same rows as "NN|" followed by each cell's attribute as two hex digits, trailing
// cells equal to blank-on-07h dropped.
std::string screen_attributes(const pc::TextScreen& screen, int first_row = 1, int last_row = 25);
// One row's text (1-based), trailing blanks stripped, as UTF-8.
std::string row_text(const pc::TextScreen& screen, int row);

}  // namespace testing_support
