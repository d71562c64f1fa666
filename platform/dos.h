// DOS services on INT 21h, as far as the door and its shell use them:
//   02h display character DL, through the console driver -> AL the character shown;
//       DOS expands TAB into spaces up to the next multiple of 8 of its own column count
//       (CR zeroes it, BS steps it back, bytes from 20h on advance it). Before the
//       character DOS checks the keyboard: a Ctrl-C (2E03h or any key whose character is
//       03h, or 0000h from Ctrl-Break) waiting first in the buffer is removed, "^C" and
//       CR LF are shown, INT 23h is invoked, and the call is then re-executed, so the
//       character is written after it. Any other key is left where it is.
//   0Bh check standard input status -> AL FFh when a key waits, 00h when none. DOS looks
//       at the keyboard through INT 16h 01h and makes the same Ctrl-C check first, in
//       every BREAK setting: a Ctrl-C or Ctrl-Break waiting first is removed, "^C" and
//       CR LF are shown, INT 23h is invoked and the call re-executed. A program that asks
//       DOS (not the BIOS) whether a key waits thus never reads a Ctrl-C as a key.
//   25h set vector AL from regs.vector;  35h get vector AL -> regs.vector
//   2Ah get date -> CX year, DH month, DL day, AL day of week (0 Sunday)
//   2Ch get time -> CH hour, CL minute, DH second, DL hundredths
//   40h write to handle BX, CX bytes at regs.buffer: handles 1 and 2 go to the console
//       one character at a time, each as an INT 21h 02h call through the vector table
//       (so that a filter on INT 21h sees them), stopping at a Ctrl-Z (AX = bytes before
//       it); other handles go to the file API (AX = bytes written). Carry and AX = error
//       code on failure; invalid handle when no file API is attached.
// Program execution with wait (4B00h) takes a program name and arguments that do not fit
// the register block: it is served by `exec`, not through INT 21h. The environment block
// (the PSP's copy, where a program finds COMSPEC) is read with `environment`.
// Every call first acts on a pending Ctrl-Break (the break flag the host's interrupt
// signal sets): "^C", CR LF, INT 23h, then the call is carried out.
// Unknown functions set carry with AX = 1 (invalid function).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_files.h"
#include "platform/regs.h"

namespace pc {

class Machine;
class AnsiConsole;
class KeyBuffer;
class ProgramRunner;

// INT 21h function numbers (AH).
namespace dos_fn {
inline constexpr std::uint8_t display_character = 0x02;
inline constexpr std::uint8_t input_status = 0x0B;
inline constexpr std::uint8_t set_vector = 0x25;
inline constexpr std::uint8_t get_date = 0x2A;
inline constexpr std::uint8_t get_time = 0x2C;
inline constexpr std::uint8_t get_vector = 0x35;
inline constexpr std::uint8_t write_handle = 0x40;
}  // namespace dos_fn

// The standard handles that are the console.
inline constexpr FileHandle stdout_handle = 1;
inline constexpr FileHandle stderr_handle = 2;

class Dos {
 public:
  Dos(Machine& machine, AnsiConsole& console, KeyBuffer& keys)
      : machine_(machine), console_(console), keys_(keys) {}

  // The INT 21h handler the machine installs at reset.
  void service(Regs& regs);

  // The break flag: set by Ctrl-Break, acted on by the next DOS call.
  void set_break_pending() { break_pending_ = true; }
  bool break_pending() const { return break_pending_; }

  // The file API behind the file functions; null until the host provides one.
  void set_files(DosFiles* files) { files_ = files; }
  DosFiles* files() const { return files_; }

  // Program execution with wait: the host terminal is handed to the child and taken back
  // afterwards; the environment is the process's own. Returns the exit code, or nothing
  // when the program could not be run (or no runner is attached).
  void set_program_runner(ProgramRunner* runner) { runner_ = runner; }
  std::optional<int> exec(const std::string& program, const std::vector<std::string>& arguments);

  // The environment: a variable's value by name, or nothing when it is not set. The host
  // provides the lookup; with none, no variable is set.
  using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;
  void set_environment(EnvironmentLookup lookup) { environment_ = std::move(lookup); }
  std::optional<std::string> environment(std::string_view name) const;

 private:
  void dispatch(Regs& regs);
  void display_character(std::uint8_t character);
  void write_handle(Regs& regs);
  bool check_ctrl_c();
  bool input_status(Regs& regs);
  void run_break_handler(Regs& regs);

  Machine& machine_;
  AnsiConsole& console_;
  KeyBuffer& keys_;
  DosFiles* files_ = nullptr;
  ProgramRunner* runner_ = nullptr;
  EnvironmentLookup environment_;
  bool break_pending_ = false;
  // DOS's own idea of the output column, for TAB expansion: a byte, as DOS keeps it
  // (256 is a multiple of 8, so the tab stops survive its wrap).
  std::uint8_t column_ = 0;
};

}  // namespace pc
