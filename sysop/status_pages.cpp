// The pages of the status rows: the node field they start with, the normal page, the key
// help, the port status and the blank page. Each writes with the direct local writes.
#include "sysop/status_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "door/text.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/modem.h"
#include "term/local_screen.h"
#include "term/screen_services.h"

namespace {

// The program's name and version, right-aligned on row 25 of the normal page.
constexpr std::string_view application_name = "OmPair v1.4";

// Where the normal page's pieces end: the row-24 text (after the node field) holds
// this many characters less the node's length before the current time; row 25 has the
// help hint from column 46 and the name ending in column 79.
constexpr std::size_t row_24_text_before_time = 67;
constexpr std::size_t row_25_text_before_help = 45;
constexpr std::size_t row_25_text_before_name = 79 - application_name.size();
constexpr std::size_t clock_minutes_length = 5;  // HH:MM of HH:MM:SS
constexpr std::size_t row_25_gap = 10;           // blanks after the date (and level)

// The port status page's places.
constexpr int port_second_column = 20;
constexpr int port_terminal_column = 33;  // after " ErrCorr: Yes", before the line pairs
constexpr int port_lines_column = 50;
constexpr int port_warning_column = 67;
constexpr int port_second_row_column = 3;
constexpr int key_help_second_row_column = 3;

// A transmit burst this long means a 16550A with its FIFO on.
constexpr std::uint16_t fifo_burst = burst_with_fifo;

// Blanks appended until the text holds `length` characters (none when it holds more).
void pad_to(std::string& text, std::size_t length) {
  if (text.size() < length) text.append(length - text.size(), ' ');
}

// A text through the status area's direct write.
void put(std::string_view text) { local_status_puts(std::string(text).c_str()); }

// A text at a position of the status rows, in the current attribute.
void put_at(int row, int column, std::string_view text) {
  local_set_cursor(row, column);
  put(text);
}

// Whether the call came with a drop file of this kind.
bool kind_is(DropFileKind kind) { return door_info.drop_kind == kind; }

// GENERIC.SYS and the older PCBOARD.SYS show the node in the status text's attribute.
std::uint8_t node_attribute() {
  return kind_is(DropFileKind::generic) || kind_is(DropFileKind::pcboard_old)
             ? status_attribute::text
             : status_attribute::node;
}

// Row 24 of the normal page after the node field: the speed, the name and city, then
// the current time and the log-on time, the time ending in column 73 and the log-on
// time in column 79 (one column earlier with an empty node).
std::string normal_row_24() {
  std::string text;
  if (!kind_is(DropFileKind::generic)) {
    text += '(';
    text += text_of(door_info.connect_speed);
    text += door_info.error_corrected == 1 && door_info.local_mode != 1 ? "E) " : ") ";
  }
  text += door_info.user_record == 1 ? std::string_view("SYSOP") : text_of(door_info.user_name);
  if (door_info.city[0] != '\0') {
    text += " - ";
    text += text_of(door_info.city);
  }
  const std::size_t node_length = text_of(door_info.node).size();
  pad_to(text, row_24_text_before_time - node_length);
  text += text_of(call_clock.clock_now).substr(0, clock_minutes_length);
  text += ' ';
  text += text_of(door_info.logon_time);
  text += ' ';
  return text;
}

// Row 25 of the normal page: the date, the security level of the text drop files that
// carry one, the toggles of the files that hand them back, the help hint and the name.
std::string normal_row_25() {
  std::string text(text_of(door_info.call_date));
  if (kind_is(DropFileKind::door_sys) || kind_is(DropFileKind::dorinfo) ||
      kind_is(DropFileKind::callinfo) || kind_is(DropFileKind::door32)) {
    text += "  Sec=";
    text += text_of(door_info.security_level);
  }
  text.append(row_25_gap, ' ');
  if (kind_is(DropFileKind::pcboard) || kind_is(DropFileKind::pcboard_old) ||
      kind_is(DropFileKind::generic)) {
    if (door_info.caller_alarm == 1) text += "(A)";
    if (door_info.page_bell == 1) text += "(B)";
    if (door_info.printer_on == 1) text += "(P)";
  }
  pad_to(text, row_25_text_before_help);
  text += "ALT-H=Help";
  pad_to(text, row_25_text_before_name);
  text += application_name;
  return text;
}

// The caller's terminal as the line behind the port knows it: " UTF-8" or " CP437", and
// the window's columns x rows when the terminal gave them (each shown up to 999), so that
// the text ends by column 46. Empty for a local call or a port with no line behind it.
std::string terminal_text() {
  if (door_info.connect_speed[0] == 'L') return {};
  const auto terminal = serial_port.use_fossil != 0
                            ? pc::serial_terminal(pc::SerialAccess::fossil,
                                                  static_cast<std::uint16_t>(door_info.port_number))
                            : pc::serial_terminal(pc::SerialAccess::uart, serial_port.base);
  if (!terminal) return {};
  std::string text = terminal->code_page == pc::CodePage::utf8 ? " UTF-8" : " CP437";
  if (terminal->columns != 0 && terminal->rows != 0) {
    constexpr std::uint16_t most = 999;
    text += ' ' + std::to_string(std::min(terminal->columns, most)) + 'x' +
            std::to_string(std::min(terminal->rows, most));
  }
  return text;
}

// The line indicator text with its two digits put in: its 7th and 14th characters.
std::string line_pair(std::string_view pattern, std::uint16_t first, std::uint16_t second) {
  constexpr std::size_t first_digit = 6;
  constexpr std::size_t second_digit = 13;
  std::string text(pattern);
  text[first_digit] = first != 0 ? '1' : '0';
  text[second_digit] = second != 0 ? '1' : '0';
  return text;
}

}  // namespace

