// A fuzz target for the caller's bytes into the door's key input: a remote call on the
// virtual PC, COM1 behind a UART at 3F8h (or a FOSSIL driver's port 0) over a scripted
// line, and the door at its line editor, its command line (as a menu reads it, cut into
// words) or polling for keys. The input's first byte picks the driver (bit 0) and what
// the door does (bits 1-2), the second the line editor's length; the rest is what the
// caller sends, in pieces of 1 to 32 bytes 10 ms of door time apart (each piece's first
// byte gives its length, bits 0-4).
//
// What must hold, whatever the bytes: the line editor's buffer holds at most its length
// in printable bytes (never DEL, which erases) and ends in zeros; the command line is in
// capitals and its words are used up within its length; the receive queue never holds
// more than its size; and once the caller has sent everything and a bounded number of
// door polls has passed, the call ends (exit requested, as a lost carrier does) and the
// door leaves its input. A broken promise aborts, which libFuzzer reports with the input;
// the sanitizers catch any read past a buffer.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/door_open.h"
#include "door/door_state.h"
#include "platform/fossil_driver.h"
#include "platform/host_endpoint.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/uart16550.h"
#include "serial/comm.h"
#include "term/command_line.h"
#include "term/key_input.h"
#include "term/line_editor.h"
#include "term/terminal.h"
#include "tests/support/scripted_line.h"
#include "tests/support/virtual_clock.h"

namespace {

using namespace std::chrono_literals;

// A broken promise: says which and aborts, so that the fuzzer keeps the input.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "key input fuzz: %s\n", what);
  std::abort();
}

constexpr std::uint16_t com1_base = 0x3F8;
constexpr int com1_irq = 4;
constexpr std::uint8_t use_fossil = 0x01;
constexpr int action_shift = 1;
constexpr std::uint8_t action_mask = 0x03;
constexpr std::uint8_t piece_length = 0x1F;
constexpr auto piece_gap = 10ms;
// Door polls allowed once the caller's last byte is in, and in all.
constexpr long polls_after_input = 500;
constexpr long most_polls = 200000;
constexpr int most_lines = 64;  // lines the door reads per input
constexpr int most_key_polls = 20000;
// Words a command line can hold: one per two of its bytes.
constexpr int most_words = static_cast<int>(sizeof(term.command_line) / 2) + 1;

enum class Action { line_editor, command_line, key_polls };

// Counts the door's polls; ends the call once the caller has sent everything and
// polls_after_input more have passed, or after most_polls in all.
class PollLimit final : public pc::HostEndpoint {
 public:
  explicit PollLimit(const testing_support::ScriptedLine& line) : line_(line) {}
  bool pump() override {
    ++polls_;
    if (line_.events_pending() > 0 || line_.receivable() > 0) quiet_polls_ = 0;
    if (++quiet_polls_ > polls_after_input || polls_ > most_polls) door_info.exit_requested = 1;
    return false;
  }

 private:
  const testing_support::ScriptedLine& line_;
  long polls_ = 0;
  long quiet_polls_ = 0;
};

// The line editor's buffer: the typed printable bytes, then zeros to its end.
void check_line(const char* buffer, int max_length) {
  const std::size_t length = std::strlen(buffer);
  require(length <= static_cast<std::size_t>(max_length), "the line is longer than allowed");
  for (std::size_t i = 0; i < length; ++i) {
    require(static_cast<std::uint8_t>(buffer[i]) >= 0x20, "a control byte in the line");
    require(static_cast<std::uint8_t>(buffer[i]) != 0x7F, "a DEL in the line (it erases)");
  }
  for (int i = static_cast<int>(length); i <= max_length; ++i) {
    require(buffer[i] == '\0', "the line does not end in zeros");
  }
}

void run_door(Action action, int max_length) {
  switch (action) {
    case Action::line_editor:
      for (int line = 0; line < most_lines && door_info.exit_requested != 1; ++line) {
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        door_input(buffer, max_length);
        check_line(buffer, max_length);
        require(buffer[max_length + 1] == 'x', "the line editor wrote past its buffer");
      }
      break;
    case Action::command_line:
      for (int line = 0; line < most_lines && door_info.exit_requested != 1; ++line) {
        door_get_command();
        check_line(term.command_line, static_cast<int>(sizeof term.command_line) - 1);
        for (const char c : term.command_line) require(c < 'a' || c > 'z', "a small letter");
        int words = 0;
        while (door_next_param() != 0) {
          require(++words <= most_words, "the words of a command line never end");
          require(std::strlen(term.command_word) < sizeof term.command_word, "a word too long");
        }
      }
      break;
    case Action::key_polls:
      for (int poll = 0; poll < most_key_polls && door_info.exit_requested != 1; ++poll) {
        door_inkey();
        require(serial_port.receive_queue.count <= ReceiveQueue::limit,
                "the receive queue holds more than its size");
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool fossil = (data[0] & use_fossil) != 0;
  const auto action = static_cast<Action>(((data[0] >> action_shift) & action_mask) % 3);
  const int max_length = data[1] % 81;
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);

  testing_support::VirtualClock clock;
  pc::Machine machine{clock};
  pc::bind_machine(&machine);
  testing_support::ScriptedLine line{clock};
  std::unique_ptr<pc::Uart16550> uart;
  std::unique_ptr<pc::FossilDriver> driver;
  if (fossil) {
    driver = std::make_unique<pc::FossilDriver>(machine);
    driver->attach(0, line);
  } else {
    uart = std::make_unique<pc::Uart16550>(machine, com1_base, com1_irq, line);
  }
  PollLimit limit{line};
  machine.add_endpoint(limit);

  door_library_reset();
  door_info.local_mode = 0;
  door_info.minutes_left = 60;
  door_info.time_allowed = 60;
  door_info.port_number = 1;
  if (fossil) require(apply_port_argument(nullptr, "PORT:F:1") == 0, "no FOSSIL driver found");
  record_call_start();
  door_comm_open(door_info.port_number);

  auto at = clock.now();
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length =
        std::min<std::size_t>((bytes[i] & piece_length) + 1u, bytes.size() - i - 1);
    ++i;
    at += piece_gap;
    line.deliver_at(at, std::string_view(reinterpret_cast<const char*>(bytes.data() + i), length));
    i += length;
  }

  run_door(action, max_length);
  door_info.exit_requested = 1;  // no drain waits for output at the close
  door_comm_close();
  require(serial_port.handlers_installed == 0, "a handler stayed installed");
  machine.remove_endpoint(limit);
  pc::bind_machine(nullptr);
  return 0;
}
