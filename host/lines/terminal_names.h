// The code page a terminal shows, from the name its telnet client gives (TERMINAL-TYPE,
// RFC 1091), matched without regard to case:
//   code page 437   BBS terminals (SyncTERM, NetRunner, qodem: names beginning so) and
//                   ansi, ansi-bbs, pcansi (and pcansi-*), scoansi
//   UTF-8           xterm*, screen*, tmux*, vt*, rxvt*, putty*, linux
// Any other name is not known: the caller's code page stays open for the next name the
// client gives, and UTF-8 when none of them is known (a client that names no terminal at
// all gets code page 437).
#pragma once

#include <optional>
#include <string_view>

#include "platform/line.h"

namespace host {

std::optional<pc::CodePage> code_page_of_terminal(std::string_view name);

}  // namespace host