// The node, one blank after it unless it is empty, then the status text's attribute.
void draw_node_field() {
  local_set_cursor(status_layout::top_row, status_layout::first_column);
  local_set_attribute(node_attribute());
  local_status_puts(door_info.node);
  if (door_info.node[0] != '\0') put(" ");
  local_set_attribute(status_attribute::text);
}

// Row 24 runs to column 80, so its last write carries the cursor to row 25, column 1.
// With an empty node row 24 ends a column early; the cursor is set to row 25, column 1
// all the same, so that the date is never split over the two rows.
void draw_normal_page() {
  put(normal_row_24());
  local_set_cursor(status_layout::bottom_row, status_layout::first_column);
  put(normal_row_25());
  draw_flag_cell();
}

// The extended keys on row 24, the function keys on row 25 from column 3.
void draw_key_help_page() {
  put(" Alt ->  N=Next X=DOS H=Com port status");
  put_at(status_layout::bottom_row, key_help_second_row_column,
         " F3=Print F4=Page F5=Shell F7=CallAlarm F8=Exit Door F9=Screen F10=Chat");
}

// The line indicators are fresh from a line-status query; CTS shows 1 when it is not
// blocking. A local call has no UART to name.
void draw_port_status_page() {
  door_comm_line_status();
  put(" DTE Baud: " + std::string(text_of(door_info.dte_speed)));
  put_at(status_layout::top_row, port_second_column,
         door_info.error_corrected == 1 ? " ErrCorr: Yes" : " ErrCorr: No");
  if (const std::string terminal = terminal_text(); !terminal.empty()) {
    put_at(status_layout::top_row, port_terminal_column, terminal);
  }
  put_at(status_layout::bottom_row, port_second_row_column,
         " Carrier : " + std::string(text_of(door_info.connect_speed)));
  std::string uart = " Uart   : ";
  if (door_info.connect_speed[0] == 'L') {
    uart += "N/A";
  } else {
    uart += serial_port.tx_burst == fifo_burst ? "16550A FIFO enabled" : "8250/16450";
  }
  put_at(status_layout::bottom_row, port_second_column, uart);
  put_at(status_layout::top_row, port_lines_column,
         line_pair(" CTS:   DCD:  ", serial_port.cts_blocked == 0, serial_port.dcd));
  put_at(status_layout::bottom_row, port_lines_column,
         line_pair(" DSR:   DTR:  ", serial_port.dsr, serial_port.dtr));
  if (serial_port.xoff_held != 0) {
    local_set_attribute(status_attribute::warning);
    put_at(status_layout::bottom_row, port_warning_column, "FLOW");
  }
  if (serial_port.tx_overflows != 0) {
    local_set_attribute(status_attribute::warning);
    put_at(status_layout::top_row, port_warning_column, "TQUEUE FULL");
  }
}

// Row 24 whole, row 25 up to column 79, and the last cell with the BIOS write of a
// character and attribute (INT 10h 09h), which leaves the cursor where it stands, so
// nothing wraps or scrolls past the screen's last cell.
void draw_blank_page() {
  const std::string row(static_cast<std::size_t>(status_layout::last_column), ' ');
  local_set_attribute(status_attribute::text);
  put_at(status_layout::top_row, status_layout::first_column, row);
  put_at(status_layout::bottom_row, status_layout::first_column, std::string_view(row).substr(1));
  screen_services::write_character(' ', status_attribute::text);
}
