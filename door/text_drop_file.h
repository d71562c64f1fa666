// The text drop files (DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS, GENERIC.SYS, DOOR32.SYS): one
// value per line at a fixed line number. A format is a table of line steps; one reader walks
// the file's lines with one cursor, each step taking the line under it and moving on.
//
// The file as read (its first 4095 bytes):
//   CR LF or a lone LF   ends a line; the line-end count decides the DOOR.SYS form
//   a lone CR            an ordinary character of its line
//   Ctrl-Z (1Ah)         the end of the text: DOS text files end at the first one
//
// The steps:
//   text n               the line's first n characters into a text field; next line
//   full_name n          text n into user_name, then first_name by the first-name rule
//   text_and_stay n      text n, and the next step reads the same line again
//   joined_text n        this line and the next joined by a blank, text n; after both
//   number n             the line's first n characters as a decimal number; next line
//   flag                 the lowest bit of the first character (Y 1, N 0); next line
//   skip                 nothing; next line
//   first_chars n        the first n (1 or 2) characters through the step's rule; next line
//   port_then_speed      port line, then the speed line as text 5 (for port 0 "Local",
//                        and the speed line is skipped)
//   port_local_on_zero   port line with no speed line: port 0 gives "Local"
//   port_only            port line setting port_number alone
//   comm_then_speed      DOOR32.SYS lines 1 to 3: the comm type, the handle (not kept: the
//                        host has put the line behind COM1), the line speed as text 5.
//                        Type 0 is a local call ("Local", port 0, lines 2 and 3 skipped)
//                        unless a line stands behind COM1, where a host that writes 0 may
//                        hand the caller over; 1, 2 and that case are remote on COM1
//   stop_at_line_ends n  the format ends here when the file has exactly n line ends
// A flag or first-characters line holding more than its characters still ends at its line
// end, so no line is read from its middle. The steps stop where the text ends: the fields
// of lines a short file lacks keep their defaults (node two blanks, page length 23, the
// local display on), and nothing is read beyond the text.
//
// The port line (COMn or COMn:) stores into port_number, the port steps' connect_speed
// too. The fourth character is the port digit; a line without a digit there gives port 0
// (and, where port 0 means it, a local call) rather than a port number made up from
// whatever character stands there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "door/door_info.h"

// The most of a text drop file that is read.
inline constexpr std::size_t text_drop_file_limit = 4095;
// The count of a text step whose line is read whole (lines that are not kept).
inline constexpr std::uint8_t whole_line = 255;

enum class LineStepKind : std::uint8_t {
  text,
  full_name,
  text_and_stay,
  joined_text,
  number,
  flag,
  skip,
  first_chars,
  port_then_speed,
  port_local_on_zero,
  port_only,
  comm_then_speed,
  stop_at_line_ends,
};

// The field a step stores into; `none` reads the line and keeps nothing.
enum class DoorField : std::uint8_t {
  none,
  // Texts.
  user_name,
  first_name,
  city,
  security_level,
  connect_speed,
  dte_speed,
  node,
  event_time,
  // Numbers.
  user_record,
  port_number,
  minutes_left,
  credit_minutes,
  page_length,
  // Flags. A 1 into graphics or ansi_mode also switches the terminal's ansi_mode on.
  graphics,
  display_on,
  printer_on,
  page_bell,
  caller_alarm,
  error_corrected,
  ansi_mode,
};

// How a number or first-characters step turns what it read into the stored value.
enum class LineRule : std::uint8_t {
  as_is,           // the number, the flag bit, or the characters as text
  second_minus_g,  // lowest bit of (second character - 'G'): GR 1, NG and 7E 0
  first_minus_m,   // bit 1 of (first character - 'M'): COLOR 1, MONO 0
  bit_1,           // bit 1 of the number: 2 and 3 give 1, 0 and 1 give 0
  at_least_1,      // 1 for a number of 1 or more, else 0 (DOOR32.SYS emulation: colour)
  speed_code,      // digit 0-5 picks the connection speed: 2400 300 1200 9600 19200 Local
  local_if_l,      // a first character L gives "Local"; anything else leaves the field
};

struct LineStep {
  LineStepKind kind = LineStepKind::skip;
  std::uint8_t count = 0;  // characters (text, number, first_chars) or line ends
  DoorField field = DoorField::none;
  LineRule rule = LineRule::as_is;
};

// Whether a field is one of the texts; the others take numbers and flags.
constexpr bool is_text_field(DoorField field) {
  return field >= DoorField::user_name && field <= DoorField::event_time;
}

// Whether every step of a format names a field and a count it can use: the tables check
// themselves with static_assert.
constexpr bool well_formed(std::span<const LineStep> steps) {
  for (const LineStep& step : steps) {
    const bool text_or_none = step.field == DoorField::none || is_text_field(step.field);
    const bool value_or_none = step.field == DoorField::none || !is_text_field(step.field);
    switch (step.kind) {
      case LineStepKind::text:
      case LineStepKind::text_and_stay:
      case LineStepKind::joined_text:
        if (!text_or_none || step.count == 0) return false;
        break;
      case LineStepKind::full_name:
        if (step.field != DoorField::user_name || step.count == 0) return false;
        break;
      case LineStepKind::number:
        if (!value_or_none || step.count == 0) return false;
        break;
      case LineStepKind::flag:
        if (!value_or_none) return false;
        break;
      case LineStepKind::first_chars:
        if (step.count < 1 || step.count > 2) return false;
        break;
      case LineStepKind::skip:
      case LineStepKind::port_then_speed:
      case LineStepKind::port_local_on_zero:
      case LineStepKind::port_only:
      case LineStepKind::comm_then_speed:
      case LineStepKind::stop_at_line_ends:
        break;
    }
  }
  return true;
}

// The steps of a text drop-file format, in line order (none for PCBOARD.SYS).
std::span<const LineStep> line_steps_of(DropFileKind kind);
// The lines of each format.
std::span<const LineStep> generic_sys_steps();
std::span<const LineStep> door_sys_steps();
std::span<const LineStep> dorinfo_steps();
std::span<const LineStep> callinfo_steps();
std::span<const LineStep> door32_sys_steps();

// Splits `text` into lines in place and walks them with `steps`, storing into door_info.
// Returns the number of line ends the text held.
std::size_t apply_line_steps(std::span<char> text, std::span<const LineStep> steps);

// The first-name rule: `name` up to its first blank, at most 14 characters.
std::string_view first_name_of(std::string_view name);
