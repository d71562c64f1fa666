/*
 * Turns the results of a call into short values a test can compare, and builds the drop files that
 * tests feed to the door. fields_set reads the global door_info and term as they stand, so it
 * belongs after the call that fills them. The text formats are lists of lines that a test can
 * alter before join_lines makes file contents of them. The PCBOARD.SYS images are written by
 * offset over a blank-filled string instead, with setters that return the object so that calls
 * chain. changed_offsets compares two such files byte by byte.
 */
#include "tests/unit/door/door_fields.h"

#include <map>
#include <sstream>

#include "door/door_info.h"
#include "door/text.h"
#include "term/terminal.h"

namespace door_test {

std::string fields_set() {
  // A default-built record is the yardstick, so a field that was set to its default value looks
  // the same as one never touched.
  const DoorInfo fresh;
  std::ostringstream out;
  auto text = [&](const char* name, std::string_view now, std::string_view before) {
    if (now != before) out << ' ' << name << "='" << now << '\'';
  };
  auto number = [&](const char* name, int now, int before) {
    if (now != before) out << ' ' << name << '=' << now;
  };
  const DoorInfo& d = door_info;
  text("user_name", text_of(d.user_name), text_of(fresh.user_name));
  text("first_name", text_of(d.first_name), text_of(fresh.first_name));
  text("city", text_of(d.city), text_of(fresh.city));
  text("security_level", text_of(d.security_level), text_of(fresh.security_level));
  number("user_record", d.user_record, fresh.user_record);
  text("connect_speed", text_of(d.connect_speed), text_of(fresh.connect_speed));
  text("dte_speed", text_of(d.dte_speed), text_of(fresh.dte_speed));
  number("port_number", d.port_number, fresh.port_number);
  number("graphics", d.graphics, fresh.graphics);
  // ansi_mode belongs to term and not to DoorInfo, so there is no fresh value to compare with and
  // 0 stands in for it.
  number("ansi_mode", term.ansi_mode, 0);
  number("minutes_left", d.minutes_left, fresh.minutes_left);
  number("time_allowed", d.time_allowed, fresh.time_allowed);
  number("minutes_used_before", d.minutes_used_before, fresh.minutes_used_before);
  number("credit_minutes", d.credit_minutes, fresh.credit_minutes);
  text("event_time", text_of(d.event_time), text_of(fresh.event_time));
  number("event_active", d.event_active, fresh.event_active);
  number("event_slides", d.event_slides, fresh.event_slides);
  text("node", text_of(d.node), text_of(fresh.node));
  number("page_length", d.page_length, fresh.page_length);
  number("error_corrected", d.error_corrected, fresh.error_corrected);
  number("display_on", d.display_on, fresh.display_on);
  number("printer_on", d.printer_on, fresh.printer_on);
  number("page_bell", d.page_bell, fresh.page_bell);
  number("caller_alarm", d.caller_alarm, fresh.caller_alarm);
  const std::string all = out.str();
  // Each reported field starts with a blank, and the first one is cut here. The empty case must be
  // kept apart, because substr(1) on an empty string throws std::out_of_range.
  return all.empty() ? all : all.substr(1);
}

std::vector<std::size_t> changed_offsets(std::string_view before, std::string_view after) {
  std::vector<std::size_t> offsets;
  const std::size_t longest = before.size() > after.size() ? before.size() : after.size();
  for (std::size_t i = 0; i < longest; ++i) {
    // The length checks come first so that neither view is read past its end. "AB" against "AXC"
    // gives offsets 1 and 2.
    if (i >= before.size() || i >= after.size() || before[i] != after[i]) offsets.push_back(i);
  }
  return offsets;
}

std::string join_lines(const Lines& lines, std::string_view line_end) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += line_end;
  }
  return text;
}

// An entry's place in the list is its line number, so inserting one shifts all that follow.
// "SPRINGFIELD, IL" and "1,2,3" are one line each.
Lines door_sys() {
  return {"COM2:", "14400", "8", "7", "38400", "Y", "N", "Y", "N", "JOHN Q PUBLIC",
          "SPRINGFIELD, IL", "217-555-0100", "217-555-0199", "SECRET", "110", "42", "12/20/26",
          "3600", "60", "GR", "24", "N", "1,2,3", "1", "12/31/27", "77", "Z", "0", "0", "0", "9999",
          // Lines 32 to 52.
          "01/01/80", "C:\\BBS\\FILES\\", "C:\\BBS\\GEN\\", "SYSOP NAME", "JQP", "23:45", "Y", "N",
          "Y", "7", "15", "12/20/26", "14:25", "09:10", "999", "0", "0", "0", "NOTHING TO SAY", "0",
          "0"};
}

