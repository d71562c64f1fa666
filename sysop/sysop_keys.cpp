// The sysop key dispatch, the flag toggles handed back to the BBS in PCBOARD.SYS, the
// local display switch (F9), and the Ctrl-Break handler.
#include "sysop/sysop_keys.h"

#include <array>
#include <cassert>

#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "sysop/status.h"
#include "term/local_screen.h"
#include "term/prompts.h"
#include "term/sysop_hook.h"

namespace {

// When a key is taken, and whether it clears a pending Alt-N or Alt-X request.
enum class Taken {
  always_keeps_request,  // F5, F8, F9, F10: act at once; the request stays
  always,                // Alt-H
  with_flag_file,        // not with DOOR.SYS or CALLINFO.BBS, whose BBS reads no flags back
};

struct SysopKey {
  std::uint16_t code;
  Taken taken;
  void (*action)();
};

// F8: the call ends for the sysop's reason, through the program's own quit path.
void end_call() {
  door_info.exit_reason = exit_reason_code::sysop;
  door_info.exit_requested = 1;
}

// F9: the local display off (all 25 rows blank, nothing mirrored) or on again (a note at
// the top left and the status rows; the rest stays blank until new output comes).
void toggle_display() {
  door_info.display_on = toggle_drop_flag(door_info.display_on, pcboard_offset::display_on);
  if (door_info.display_on == 0) {
    local_blank_screen();
    return;
  }
  local_set_cursor(1, 1);
  local_status_puts(message_table(message_index::screen_display_on));
  status_erase();
  status_show();
}

// Alt-X and Alt-N: the sysop-next request the BBS finds at offset 8.
void request_x() { status_sysop_next(sysop_next::request_x); }
void request_n() { status_sysop_next(sysop_next::request_n); }

// F3, F7, F4: a flag flipped, shown on the status line, and handed back in PCBOARD.SYS.
void toggle_printer() {
  door_info.printer_on = toggle_drop_flag(door_info.printer_on, pcboard_offset::printer_on);
  status_show();
}
void toggle_caller_alarm() {
  door_info.caller_alarm = toggle_drop_flag(door_info.caller_alarm, pcboard_offset::caller_alarm);
  status_show();
}
void toggle_page_bell() {
  door_info.page_bell = toggle_drop_flag(door_info.page_bell, pcboard_offset::page_bell);
  status_show();
}

namespace code = sysop_key_code;

// The sysop keys in the order they are tested; each code appears once.
constexpr auto sysop_keys = std::to_array<SysopKey>({
    {code::f5, Taken::always_keeps_request, sysop_shell},
    {code::f8, Taken::always_keeps_request, end_call},
    {code::f9, Taken::always_keeps_request, toggle_display},
    {code::f10, Taken::always_keeps_request, sysop_chat},
    {code::alt_h, Taken::always, status_next_page},
    {code::alt_x, Taken::with_flag_file, request_x},
    {code::alt_n, Taken::with_flag_file, request_n},
    {code::f3, Taken::with_flag_file, toggle_printer},
    {code::f7, Taken::with_flag_file, toggle_caller_alarm},
    {code::f4, Taken::with_flag_file, toggle_page_bell},
});
static_assert(sysop_keys.size() == 10);

// The table's entry for a key code, or null.
const SysopKey* find_sysop_key(std::uint16_t key) {
  for (const SysopKey& entry : sysop_keys) {
    if (entry.code == key) return &entry;
  }
  return nullptr;
}

// The flag pairs of PCBOARD.SYS.
constexpr std::array<char, 2> pair_on{'-', '1'};
constexpr std::array<char, 2> pair_off{' ', '0'};

}  // namespace

// Acts on a sysop key; every key but F5, F8, F9 and F10, taken or not, forgets a pending
// Alt-N or Alt-X request.
int sysop_key(std::uint16_t key) {
  const SysopKey* entry = find_sysop_key(key);
  if (entry != nullptr && entry->taken == Taken::always_keeps_request) {
    entry->action();
    return 1;
  }
  status_rows.sysop_next_request = sysop_next::none;
  if (entry == nullptr) return 0;
  if (entry->taken == Taken::with_flag_file && (door_info.drop_kind == DropFileKind::door_sys ||
                                                door_info.drop_kind == DropFileKind::callinfo)) {
    return 0;
  }
  entry->action();
  return 1;
}

// Writes the opposite flag's pair into the image (with a text drop file it reaches no
// file) and returns that flag: "-1" is 1, " 0" is 0.
std::uint16_t toggle_drop_flag(std::uint16_t value, std::size_t offset) {
  assert(offset + 1 < pcboard_image_size);
  const bool now_on = value == 0;
  const std::array<char, 2>& pair = now_on ? pair_on : pair_off;
  pcboard_image[offset] = static_cast<std::uint8_t>(pair[0]);
  pcboard_image[offset + 1] = static_cast<std::uint8_t>(pair[1]);
  return now_on ? 1 : 0;
}

// Sets exit_requested and returns; exit_reason stays as it was.
void break_handler(pc::Regs&) { door_info.exit_requested = 1; }

// The terminal's hook for extended local keys (term/sysop_hook.h).
int sysop_hook_key(std::uint16_t code) { return sysop_key(code); }
