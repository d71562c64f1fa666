// Puts the sysop's terminal back however the program ends: on a normal return (its owner
// restores it and disarms), on std::exit (an atexit handler), and on a crash signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: a handler that restores the remembered
// termios with tcsetattr, writes the reset bytes, and raises the signal again with its
// default action, so that the process still dies of it and dumps core as it would have).
//
// Everything the signal handler uses is set up beforehand in static storage; the handler
// calls only async-signal-safe functions (tcsetattr, write, sigaction, raise).
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace host::terminal_restore {

// Longest reset string kept (leaving the alternate screen, showing the cursor, resetting
// attributes take a few dozen bytes on any terminal).
inline constexpr std::size_t max_reset = 256;

// Remembers terminal `fd`, the modes to give it back (`original`) and the bytes that put
// its screen back (`reset`, cut at max_reset), and installs the crash handlers; the
// first call also registers the atexit handler. Arming again replaces what was kept.
void arm(int fd, const termios& original, std::string_view reset);
// Forgets the terminal (its owner has put it back, or handed it to another program) and
// gives the crash signals back the handlers they had before `arm`.
void disarm();
bool armed();
// Restores the terminal now: its modes and the reset bytes. Nothing when not armed.
// Async-signal-safe.
void restore();

}  // namespace host::terminal_restore
