/*
 * Centres text by writing spaces from the cursor's position, which therefore has to be column 1.
 */
#include "game/centring.h"

#include <cstring>

#include "term/output.h"

namespace {
constexpr int line_width = 80;
}  // namespace

void write_spaces(int count) {
  char spaces[line_width + 1] = "";
  int n = 0;
  // The cap of 80 leaves room for the terminator; a negative count, from overlong text, writes
  // nothing.
  for (; n < count && n < line_width; ++n) spaces[n] = ' ';
  spaces[n] = '\0';
  if (n > 0) door_ansi_puts(spaces);
}

void write_centred(const char* text, int extra_spaces) {
  const int length = static_cast<int>(std::strlen(text));
  write_spaces((line_width - length) / 2 + extra_spaces);
  door_ansi_puts(text);
}
