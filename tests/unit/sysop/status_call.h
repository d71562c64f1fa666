// Calls for the status rows' tests: a door started from a drop file (a sample of
// examples/, or one that real BBS software wrote, from tests/fixtures), locally or
// with a caller on COM1; rows 24 and 25 as a picture; rows built column by column.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "door/door_open.h"
#include "platform/text_screen.h"
#include "tests/support/screen_text.h"
#include "tests/unit/serial/serial_call.h"

namespace status_test {

inline std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

inline std::filesystem::path source_dir() {
  const char* source = std::getenv("OMPAIR_SOURCE_DIR");
  return source != nullptr ? source : ".";
}

// Where a drop file comes from: examples/ of the source tree, or the real BBS files.
enum class From { examples, real_dropfiles };

inline std::filesystem::path drop_file_path(From from, const std::string& path) {
  if (from == From::examples) return source_dir() / "examples" / path;
  return std::filesystem::path(OMPAIR_FIXTURES_DIR) / "real-dropfiles" / path;
}

// Rows 24 and 25: their text, then their attributes.
inline std::string status_picture(const pc::TextScreen& screen) {
  return testing_support::screen_text(screen, 24, 25) +
         testing_support::screen_attributes(screen, 24, 25);
}

// One whole row (1-based) as its 80 code page 437 characters, trailing blanks kept.
inline std::string full_row(const pc::TextScreen& screen, int row) {
  return screen.row_text(row - 1);
}

// Fills every cell of rows first..last (1-based) with a character in an attribute.
inline void fill_rows(pc::TextScreen& screen, int first, int last, char character,
                      std::uint8_t attribute) {
  for (int row = first - 1; row < last; ++row) {
    for (int column = 0; column < pc::TextScreen::columns; ++column) {
      screen.put(row, column, {static_cast<std::uint8_t>(character), attribute});
    }
  }
}

// One row of an attribute map as screen_attributes writes it, from runs of a count of
// cells and their attribute.
inline std::string attribute_row(int row,
                                 std::initializer_list<std::pair<int, std::uint8_t>> runs) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out = row < 10 ? "0" : "";
  out += std::to_string(row);
  out += '|';
  for (const auto& [count, attribute] : runs) {
    for (int i = 0; i < count; ++i) {
      out += hex[attribute >> 4];
      out += hex[attribute & 0x0F];
    }
  }
  return out + "\n";
}

// An 80-column row of a background character with texts put at 1-based columns.
class Row {
 public:
  explicit Row(char background = ' ') : text_(80, background) {}
  Row& at(int column, std::string_view text) {
    text_.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return *this;
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// The door started from a drop file, with a UART of the given model at COM1 over a
// scripted caller's line (a local call simply leaves it unused).
struct StatusCall : serial_test::UartCall {
  explicit StatusCall(pc::UartType type = pc::UartType::ns16550a) : UartCall(type) {}

  // Copies the drop file into the door's folder under its own name and opens the call;
  // GENERIC.SYS is answered with a caller's name.
  void start(From from, const std::string& path) {
    const std::filesystem::path file = drop_file_path(from, path);
    contents = read_whole(file);
    ASSERT_FALSE(contents.empty()) << file;
    name = file.filename().string();
    h.write_file(name, contents);
    if (name == "GENERIC.SYS") h.keyboard.type("john doe\r");
    ASSERT_EQ(door_open(name.c_str(), nullptr, nullptr), 0);
  }
  pc::TextScreen& screen() { return h.screen(); }
  std::string picture() { return status_picture(h.screen()); }

  std::string name;
  std::string contents;
};

}  // namespace status_test
