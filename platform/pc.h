// The machine as door code sees it: free functions, as a DOS program calls inp(), outp(),
// int86(), enable() and disable() on the real PC. They act on the machine bound with
// `bind_machine`, which the program's main (or a test) does once.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/regs.h"

namespace pc {

// Binds the machine the free functions act on; null unbinds.
void bind_machine(Machine* machine);

namespace detail {
// The machine bind_machine bound. Inline: every inp, outp and int86 of the door goes
// through it, several times for each byte shown.
inline Machine* bound_machine = nullptr;
}  // namespace detail

// The bound machine. Calling any function below with none bound is a programming error.
inline Machine& machine() {
  assert(detail::bound_machine != nullptr && "no machine bound");
  return *detail::bound_machine;
}

inline void disable_interrupts() { machine().disable_interrupts(); }
inline void enable_interrupts() { machine().enable_interrupts(); }
inline InterruptVector get_vector(std::uint8_t number) { return machine().get_vector(number); }
inline void set_vector(std::uint8_t number, InterruptVector handler) {
  machine().set_vector(number, handler);
}
inline void int86(std::uint8_t number, Regs& regs) { machine().int86(number, regs); }
inline std::uint8_t inp(std::uint16_t port) { return machine().inp(port); }
inline void outp(std::uint16_t port, std::uint8_t value) { machine().outp(port, value); }
inline void delay_ms(unsigned ms) { machine().delay_ms(ms); }
// The BIOS Ctrl-Break flag (bit 7 of 40:71h): a Ctrl-Break has come since start.
inline bool ctrl_break_flag() { return machine().ctrl_break_flag(); }
// The BIOS tick count, the double word at 40:6Ch that the timer tick handler counts up.
inline std::uint32_t bios_ticks() { return machine().bios_ticks(); }
// What the line behind a serial port knows of the caller's terminal (its code page, its
// window size); nothing when no line stands behind that port.
inline std::optional<LineTerminal> serial_terminal(SerialAccess access, std::uint16_t number) {
  const Line* line = machine().serial_line(access, number);
  if (line == nullptr) return std::nullopt;
  return line->terminal();
}
// The DOS file API.
DosFiles& files();
// A variable of the DOS environment (COMSPEC, ...), or nothing when it is not set.
inline std::optional<std::string> environment(std::string_view name) {
  return machine().dos().environment(name);
}

}  // namespace pc
