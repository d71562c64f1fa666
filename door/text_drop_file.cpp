#include "door/text_drop_file.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "clock/call_clock.h"
#include "door/door_open.h"
#include "door/text.h"
#include "platform/door32_comm.h"
#include "platform/pc.h"
#include "platform/serial_config.h"
#include "term/terminal.h"

namespace {

constexpr char carriage_return = '\r';
constexpr char line_feed = '\n';
constexpr char end_of_file = '\x1A';  // Ctrl-Z: DOS text files end here

constexpr std::size_t port_digit_index = 3;  // COMn: the n
constexpr std::size_t first_name_limit = 14;
constexpr std::size_t speed_line_limit = 5;
constexpr const char* local_speed = "Local";

// The connection speeds a CALLINFO.BBS speed code picks, by code.
constexpr auto speed_by_code =
    std::to_array<const char*>({"2400", "300", "1200", "9600", "19200", "Local"});
static_assert(speed_by_code.size() == 6, "speed codes 0 to 5");

// Ends the text at its first Ctrl-Z and turns every line end (CR LF, or a lone LF) into a
// single LF, in place. Returns the number of line ends; `text` shrinks to what is left.
std::size_t split_lines(std::span<char>& text) {
  const void* stop = std::memchr(text.data(), end_of_file, text.size());
  const std::size_t length =
      stop != nullptr ? static_cast<std::size_t>(static_cast<const char*>(stop) - text.data())
                      : text.size();
  std::size_t line_ends = 0;
  std::size_t out = 0;
  for (std::size_t in = 0; in < length; ++in) {
    if (text[in] == carriage_return && in + 1 < length && text[in + 1] == line_feed) continue;
    if (text[in] == line_feed) ++line_ends;
    text[out++] = text[in];
  }
  text = text.first(out);
  return line_ends;
}

// The one cursor over the split lines. Past the last line every line reads empty.
class LineCursor {
 public:
  explicit LineCursor(std::span<char> text) : text_(text) {}

  // Whether a line stands under the cursor (false once the text is used up).
  bool has_line() const { return position_ < text_.size(); }

  // The line under the cursor, without its line end.
  std::string_view line() const { return {text_.data() + position_, line_end() - position_}; }
  // Moves to the start of the next line (or stays at the end of the text).
  void next() {
    const std::size_t end = line_end();
    position_ = end < text_.size() ? end + 1 : end;
  }
  // Joins the next line to this one with a blank in place of the line end.
  void join() {
    const std::size_t end = line_end();
    if (end < text_.size()) text_[end] = ' ';
  }

 private:
  // Where the line under the cursor ends: its LF, or the end of the text.
  std::size_t line_end() const {
    std::size_t end = position_;
    while (end < text_.size() && text_[end] != line_feed) ++end;
    return end;
  }

  std::span<char> text_;
  std::size_t position_ = 0;
};

// The text field of door_info a step names (an empty span for the others).
std::span<char> text_field(DoorField field) {
  switch (field) {
    case DoorField::user_name:
      return door_info.user_name;
    case DoorField::first_name:
      return door_info.first_name;
    case DoorField::city:
      return door_info.city;
    case DoorField::security_level:
      return door_info.security_level;
    case DoorField::connect_speed:
      return door_info.connect_speed;
    case DoorField::dte_speed:
      return door_info.dte_speed;
    case DoorField::node:
      return door_info.node;
    case DoorField::event_time:
      return door_info.event_time;
    default:
      return {};
  }
}

// Copies at most `limit` characters of `value` into the text field, terminated.
void store_text(DoorField field, std::string_view value, std::size_t limit) {
  const std::span<char> target = text_field(field);
  if (target.empty()) return;
  std::size_t n = value.size() < limit ? value.size() : limit;
  if (n > target.size() - 1) n = target.size() - 1;
  std::memcpy(target.data(), value.data(), n);
  target[n] = '\0';
}

// Stores a number or a flag into the field a step names; a 1 into graphics or ansi_mode
// switches the terminal's ANSI mode on (it is never switched off here).
void store_value(DoorField field, int value) {
  const auto word = static_cast<std::int16_t>(value);
  const auto flag = static_cast<std::uint16_t>(value & 1);
  switch (field) {
    case DoorField::user_record:
      door_info.user_record = word;
      break;
    case DoorField::port_number:
      door_info.port_number = word;
      break;
    case DoorField::minutes_left:
      door_info.minutes_left = word;
      break;
    case DoorField::credit_minutes:
      door_info.credit_minutes = word;
      break;
    case DoorField::page_length:
      door_info.page_length = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
      break;
    case DoorField::graphics:
      door_info.graphics = flag;
      if (flag != 0) term.ansi_mode = 1;
      break;
    case DoorField::ansi_mode:
      if (flag != 0) term.ansi_mode = 1;
      break;
    case DoorField::display_on:
      door_info.display_on = flag;
      break;
    case DoorField::printer_on:
      door_info.printer_on = flag;
      break;
    case DoorField::page_bell:
      door_info.page_bell = flag;
      break;
    case DoorField::caller_alarm:
      door_info.caller_alarm = flag;
      break;
    case DoorField::error_corrected:
      door_info.error_corrected = flag;
      break;
    default:
      break;
  }
}

// The first `count` characters of a line as a decimal number: leading blanks and a sign
// allowed, the first other character ends it, no digits gives 0. Kept within 16 bits
// signed, so that a long run of digits gives the largest number rather than a wrapped one.
int number_of(std::string_view line, std::size_t count) {
  const std::string_view text = line.substr(0, count);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) value = 32768;
  }
  if (negative) return -value;
  return value > 32767 ? 32767 : value;
}

