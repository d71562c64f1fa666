// The non-blocking key poll: the local keyboard, sysop keys acted on first, then the
// caller's line (caller_keys.cpp).
//   INT 21h 0Bh key waiting?  -> AL 00h when none; DOS's Ctrl-C check runs first, so a
//                                Ctrl-C or Ctrl-Break goes to INT 23h and is never read
//   INT 16h 00h read key      -> AH scan code, AL character code (0 for an extended key)
// Asking DOS rather than the BIOS whether a key waits is what lets Ctrl-C end the call at
// any prompt: the BIOS check would hand the 03h to the door as a key, which every input
// ignores, before DOS's own check during output could see it.
#include "term/key_input.h"

#include "clock/call_clock.h"
#include "door/door_info.h"
#include "platform/pc.h"
#include "serial/wait_hook.h"
#include "term/caller_keys.h"
#include "term/sysop_hook.h"
#include "term/terminal.h"

namespace {

constexpr std::uint8_t keyboard_interrupt = 0x16;
constexpr std::uint8_t keyboard_read = 0x00;
constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t dos_input_status = 0x0B;

// The code of a key with no character: its scan code in the high byte.
std::uint16_t extended_code(std::uint8_t scan) { return static_cast<std::uint16_t>(scan << 8); }

// A key at the local keyboard means the caller's side is not idle: the inactivity count
// starts again. The tick handler counts it, so it changes only with interrupts disabled.
void restart_inactivity() {
  pc::disable_interrupts();
  call_clock.idle_seconds = 0;
  call_clock.idle_minutes = 0;
  pc::enable_interrupts();
}

// INT 21h 0Bh: whether a key is waiting, after DOS's Ctrl-C check.
bool key_waiting() {
  pc::Regs regs;
  regs.set_ah(dos_input_status);
  pc::int86(dos_interrupt, regs);
  return regs.al() != 0;
}

// INT 16h 00h: the next key, removed from the buffer.
pc::Regs read_key() {
  pc::Regs regs;
  regs.set_ah(keyboard_read);
  pc::int86(keyboard_interrupt, regs);
  return regs;
}

}  // namespace

// One key, or 0: the time check and the status redraw first, then the local keyboard,
// then the caller.
std::uint16_t door_inkey() {
  door_check_time();
  sysop_hook_status_poll();
  term.key_source = key_source_none;
  if (poll_local_key()) {
    term.key_source = key_source_local;
    return term.last_local_key;
  }
  return poll_remote_key();
}

// Reads a waiting local key into last_local_key; an extended key goes to the sysop keys
// first, and one they take is not reported.
bool poll_local_key() {
  term.extended_key = 0;
  term.local_extended = 0;
  if (!key_waiting()) return false;
  const pc::Regs key = read_key();
  bool reported = true;
  if (key.al() != 0) {
    term.last_local_key = key.al();
  } else {
    const std::uint16_t code = extended_code(key.ah());
    term.extended_key = code;
    term.local_extended = 1;
    if (sysop_hook_key(code) != 0) {
      term.extended_key = 0;
      term.local_extended = 0;
      term.last_local_key = 0;
      term.key_source = key_source_local;
      reported = false;
    } else {
      term.last_local_key = code;
    }
  }
  restart_inactivity();
  return reported;
}

// The sender's waits poll the keys as door_inkey does; the key itself is dropped.
void comm_wait_hook() { door_inkey(); }
