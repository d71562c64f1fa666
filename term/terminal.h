// The dual terminal's state: every text goes to the sysop's local screen and to the caller
// at once (term/output.h); every key comes from the local keyboard, sysop keys caught
// first, or the caller's line (term/key_input.h, term/caller_keys.h), into the line editor
// (term/line_editor.h) and the command line (term/command_line.h). What those keep between
// calls is here, in one place, with its reset.
#pragma once

#include <cstdint>

// Input and terminal state of the call (one copy for the whole program).
struct TerminalState {
  std::uint16_t ansi_mode = 0;       // the caller's terminal takes ANSI cursor sequences
  std::uint8_t key_source = 0;       // where the last key came from: 0 none, 1 local, 2 caller
  std::uint16_t last_local_key = 0;  // character code, or scan code x 256 for an extended key
  std::uint16_t extended_key = 0;    // scan x 256 of the last extended key not taken by the sysop
  std::uint16_t local_extended = 0;  // the last local key was an extended key
  std::uint16_t remote_nul_pending = 0;  // a NUL came from the caller, its companion awaited
  // An escape sequence from the caller under way (see caller_keys.cpp): what has come of
  // it, its length so far, and the BIOS tick at which its last byte was read.
  std::uint8_t escape_state = 0;
  std::uint8_t escape_length = 0;
  std::uint32_t escape_tick = 0;
  // A byte read after a lone ESC, taken as the caller's next key at the next poll.
  std::uint8_t held_caller_byte = 0;
  std::uint8_t caller_byte_held = 0;
  // The line read by door_get_command; starts out as the GENERIC.SYS name prompt.
  char command_line[128] = "Please enter first and last name (MAX 25) -> ";
  char command_word[128] = "";          // the word last returned by door_next_param
  std::uint16_t word_scan_active = 0;   // door_next_param goes on after its last word
  std::uint8_t word_scan_position = 0;  // where in command_line the next word is looked for
};
extern TerminalState term;
void terminal_reset();

// Values of `key_source`.
inline constexpr std::uint8_t key_source_none = 0;
inline constexpr std::uint8_t key_source_local = 1;
inline constexpr std::uint8_t key_source_caller = 2;
