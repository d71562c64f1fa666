// The BIOS video (INT 10h) and DOS console (INT 21h) calls the local screen is drawn
// with, on page 0. Every call goes through the vector table, so that the screen filters
// (and whatever was installed before them) see it.
#pragma once

#include <cstdint>

namespace screen_services {

inline constexpr std::uint8_t video_interrupt = 0x10;
inline constexpr std::uint8_t dos_interrupt = 0x21;

// INT 10h function numbers (AH).
namespace video_fn {
inline constexpr std::uint8_t set_cursor = 0x02;
inline constexpr std::uint8_t read_cursor = 0x03;
inline constexpr std::uint8_t scroll_up = 0x06;
inline constexpr std::uint8_t write_char_attr = 0x09;
inline constexpr std::uint8_t teletype = 0x0E;
}  // namespace video_fn

// INT 21h function numbers (AH).
namespace dos_fn {
inline constexpr std::uint8_t display_character = 0x02;
inline constexpr std::uint8_t write_handle = 0x40;
}  // namespace dos_fn

// The DOS handles that are the console.
inline constexpr std::uint16_t stdout_handle = 1;
inline constexpr std::uint16_t stderr_handle = 2;

// The screen, 0-based as the BIOS counts.
inline constexpr std::uint8_t last_row = 24;
inline constexpr std::uint8_t last_column = 79;
// The attribute cleared and scrolled-in lines get: light grey on black.
inline constexpr std::uint8_t blank_attribute = 0x07;

struct CursorPosition {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
};

// INT 10h 03h.
CursorPosition read_cursor();
// INT 10h 02h.
void set_cursor(std::uint8_t row, std::uint8_t column);
// INT 10h 06h, filling with blank_attribute; 0 lines clears the area.
void scroll_up(std::uint8_t lines, std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
               std::uint8_t right);
// INT 10h 09h, one cell at the cursor.
void write_character(std::uint8_t character, std::uint8_t attribute);
// INT 10h 0Eh.
void teletype(std::uint8_t character);
// INT 21h 02h.
void display_character(std::uint8_t character);

}  // namespace screen_services
