// Door start-up: from the command line and the drop file to a running call.
//
// door_open, in order: light grey on black for the local screen; the drop file's kind from
// the file's own name, the part after the path's last / or \ (PCBOARD, CALLINFO.BBS,
// DORINFO, DOOR32.SYS, DOOR.SYS, GENERIC.SYS, the first found in it decides; folders name
// nothing);
// its reader; a local call when the connection speed holds an L, else the
// port argument; the file buffer; the date and time of the call; the communications side
// with its handlers; for GENERIC.SYS the caller's name; the status rows; the BBS event.
// Every failure comes before the handlers are installed.
#pragma once

#include <cstdint>
#include <string_view>

// Result codes of door start-up.
namespace open_result {
inline constexpr int ok = 0;
inline constexpr int cannot_open = 1;   // the drop file cannot be opened
inline constexpr int cannot_read = 2;   // cannot be read, or holds no caller
inline constexpr int unknown_name = 3;  // the file's name is no known drop file's (or no path)
inline constexpr int bad_port_argument = 7;
inline constexpr int no_fossil = 8;
inline constexpr int no_memory = 9;
}  // namespace open_result

// Sets up the call from the drop file's path and the second and third command-line
// arguments (any may be null). The kind of drop file is decided on an upper-cased copy of
// the path's last part; the file is opened by the path as given, since the file system may
// tell the cases of a name apart.
// Returns one of open_result.
int door_open(const char* path, const char* second, const char* third);
// Cuts minutes_left to the minutes until the BBS's next event (PCBOARD.SYS with an event
// that does not slide), from clock_now as start-up read it, and warns the caller once; the
// credit is set aside in every case.
void door_apply_event();
// Stores call_date and start_time from the system clock.
void record_call_start();
// Reads the text drop file that drop_kind names; 0, 1, 2 or 9 as door_open passes on.
int read_text_drop_file(const char* path);
// Reads PCBOARD.SYS's first `length` (160) bytes and keeps the file open, sharing denied,
// until door exit writes it back; 0, or 1 (cannot be opened), 2 (cannot be read, no
// caller, no first name) or 9 (a length the image cannot hold).
int read_pcboard_sys(const char* path, int length);
// Back to the state at program start (the file buffer is kept: it is never freed).
void door_open_reset();
// Why door_open failed, in a few words, for the program's one line on standard error.
const char* door_open_error_text(int code);
// What the drop file's reader found wrong, when it says more than the result code (a
// DOOR32.SYS that cannot say how the caller is connected); empty otherwise.
const char* door_open_refusal();
void set_door_open_refusal(std::string_view reason);