Lines dorinfo() {
  return {"THE BOARD",
          "SYSOP",
          "NAME",
          "COM1",
          "2400 BAUD,N,8,1",
          "0",
          "JOHN",
          "DOE",
          "SPRINGFIELD, IL",
          "2",
          "110",
          "45",
          "-1"};
}

Lines callinfo() {
  Lines lines(38, "X");
  const std::map<int, std::string> set{{1, "JOHN Q PUBLIC"},
                                       {2, "3"},
                                       {3, "SPRINGFIELD, IL"},
                                       {4, "110"},
                                       {5, "50"},
                                       {6, "COLOR"},
                                       {7, "SECRET"},
                                       {8, "77"},
                                       {9, "12"},
                                       {10, "14:10"},
                                       {19, "Y"},
                                       {23, "22"},
                                       {27, "Y"},
                                       {29, "REMOTE"},
                                       {30, "COM2"},
                                       {31, "8N1"},
                                       {32, "19200"},
                                       {33, "N"},
                                       {34, "Y"},
                                       {37, "4"},
                                       {38, "0"}};
  for (const auto& [line, text] : set) lines[static_cast<std::size_t>(line - 1)] = text;
  return lines;
}

Lines generic_sys() { return {"SYSOP NAME", "COM0:", "45"}; }

PcboardBytes& PcboardBytes::text(std::size_t offset, std::string_view value) {
  // What would pass the end of the image is dropped and the image never grows, so resize has to
  // come before a text placed beyond the current length.
  for (std::size_t i = 0; i < value.size() && offset + i < bytes_.size(); ++i) {
    bytes_[offset + i] = value[i];
  }
  return *this;
}

PcboardBytes& PcboardBytes::word(std::size_t offset, std::int16_t value) {
  // The unsigned copy keeps the bit pattern of a negative value for the split, low byte first: -5
  // is FFFBh, stored as FBh and then FFh.
  const auto bits = static_cast<std::uint16_t>(value);
  byte(offset, static_cast<std::uint8_t>(bits & 0xFF));
  return byte(offset + 1, static_cast<std::uint8_t>(bits >> 8));
}

PcboardBytes& PcboardBytes::byte(std::size_t offset, std::uint8_t value) {
  if (offset < bytes_.size()) bytes_[offset] = static_cast<char>(value);
  return *this;
}

PcboardBytes& PcboardBytes::resize(std::size_t length) {
  bytes_.resize(length, ' ');
  return *this;
}

PcboardBytes current_pcboard() {
  PcboardBytes file;
  file.flag(0, true).flag(2, false).flag(4, false).flag(6, true).text(8, " ");
  file.flag(9, true).text(11, "Y").text(12, "U").text(13, "9600 ").text(18, "2400 ");
  file.word(23, 42).text(25, "JOHN").text(40, "SECRET");
  // The log-on time appears twice and must agree: 840 is 14 * 60, the same moment as "14:00". The
  // minutes used are stored negated, as -5.
  file.word(52, 840).word(54, -5).text(56, "14:00").word(61, 60);
  file.word(78, 10).text(80, "    ").text(84, "JOHN DOE");
  file.word(109, 30).byte(111, 3).text(112, "23:30").flag(117, true).flag(119, false);
  file.text(125, "1").byte(128, 1);
  return file;
}

PcboardBytes old_pcboard() {
  PcboardBytes file;
  file.flag(0, true).flag(2, false).flag(4, false).flag(6, false).text(8, " ");
  file.text(10, "2400").text(14, "JOHN DOE").text(41, "JOHN").flag(56, true);
  file.text(58, "SECRET").word(70, 42);
  // 3600.0 as an MBF single: mantissa E10000h (1.1100001b), exponent 80h + 12.
  file.byte(76, 0x00).byte(77, 0x00).byte(78, 0x61).byte(79, 0x8C);
  // The credit word is at 119 in this layout. The current layout has it at 78 and a two-character
  // flag at 119, so offsets cannot be shared between the two builders.
  file.text(84, "14:00").word(119, 10).byte(125, '1');
  return file;
}

}  // namespace door_test
