#include "door/door_open.h"

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "clock/call_clock.h"
#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "door/text.h"
#include "door/text_drop_file.h"
#include "serial/comm.h"
#include "sysop/status.h"
#include "term/command_line.h"
#include "term/local_screen.h"
#include "term/output.h"
#include "term/prompts.h"
#include "term/terminal.h"

namespace {

constexpr int light_grey_on_black = 0x07;
constexpr int name_prompt_length = 45;  // "Please enter first and last name (MAX 25) -> "
constexpr int pcboard_sys_length = static_cast<int>(pcboard_image_size);
constexpr int event_warning_colour = 12;  // light red
constexpr char event_warning[] = "Warning, Time adjusted due to upcoming event!";

// The names that tell the drop file's kind, searched for in this order anywhere in the
// upper-cased file name: the first found decides.
struct DropFileName {
  std::string_view text;
  DropFileKind kind;
};
// DOOR32.SYS before DOOR.SYS: neither name holds the other, but a file name may hold both.
// The host reads DOOR32.SYS by the same order (platform/door32_comm.h).
constexpr auto drop_file_names = std::to_array<DropFileName>({
    {"PCBOARD", DropFileKind::pcboard},
    {"CALLINFO.BBS", DropFileKind::callinfo},
    {"DORINFO", DropFileKind::dorinfo},
    {"DOOR32.SYS", DropFileKind::door32},
    {"DOOR.SYS", DropFileKind::door_sys},
    {"GENERIC.SYS", DropFileKind::generic},
});
static_assert(drop_file_names.size() == 6, "six drop-file names");

// The work buffer for the text-file display: taken once, never given back, so that no call
// of door start-up allocates it twice and nothing ever frees it under the display.
std::unique_ptr<std::uint8_t[]> file_buffer;

// Why the last start-up refused its drop file, beyond its result code (empty for none).
std::string refusal;

// The path in capitals (a-z only, as DOS upper-cases names).
std::string upper_case(std::string_view path) {
  std::string upper(path);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The file's own name: what follows the path's last / or \ (a BBS may hand over a DOS
// path). The folders above it name nothing: C:\PCBOARD\DOOR.SYS is a DOOR.SYS.
std::string_view file_name_of(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Decides drop_kind from the upper-cased file name, and for DORINFOn.DEF the node from the
// character after DORINFO. False when the name is no known drop file's.
bool recognise_drop_file(std::string_view upper) {
  for (const DropFileName& name : drop_file_names) {
    const std::size_t at = upper.find(name.text);
    if (at == std::string::npos) continue;
    door_info.drop_kind = name.kind;
    const std::size_t node_at = at + name.text.size();
    if (name.kind == DropFileKind::dorinfo && node_at < upper.size()) {
      door_info.node[0] = upper[node_at];
    }
    return true;
  }
  return false;
}

// GENERIC.SYS does not name the caller: asks for the name and erases the prompt and the
// answer again. The prompt is the text the command line starts out with.
void ask_caller_name() {
  door_newline();
  door_puts(term.command_line);
  door_get_command_erase(name_prompt_length);
  copy_text(door_info.user_name, text_of(term.command_line));
  copy_text(door_info.first_name, first_name_of(text_of(door_info.user_name)));
}

}  // namespace

// Sets up the call; every failure comes before the handlers are installed.
int door_open(const char* path, const char* second, const char* third) {
  set_door_open_refusal({});
  // No path names no drop file: fail before anything is touched.
  if (path == nullptr || path[0] == '\0') return open_result::unknown_name;
  local_set_attribute(light_grey_on_black);
  // The kind is decided on the file's own name in capitals; the file is opened by the path
  // as given, since the file system may tell the cases of a name apart.
  if (!recognise_drop_file(upper_case(file_name_of(path)))) return open_result::unknown_name;

  const int read = is_text_drop_file(door_info.drop_kind)
                       ? read_text_drop_file(path)
                       : read_pcboard_sys(path, pcboard_sys_length);
  if (read != open_result::ok) return read;

  door_info.local_mode = text_of(door_info.connect_speed).find('L') != std::string_view::npos;
  if (door_info.local_mode == 0) {
    const int port = apply_port_argument(third, second);
    if (port != open_result::ok) return port;
  }

  if (!file_buffer) {
    file_buffer.reset(new (std::nothrow) std::uint8_t[file_buffer_size]);
    if (!file_buffer) return open_result::no_memory;
  }
  prompts.file_buffer = file_buffer.get();

  record_call_start();
  door_comm_open(door_info.port_number);
  if (door_info.drop_kind == DropFileKind::generic) ask_caller_name();

  status_erase();
  term.command_line[0] = '\0';
  status_show();
  door_apply_event();
  door_newline();
  if (door_info.drop_kind == DropFileKind::pcboard_old) door_limit_from_logon();
  return open_result::ok;
}

// Cuts minutes_left to the minutes until the event, from clock_now as door start-up read
// it, and warns the caller once; the credit is set aside in every case.
void door_apply_event() {
  if (door_info.drop_kind == DropFileKind::pcboard && door_info.event_active == 1 &&
      door_info.event_slides != 1) {
    const int to_event = minutes_from(call_clock.clock_now, door_info.event_time);
    const int overlap = door_info.minutes_left > to_event ? door_info.minutes_left - to_event : 0;
    if (overlap != 0) {
      door_info.minutes_left = static_cast<std::int16_t>(door_info.minutes_left - overlap);
      door_newline();
      door_color(event_warning_colour);
      door_puts(event_warning);
    }
  }
  call_clock.credit_at_start = door_info.credit_minutes;
  door_info.credit_minutes = 0;
}

// Stores the date and time the door started, and the clock's current time with them.
void record_call_start() {
  door_date_string(door_info.call_date);
  door_time_string(call_clock.clock_now);
  door_time_string(door_info.start_time);
}

// Forgets the readers' state; the file buffer stays, as it is taken once for the whole run.
void door_open_reset() { pcboard_sys_reset(); }

void set_door_open_refusal(std::string_view reason) { refusal = reason; }
const char* door_open_refusal() { return refusal.c_str(); }

// A few words on a door_open result code.
const char* door_open_error_text(int code) {
  switch (code) {
    case open_result::ok:
      return "the call is set up";
    case open_result::cannot_open:
      return "the drop file cannot be opened";
    case open_result::cannot_read:
      return "the drop file cannot be read or holds no caller";
    case open_result::unknown_name:
      return "no drop file (PCBOARD.SYS, CALLINFO.BBS, DORINFOn.DEF, DOOR32.SYS, DOOR.SYS or "
             "GENERIC.SYS) named";
    case open_result::bad_port_argument:
      return "the port argument is malformed (PORT:base:irq or PORT:F:port, IRQ 0 to 7)";
    case open_result::no_fossil:
      return "no FOSSIL driver answers on the port asked for";
    case open_result::no_memory:
      return "not enough memory";
    default:
      return "door start-up failed";
  }
}