// The port digit of a port line, or 0 when the fourth character is no digit.
int port_digit(std::string_view line) {
  if (line.size() <= port_digit_index) return 0;
  const char digit = line[port_digit_index];
  return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

// Character i of a line as a code, or -1 when the line is shorter.
int character_at(std::string_view line, std::size_t i) {
  return i < line.size() ? static_cast<unsigned char>(line[i]) : -1;
}

// A first-characters step: the line's first one or two characters through the step's rule.
void read_first_characters(const LineStep& step, std::string_view line) {
  const int first = character_at(line, 0);
  switch (step.rule) {
    case LineRule::second_minus_g: {
      const int second = character_at(line, 1);
      store_value(step.field, second < 0 ? 0 : (second - 'G') & 1);
      break;
    }
    case LineRule::first_minus_m:
      store_value(step.field,
                  first < 0 ? 0 : static_cast<int>((static_cast<unsigned>(first - 'M') >> 1) & 1u));
      break;
    case LineRule::speed_code:
      if (first >= '0' && first < '0' + static_cast<int>(speed_by_code.size())) {
        const char* speed = speed_by_code[static_cast<std::size_t>(first - '0')];
        store_text(step.field, speed, std::strlen(speed));
      }
      break;
    case LineRule::local_if_l:
      if (first == 'L') store_text(step.field, local_speed, std::strlen(local_speed));
      break;
    case LineRule::as_is:
    case LineRule::bit_1:
    case LineRule::at_least_1:
      if (is_text_field(step.field)) {
        store_text(step.field, line, step.count);
      } else {
        store_value(step.field, first < 0 ? 0 : first & 1);
      }
      break;
  }
}

// A port line: port_number from its digit; port 0 is a local call. With a speed line
// after it, the speed line is read for any other port and skipped for port 0.
void read_port_line(const LineStep& step, LineCursor& cursor) {
  const int port = port_digit(cursor.line());
  store_value(DoorField::port_number, port);
  cursor.next();
  if (step.kind == LineStepKind::port_only) return;
  if (port == 0) {
    store_text(DoorField::connect_speed, local_speed, std::strlen(local_speed));
    if (step.kind == LineStepKind::port_then_speed) cursor.next();
    return;
  }
  if (step.kind == LineStepKind::port_then_speed && cursor.has_line()) {
    store_text(DoorField::connect_speed, cursor.line(), speed_line_limit);
    cursor.next();
  }
}

// Whether a line stands behind COM1's UART: one the environment named, set up before the
// door starts (a COM port on its default device names none until the door touches it).
bool line_behind_com1() {
  return pc::serial_terminal(pc::SerialAccess::uart, pc::com_ports[0].base).has_value();
}

// DOOR32.SYS lines 1 to 3, already checked: the comm type, the handle (the host's), the
// line speed. A local call skips the speed; any other is on COM1 at that speed.
void read_comm_lines(LineCursor& cursor) {
  constexpr int com1 = 1;
  const bool local = number_of(cursor.line(), whole_line) == 0 && !line_behind_com1();
  cursor.next();
  cursor.next();
  if (local) {
    store_value(DoorField::port_number, 0);
    store_text(DoorField::connect_speed, local_speed, std::strlen(local_speed));
    cursor.next();
    return;
  }
  store_value(DoorField::port_number, com1);
  if (cursor.has_line()) {
    store_text(DoorField::connect_speed, cursor.line(), speed_line_limit);
    cursor.next();
  }
}

}  // namespace

