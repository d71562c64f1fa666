/*
 * Plays a scripted caller and times how long a file takes to reach it. The transcript only serves
 * as a record to search: searched_ marks how far it has been matched, so that an old prompt cannot
 * satisfy a later wait. A door call goes through connect, log_in, show_help and quit in that
 * order, with show_help ending at the menu where it began; receive needs only the connection.
 * Failures are printed with the transcript's tail.
 */
#include "bench/door_call.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

using testing_support::Clock;

// This limits each single wait or read, not the whole call.
constexpr auto step_timeout = std::chrono::seconds{30};  // a door under callgrind is slow

}  // namespace

bool DoorCall::connect(std::uint16_t port, int receive_buffer) {
  return caller_.connect(port, receive_buffer) || fail("cannot connect");
}

bool DoorCall::log_in() {
  if (!expect(name_prompt, "no name prompt")) return false;
  caller_.send("John Doe\r");
  if (!expect(press_enter, "no title screen")) return false;
  caller_.send("\r");
  return expect(menu_prompt, "no menu prompt");
}

bool DoorCall::expect(std::string_view text, const char* what) {
  const auto at = caller_.wait_for(text, searched_, Clock::now() + step_timeout);
  if (!at) return fail(what);
  // Moves past the match, so that the next wait cannot find the same text again.
  searched_ = *at + text.size();
  return true;
}

std::optional<std::chrono::nanoseconds> DoorCall::show_help(const std::string& expected) {
  const auto start = Clock::now();
  caller_.send("H NS\r");
  // The first 40 bytes at most are enough to find where the file begins behind anything the door
  // sends ahead of it.
  const std::string_view first_line(expected.data(), std::min<std::size_t>(expected.size(), 40));
  const auto text_at = caller_.wait_for(first_line, searched_, Clock::now() + step_timeout);
  if (!text_at) {
    fail("the help file did not start");
    return std::nullopt;
  }
  // Only the length is checked while the clock runs; a file of 1,000 bytes found at 120 is
  // complete at 1,120. The comparison comes after the time is taken, so that it does not count.
  while (caller_.transcript().size() < *text_at + expected.size()) {
    if (!caller_.read_some(Clock::now() + step_timeout)) {
      fail("the help file stopped");
      return std::nullopt;
    }
  }
  const auto wall = Clock::now() - start;
  if (caller_.transcript().compare(*text_at, expected.size(), expected) != 0) {
    fail("the help file arrived damaged");
    return std::nullopt;
  }
  // Whatever else the door sent meanwhile (a bell) may follow the prompt.
  searched_ = *text_at + expected.size();
  if (!expect(press_enter, "no Enter prompt after the help file")) return std::nullopt;
  caller_.send("\r");
  if (!expect(menu_prompt, "no menu prompt after the help file")) return std::nullopt;
  return wall;
}

std::optional<std::chrono::nanoseconds> DoorCall::receive(std::string_view command,
                                                          const std::string& expected) {
  // Unlike show_help, this does not search: the file must begin with the very next byte, or the
  // comparison fails.
  const std::size_t from = caller_.transcript().size();
  const auto start = Clock::now();
  caller_.send(command);
  while (caller_.transcript().size() < from + expected.size()) {
    if (!caller_.read_some(Clock::now() + step_timeout)) {
      fail("the file stopped");
      return std::nullopt;
    }
  }
  const auto wall = Clock::now() - start;
  if (caller_.transcript().compare(from, expected.size(), expected) != 0) {
    fail("the file arrived damaged");
    return std::nullopt;
  }
  searched_ = from + expected.size();
  return wall;
}

bool DoorCall::quit() {
  caller_.send("Q\r");
  return expect(goodbye, "no goodbye");
}

bool DoorCall::fail(const char* what) const {
  std::fprintf(stderr, "figures_bench: %s; the caller's last bytes:\n%s\n", what,
               transcript_tail(caller_.transcript()).c_str());
  return false;
}

std::string transcript_tail(const std::string& transcript, std::size_t count) {
  std::string tail;
  // The min keeps the unsigned subtraction from wrapping: with a count of 200, 500 bytes start at
  // 300 and 50 bytes at 0.
  for (std::size_t i = transcript.size() - std::min(transcript.size(), count);
       i < transcript.size(); ++i) {
    // Where char is signed, a byte such as 0x9B would otherwise be widened as a negative number
    // and not print as two digits.
    const auto byte = static_cast<unsigned char>(transcript[i]);
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    tail += byte >= ' ' && byte < 0x7F ? std::string(1, transcript[i]) : std::string(escaped);
  }
  return tail;
}

}  // namespace bench
