// Text files for the paged display's tests: lines that say where they stand, so that a
// screen shows at a glance which part of the file it holds.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

// Lines "line 001\r\n" .. of ten bytes each.
inline std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::array<char, 24> line{};
    std::snprintf(line.data(), line.size(), "line %03d\r\n", i);
    text += line.data();
  }
  return text;
}

}  // namespace testing_support