// The first word of a full name, at most 14 characters.
std::string_view first_name_of(std::string_view name) {
  const std::size_t blank = name.find(' ');
  const std::size_t length = blank < name.size() ? blank : name.size();
  return name.substr(0, length < first_name_limit ? length : first_name_limit);
}

// Splits the text into lines and runs each step on the line under the cursor.
std::size_t apply_line_steps(std::span<char> text, std::span<const LineStep> steps) {
  const std::size_t line_ends = split_lines(text);
  LineCursor cursor(text);
  for (const LineStep& step : steps) {
    // Past the text's last line nothing more is stored: the rest keep their defaults.
    if (!cursor.has_line()) break;
    switch (step.kind) {
      case LineStepKind::text:
        store_text(step.field, cursor.line(), step.count);
        cursor.next();
        break;
      case LineStepKind::full_name:
        store_text(DoorField::user_name, cursor.line(), step.count);
        copy_text(door_info.first_name, first_name_of(text_of(door_info.user_name)));
        cursor.next();
        break;
      case LineStepKind::text_and_stay:
        store_text(step.field, cursor.line(), step.count);
        break;
      case LineStepKind::joined_text:
        cursor.join();
        store_text(step.field, cursor.line(), step.count);
        cursor.next();
        break;
      case LineStepKind::number: {
        const int value = number_of(cursor.line(), step.count);
        const int stored = step.rule == LineRule::bit_1        ? (value >> 1) & 1
                           : step.rule == LineRule::at_least_1 ? (value >= 1 ? 1 : 0)
                                                               : value;
        store_value(step.field, stored);
        cursor.next();
        break;
      }
      // Flag and first-characters lines hold just their characters; when one holds more,
      // the step still ends at its line end, so no line is ever read from its middle.
      case LineStepKind::flag: {
        const int first = character_at(cursor.line(), 0);
        store_value(step.field, first < 0 ? 0 : first & 1);
        cursor.next();
        break;
      }
      case LineStepKind::skip:
        cursor.next();
        break;
      case LineStepKind::first_chars:
        read_first_characters(step, cursor.line());
        cursor.next();
        break;
      case LineStepKind::port_then_speed:
      case LineStepKind::port_local_on_zero:
      case LineStepKind::port_only:
        read_port_line(step, cursor);
        break;
      case LineStepKind::comm_then_speed:
        read_comm_lines(cursor);
        break;
      case LineStepKind::stop_at_line_ends:
        if (line_ends == step.count) return line_ends;
        break;
    }
  }
  return line_ends;
}

// The line table of a text drop-file format.
std::span<const LineStep> line_steps_of(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::generic:
      return generic_sys_steps();
    case DropFileKind::door_sys:
      return door_sys_steps();
    case DropFileKind::dorinfo:
      return dorinfo_steps();
    case DropFileKind::callinfo:
      return callinfo_steps();
    case DropFileKind::door32:
      return door32_sys_steps();
    case DropFileKind::pcboard:
    case DropFileKind::pcboard_old:
      break;
  }
  return {};
}

// Reads the text drop file drop_kind names: its first 4095 bytes, through the format's line
// steps. The file is opened read/write deny-none, as the BBS may hold it open, and closed
// before anything is stored; a read-only file therefore cannot be opened.
int read_text_drop_file(const char* path) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[text_drop_file_limit]);
  if (!buffer) return open_result::no_memory;
  pc::DosFiles& files = pc::files();
  const auto opened = files.open(path, pc::Access::read_write, pc::Sharing::deny_none);
  if (!opened.ok()) return open_result::cannot_open;
  std::size_t length = 0;
  bool failed = false;
  while (length < text_drop_file_limit) {
    const auto got =
        files.read(opened.value,
                   std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.get()) + length,
                                           text_drop_file_limit - length));
    if (!got.ok()) failed = true;
    if (!got.ok() || got.value == 0) break;
    length += got.value;
  }
  files.close(opened.value);
  // A file that is nothing but its end-of-file mark holds no data either.
  if (failed || length == 0 || buffer[0] == end_of_file) return open_result::cannot_read;
  // DOOR32.SYS says how the caller is connected; a file that cannot say it holds no call.
  if (door_info.drop_kind == DropFileKind::door32) {
    const pc::Door32Reading reading =
        pc::read_door32_connection(std::string_view(buffer.get(), length));
    if (!reading.connection) {
      set_door_open_refusal(reading.error);
      return open_result::cannot_read;
    }
  }

  door_info.display_on = 1;  // DOOR.SYS alone carries its own setting
  apply_line_steps(std::span<char>(buffer.get(), length), line_steps_of(door_info.drop_kind));

  char now[9];
  door_time_string(now);
  copy_text(door_info.logon_time, std::string_view(now, 5));
  return open_result::ok;
}
