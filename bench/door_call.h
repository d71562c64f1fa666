// A caller on the door (or on a native reference) for the figures: a telnet caller that
// logs in to the menu prompt, waits for texts, and takes the help file without pauses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/telnet_caller.h"

namespace bench {

inline constexpr std::string_view name_prompt = "Please enter first and last name (MAX 25) ->";
inline constexpr std::string_view press_enter = " Press (Enter) to continue: ";
inline constexpr std::string_view menu_prompt = "Enter Command? ";
inline constexpr std::string_view goodbye = "Returning to system";

class DoorCall {
 public:
  // Connects to 127.0.0.1:port (the kernel's own receive buffer unless `receive_buffer`).
  bool connect(std::uint16_t port, int receive_buffer = 0);
  // Gives the caller's name at the door's name prompt and passes the title to the menu.
  bool log_in();
  // Waits for `text` after everything searched so far; false (said) when it does not come.
  bool expect(std::string_view text, const char* what);
  // H NS at the menu: the help file (`expected`) without pauses, read as fast as it comes,
  // then Enter at its prompt and the menu again. The time from the command until the whole
  // file was there; nothing (said) when it did not come whole.
  std::optional<std::chrono::nanoseconds> show_help(const std::string& expected);
  // Sends `command` and reads until `expected` has come whole after what was read so far
  // (the native sender's file); the time that took.
  std::optional<std::chrono::nanoseconds> receive(std::string_view command,
                                                  const std::string& expected);
  // Q at the menu, and the door's goodbye.
  bool quit();
  testing_support::TelnetCaller& caller() { return caller_; }

 private:
  // Says what went wrong, with the last bytes the caller saw (controls as \xNN); false.
  bool fail(const char* what) const;

  testing_support::TelnetCaller caller_;
  std::size_t searched_ = 0;
};

// The last `count` bytes a caller saw, controls and bytes past 7Eh as \xNN: for a
// benchmark's message when a call goes wrong.
std::string transcript_tail(const std::string& transcript, std::size_t count = 200);

}  // namespace bench
