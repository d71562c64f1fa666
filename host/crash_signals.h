// The signals that end a program abnormally with a core dump. On each of them the program
// first puts back what it changed on terminals (the sysop's console, host/
// terminal_restore.h; the lines' modes, host/lines/tty_modes.h), then lets the signal go on.
#pragma once

#include <array>
#include <csignal>

namespace host {

inline constexpr auto crash_signals =
    std::to_array<int>({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT});
static_assert(crash_signals.size() == 5);

}  // namespace host
