/*
 * Turns rows of the text screen into strings, one labelled line per row, either as characters or
 * as attribute digits. Callers count rows from 1 while the screen's cells count from 0, hence the
 * row - 1 at each access. A last row below the first gives an empty string.
 */
#include "tests/support/screen_text.h"

#include <cstdio>

#include "platform/cp437.h"

namespace testing_support {

namespace {
std::string row_label(int row) {
  char label[8];
  std::snprintf(label, sizeof label, "%02d|", row);
  return label;
}
}  // namespace

std::string row_text(const pc::TextScreen& screen, int row) {
  int end = pc::TextScreen::columns;
  // Character 0 counts as a blank too; a row of nothing but blanks ends at 0 and gives an empty
  // text.
  while (end > 0 && (screen.at(row - 1, end - 1).character == ' ' ||
                     screen.at(row - 1, end - 1).character == 0)) {
    --end;
  }
  std::string text;
  for (int column = 0; column < end; ++column) {
    pc::cp437::append_utf8(text, pc::cp437::to_unicode(screen.at(row - 1, column).character));
  }
  return text;
}

std::string screen_text(const pc::TextScreen& screen, int first_row, int last_row) {
  std::string out;
  for (int row = first_row; row <= last_row; ++row) {
    out += row_label(row) + row_text(screen, row) + "\n";
  }
  return out;
}

std::string screen_attributes(const pc::TextScreen& screen, int first_row, int last_row) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = first_row; row <= last_row; ++row) {
    int end = pc::TextScreen::columns;
    while (end > 0) {
      const pc::Cell cell = screen.at(row - 1, end - 1);
      // A blank in another colour, say 1Fh, stops the trimming, so this row can run longer than
      // its text.
      if (!((cell.character == ' ' || cell.character == 0) && cell.attribute == 0x07)) break;
      --end;
    }
    out += row_label(row);
    for (int column = 0; column < end; ++column) {
      const std::uint8_t a = screen.at(row - 1, column).attribute;
      // High half first: 1Fh gives '1', then 'F'.
      out += hex[a >> 4];
      out += hex[a & 0x0F];
    }
    out += "\n";
  }
  return out;
}

}  // namespace testing_support
