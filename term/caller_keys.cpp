// The caller's keys: at most one byte of the receive queue per poll.
//   NUL scan       the doorway form of an extended key: reported as Enter (13), with
//                  extended_key := scan x 256; a 0Eh between the two is dropped
//   ESC [ ... F    CSI: parameter bytes 30h-3Fh and intermediates 20h-2Fh up to a final
//                  byte 40h-7Eh (ESC [ A, ESC [ 1 ; 5 A, ESC [ 1 5 ~)
//   ESC [ [ F      the Linux console's F1-F5 (ESC [ [ A ... ESC [ [ E)
//   ESC [ n $      rxvt's Shift with an editing or function key ('$' ends it there)
//   ESC O ... F    SS3, in the same form (ESC O P; some terminals put a modifier digit
//                  before the final)
//   ESC            the Esc key (1Bh): at once when a byte that starts no sequence follows
//                  it (that byte is then the next key), else once `escape_wait_ticks` BIOS
//                  ticks pass with nothing after it
// A terminal sends its cursor and function keys as escape sequences. None of them is a
// character, so a sequence is dropped whole: nothing of it reaches a line, a command or
// the chat. Nor is one turned into an extended key: the door's only use of a caller's
// extended key is to end a line as Enter, and a stray arrow would then send a half-typed
// answer. The doorway form, which a caller's terminal sends on purpose, keeps that use.
//
// A byte that cannot be in a sequence (a control, DEL, 80h-FFh) ends it unfinished: what
// came of it is dropped and the byte is a key of its own. An unfinished sequence waits for
// its next byte as a lone ESC does, and is dropped when nothing comes in that time, so
// that a key typed later is not taken as its final byte; one that runs to escape_longest
// bytes without a final is dropped there. Bytes already in the receive queue are always
// taken as the sequence's next bytes, however long the door took to read them: a terminal
// sends a sequence in one piece, and they came before anything typed after the last poll.
#include "term/caller_keys.h"

#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/sender.h"
#include "term/control_bytes.h"
#include "term/terminal.h"

namespace {

// Values of term.escape_state.
constexpr std::uint8_t no_escape = 0;
constexpr std::uint8_t escape_seen = 1;   // ESC, nothing after it yet
constexpr std::uint8_t in_csi = 2;        // ESC [ and what followed
constexpr std::uint8_t in_ss3 = 3;        // ESC O and what followed
constexpr std::uint8_t in_linux_key = 4;  // ESC [ [, its final byte to come

constexpr std::uint8_t csi_introducer = '[';
constexpr std::uint8_t ss3_introducer = 'O';

// Byte classes of a control sequence (ECMA-48 5.4).
bool in_sequence_body(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// rxvt ends its Shift forms with '$', an intermediate byte in ECMA-48; no key sends '$'
// before a final of its own.
constexpr std::uint8_t rxvt_shift_final = '$';

// The code of a key with no character: its scan code in the high byte.
std::uint16_t extended_code(std::uint8_t scan) { return static_cast<std::uint16_t>(scan << 8); }

// One more byte of the sequence under way, read now.
void note_escape_byte() {
  ++term.escape_length;
  term.escape_tick = pc::bios_ticks();
}

// Whether the sequence under way has waited its time for a next byte. At midnight the
// tick count starts again from 0: the difference is then huge and the wait is over.
bool escape_wait_over() { return pc::bios_ticks() - term.escape_tick >= escape_wait_ticks; }

// A byte with no sequence under way.
std::uint16_t plain_byte(std::uint8_t byte) {
  if (term.remote_nul_pending == 1) {
    if (byte == control::shift_out) return 0;
    term.extended_key = extended_code(byte);
    term.remote_nul_pending = 0;
    return control::carriage_return;
  }
  if (byte == control::nul) {
    term.remote_nul_pending = 1;
    return 0;
  }
  if (byte == control::escape) {
    term.escape_state = escape_seen;
    term.escape_length = 0;
    note_escape_byte();
    return 0;
  }
  return byte;
}

// The next byte after an ESC, or of a sequence under way.
std::uint16_t escape_byte(std::uint8_t byte) {
  if (term.escape_state == escape_seen) {
    if (byte == csi_introducer || byte == ss3_introducer) {
      term.escape_state = byte == csi_introducer ? in_csi : in_ss3;
      note_escape_byte();
      return 0;
    }
    // A lone ESC: the Esc key now, the byte at the next poll.
    term.escape_state = no_escape;
    term.held_caller_byte = byte;
    term.caller_byte_held = 1;
    return control::escape;
  }
  if (term.escape_state == in_csi && term.escape_length == 2 && byte == csi_introducer) {
    term.escape_state = in_linux_key;
    note_escape_byte();
    return 0;
  }
  if (is_final(byte) || (term.escape_state == in_csi && byte == rxvt_shift_final)) {
    term.escape_state = no_escape;  // the whole sequence is dropped
    return 0;
  }
  if (term.escape_state == in_linux_key) {
    term.escape_state = no_escape;
    return plain_byte(byte);
  }
  if (in_sequence_body(byte)) {
    note_escape_byte();
    if (term.escape_length >= escape_longest) term.escape_state = no_escape;
    return 0;
  }
  term.escape_state = no_escape;
  return plain_byte(byte);
}

std::uint16_t caller_byte(std::uint8_t byte) {
  return term.escape_state == no_escape ? plain_byte(byte) : escape_byte(byte);
}

}  // namespace

// The caller's next key, or 0 (also for each byte of a doorway pair's start and of an
// escape sequence).
std::uint16_t poll_remote_key() {
  if (term.caller_byte_held != 0) {
    term.caller_byte_held = 0;
    term.key_source = key_source_caller;
    return caller_byte(term.held_caller_byte);
  }
  if (door_comm_waiting() == 0) {
    if (term.escape_state == no_escape || !escape_wait_over()) return 0;
    const bool lone_escape = term.escape_state == escape_seen;
    term.escape_state = no_escape;  // an unfinished sequence is dropped
    if (!lone_escape) return 0;
    term.key_source = key_source_caller;
    return control::escape;
  }
  term.key_source = key_source_caller;
  return caller_byte(door_comm_getc());
}
