/*
 * Answers the command lines that ask the program about itself, and tells them apart from those
 * meant for the door. answer_own_option matches the single argument, takes the usage or version
 * text as its answer, passes it to write_all and turns the outcome into an exit status. An empty
 * optional means that nothing was written and the command line is still to be handled. The only
 * data is constant text fixed at build time, so the functions need no order of calls.
 */
#include "game/usage.h"

#include <cerrno>
#include <cstring>

#ifndef OMPAIR_VERSION
#error "OMPAIR_VERSION comes from the project's VERSION in CMake"
#endif

namespace {

// At most 79 columns a line, so that it fits an 80-column terminal.
constexpr std::string_view usage = R"(Usage: ompair DROPFILE [PORT:base:irq | PORT:F:n]
       ompair --help | --version

OmPair is a door for a bulletin board system: the BBS starts it for one caller,
in the door's folder. That folder holds the data files OmPair.CNF, OmPair.ITM,
OmPair.WRD and OmPair.HLP, and OmPair.USR, the player file every node shares
(created on first use).

Arguments:
  DROPFILE       the drop file the BBS wrote for the call, opened by the path
                 as given. Its format comes from the path, in any letter case:
                 the first of PCBOARD (PCBOARD.SYS), CALLINFO.BBS, DORINFO
                 (DORINFOn.DEF), DOOR32.SYS, DOOR.SYS and GENERIC.SYS found in
                 it. A drop file on COM0 is a local call, on COM1 to COM4 a
                 remote one. A DOOR32.SYS of comm type 2 (telnet) hands over
                 the caller's socket: unless OMPAIR_COM1 names a line, COM1 is
                 FD:<handle>,telnet; type 0 is local unless OMPAIR_COM1 is set.
  PORT:base:irq  the caller's UART at base (hexadecimal) on IRQ 0 to 7, in
                 place of the drop file's COM port, e.g. PORT:2F8:3
  PORT:F:n       the FOSSIL driver's port n-1: PORT:F:1 is port 0, the line
                 OMPAIR_FOSSIL0 names
                 The port argument comes second or third (the third wins); a
                 local call ignores it.

Environment:
  OMPAIR_COM1 ... OMPAIR_COM4
                 the line behind COM1 to COM4 (the UARTs at 3F8h, 2F8h, 3E8h
                 and 2E8h); default /dev/ttyS0 ... /dev/ttyS3, opened when the
                 door first uses the port
  OMPAIR_UART_<base>
                 the line behind the UART at base (hexadecimal, capitals), e.g.
                 OMPAIR_UART_2F8, for a PORT:base:irq argument; at a COM port's
                 base it wins over OMPAIR_COMn
  OMPAIR_UART_TYPE
                 the UART model: 8250, 16450 or 16550A; default 16550A
  OMPAIR_FOSSIL0 ... OMPAIR_FOSSIL7
                 a FOSSIL driver is loaded, and its port n is this line;
                 default: no driver
  OMPAIR_CONSOLE the sysop's screen: tty (the controlling terminal), none, or a
                 terminal device path; default tty when there is one, none
                 when a line is STDIO
  COMSPEC        the program the sysop's shell key (F5) runs; default $SHELL,
                 else /bin/sh

Line addresses, the values of OMPAIR_COMn, OMPAIR_UART_<base>, OMPAIR_FOSSILn:
  /dev/ttyS0     a serial port or modem: a device path, starting with / or .
  PTY            a new pseudo-terminal; its name goes to standard error, and
                 the door starts once a terminal program opens it
  TCP-LISTEN:[host:]port
                 waits for one caller, on 127.0.0.1 unless a host is given
                 (0.0.0.0 for callers on other machines, [::] for IPv6 too)
  TCP:host:port  calls out to host:port
  STDIO          standard input and output: a BBS that hands the caller over on
                 a pty, a pipe or a socket
  FD:n           the inherited descriptor n: a socket the BBS hands over
  Options follow after commas, e.g. TCP-LISTEN:2323,telnet:
  telnet         telnet on the line (not when the BBS does telnet itself)
  utf8           the caller's terminal is UTF-8: code page 437 goes out as
                 UTF-8, and UTF-8 comes in as code page 437
  cp437          the caller's terminal speaks code page 437: bytes as they are
                 (on a telnet line without either, the caller's terminal type
                 decides; elsewhere code page 437 is the default)
  clocal         the device's carrier detect (DCD) is ignored, e.g. on a
                 null-modem cable without it; devices only
  A port named in the environment opens when the door starts; a TCP-LISTEN or
  PTY line waits for its caller first.

Exit status:
  0              the call went back to the BBS
  1              the door could not start: the drop file is missing or cannot
                 be opened or read, the port argument is malformed, or a
                 TCP-LISTEN or PTY line cannot be set up (a line on standard
                 error says why); or SIGTERM or SIGINT ended the wait for a
                 caller

Example, a remote call on COM1 for a telnet client on this machine:
  OMPAIR_COM1=TCP-LISTEN:2323,telnet ompair DOOR.SYS    (COM1: in DOOR.SYS)
  telnet 127.0.0.1 2323

The manual page ompair(1) has the sysop's keys, the time limits and the drop
files.
)";

// Writes `text` on `out`; false when it could not all be written.
bool write_all(std::string_view text, std::FILE* out) {
  // With an item size of 1, fwrite returns a count of bytes, so a short write shows as a number
  // below text.size(); an empty text gives 0 on both sides and passes.
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), out);
  // The flush comes before the verdict because stdio may still hold the bytes in its buffer: a
  // full disk may show only when they are pushed out. ferror also catches an error flag the stream
  // already carried.
  return std::fflush(out) == 0 && written == text.size() && std::ferror(out) == 0;
}

}  // namespace

// The view points into a string literal, which lives as long as the program, so a caller may keep
// it without copying.
std::string_view usage_text() { return usage; }

// The first operand has to be a std::string, since two string literals cannot be joined with +.
std::string version_text() { return std::string("OmPair ") + OMPAIR_VERSION + "\n"; }

std::optional<int> answer_own_option(int argc, char* const* argv, std::FILE* out) {
  // argc counts the program's own name, so 2 means exactly one argument: "ompair --help PORT:F:1"
  // has 3 and is no option here. The null test must come before the string_view is made, which
  // would otherwise measure a null pointer.
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view option = argv[1];
  std::string answer;
  // The whole argument must match, in this letter case: "--HELP" or "--help=all" falls through to
  // the empty optional.
  if (option == "--help" || option == "-h") {
    answer = usage;
  } else if (option == "--version") {
    answer = version_text();
  } else {
    return std::nullopt;
  }
  // Success needs every byte delivered, so a help text redirected to a full disk ends with 1 and
  // not 0.
  if (write_all(answer, out)) return 0;
  std::fprintf(stderr, "ompair: cannot write to standard output: %s\n", std::strerror(errno));
  // A failed write still returns a value, not the empty optional, so the option counts as
  // answered.
  return 1;
}
