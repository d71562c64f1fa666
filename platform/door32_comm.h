// DOOR32.SYS: the two lines that say how the caller is connected, read the same way by the
// host (which line stands behind COM1) and by the door (local or remote), so that the two
// never decide differently.
//   line 1  comm type: 0 local, 1 serial, 2 telnet
//   line 2  the comm or socket handle the BBS hands the door (an inherited descriptor)
// The file has 11 lines; the last may lack its line end. A file that holds fewer, a comm
// type other than 0, 1 and 2, or (for types 1 and 2) a handle that is no decimal number
// is refused with the reason in words. Pure: the caller reads the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The lines of a DOOR32.SYS.
inline constexpr std::size_t door32_line_count = 11;

enum class Door32Comm : std::uint8_t { local = 0, serial = 1, telnet = 2 };

struct Door32Connection {
  Door32Comm comm = Door32Comm::local;
  int handle = -1;  // -1 for a local call whose handle line is no number
};

struct Door32Reading {
  std::optional<Door32Connection> connection;
  std::string error;  // why there is none: "DOOR32.SYS line 1: ..."
};

// Reads the connection from the file's text (its first bytes as the door reads them: the
// text ends at a Ctrl-Z; CR LF or LF ends a line).
Door32Reading read_door32_connection(std::string_view text);

// Whether a drop file's path names a DOOR32.SYS: its own name (after the last / or \),
// in capitals, holds DOOR32.SYS and none of the names searched before it (PCBOARD,
// CALLINFO.BBS, DORINFO), as the door decides a drop file's kind.
bool names_door32_sys(std::string_view path);

}  // namespace pc
