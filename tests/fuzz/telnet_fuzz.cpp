// A fuzz target for the server side of telnet on a caller's connection. The input is read
// as steps: a step byte, then up to 64 bytes the caller sends. The step byte gives the
// length (bits 0-5, plus one), whether the caller reads what waits for it now (bit 6; when
// it does not, the door's output backs up in a small socket buffer) and whether the door
// sends a piece of text first (bit 7). The first byte of the input picks the codings
// (bit 0: UTF-8 too; bit 1: the code page follows the terminal, so the server asks for
// the terminal's type and window size, and the door's output waits for the answer or the
// wait's end, which a virtual clock reaches after eight steps).
//
// What must hold, whatever the bytes: the codec gives the same data and answers whether
// the stream comes whole or in the steps' pieces, never more data than bytes, never more
// answers than bytes + 2 per call (and six bytes per terminal-type request it made), and
// never more answers per connection than its bound;
// on the line, the answers waiting stay within their high-water mark, received bytes and
// output within theirs; and once the caller reads, every byte waiting leaves. A broken
// promise aborts, which libFuzzer reports with the input; the sanitizers catch any read
// past a buffer.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/lines/telnet.h"
#include "host/lines/wire.h"
#include "tests/support/virtual_clock.h"

namespace {

// A broken promise: says which and aborts, so that the fuzzer keeps the input.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "telnet fuzz: %s\n", what);
  std::abort();
}

constexpr std::uint8_t step_length = 0x3F;
constexpr std::uint8_t step_caller_reads = 0x40;
constexpr std::uint8_t step_door_sends = 0x80;
constexpr std::uint8_t coding_utf8 = 0x01;
constexpr std::uint8_t coding_follow_terminal = 0x02;
// The door's pieces are as long as a FOSSIL driver's (256 bytes), each byte three at most
// once coded (UTF-8; a doubled FFh or a CR's NUL is two).
constexpr std::size_t door_piece = 256;
constexpr std::size_t ask_bytes =
    host::TelnetCodec::terminal_ask_bytes * host::TelnetCodec::max_terminal_asks;
constexpr std::size_t most_replies_waiting = host::Wire::reply_high_water + 2 + ask_bytes;
constexpr std::size_t most_unsent =
    host::Wire::send_high_water + 3 * door_piece + most_replies_waiting;
constexpr std::size_t most_received = host::Wire::receive_capacity + host::Wire::read_chunk;
// The offers made on connecting (with the questions for the terminal).
constexpr std::size_t offer_bytes = 18;
// The machine time each step takes: the wait for the terminal is over after eight.
constexpr auto step_time = host::Wire::terminal_wait / 8;

struct Step {
  std::span<const std::uint8_t> bytes;
  bool caller_reads;
  bool door_sends;
};

std::vector<Step> steps_of(std::span<const std::uint8_t> input) {
  std::vector<Step> steps;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::uint8_t head = input[at++];
    const std::size_t length = std::min<std::size_t>((head & step_length) + 1u, input.size() - at);
    steps.push_back({input.subspan(at, length), (head & step_caller_reads) != 0,
                     (head & step_door_sends) != 0});
    at += length;
  }
  return steps;
}

// The codec alone: the stream whole and in the steps' pieces gives the same.
void check_codec(const std::vector<Step>& steps, bool ask) {
  std::vector<std::uint8_t> stream;
  for (const Step& step : steps) stream.insert(stream.end(), step.bytes.begin(), step.bytes.end());
  host::TelnetCodec whole;
  std::vector<std::uint8_t> ignored;
  whole.start(ignored, ask);
  std::vector<std::uint8_t> whole_data;
  std::vector<std::uint8_t> whole_replies;
  whole.decode(stream, whole_data, whole_replies);

  host::TelnetCodec pieces;
  pieces.start(ignored, ask);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> replies;
  for (const Step& step : steps) {
    const std::size_t data_before = data.size();
    const std::size_t replies_before = replies.size();
    const int asks_before = pieces.terminal_asks();
    pieces.decode(step.bytes, data, replies);
    const auto asked = static_cast<std::size_t>(pieces.terminal_asks() - asks_before);
    require(data.size() - data_before <= step.bytes.size(), "more data than bytes");
    require(replies.size() - replies_before <=
                step.bytes.size() + 2 + asked * host::TelnetCodec::terminal_ask_bytes,
            "more answers than bytes");
  }
  require(pieces.terminal_asks() <= host::TelnetCodec::max_terminal_asks, "asked too often");
  require(pieces.terminal_name().size() <= host::TelnetCodec::max_terminal_name,
          "a terminal name past its bound");
  require(pieces.terminal_name() == whole.terminal_name() &&
              pieces.terminal_code_page() == whole.terminal_code_page() &&
              pieces.columns() == whole.columns() && pieces.rows() == whole.rows(),
          "pieces gave another terminal than the whole stream");
  require(data == whole_data, "pieces gave other data than the whole stream");
  require(replies == whole_replies, "pieces gave other answers than the whole stream");
  require(replies.size() <= host::TelnetCodec::max_reply_bytes, "answers past the bound");
}

// What the caller can read now, counted.
std::size_t drain(int fd) {
  std::array<std::uint8_t, 4096> buffer{};
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

void check_bounds(const host::Wire& wire) {
  require(wire.unsent_replies() <= most_replies_waiting, "answers past the mark");
  require(wire.unsent_replies() <= wire.unsent(), "more answers than output waiting");
  require(wire.unsent() <= most_unsent, "output past its bound");
  require(wire.receivable() <= most_received, "received bytes past their bound");
}

// The line: a socketpair whose door end has a small send buffer.
void check_wire(const std::vector<Step>& steps, bool utf8, bool follow) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return;
  const int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  const int caller = fds[1];
  testing_support::VirtualClock clock;
  host::Wire wire{host::WireCoding{true, utf8, false, follow}, &clock};
  wire.connect(fds[0], fds[0]);

  std::array<std::uint8_t, door_piece> text{};
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, 512> received{};
  std::size_t caller_read = 0;
  std::size_t door_sent = 0;
  for (const Step& step : steps) {
    if (step.door_sends && wire.can_send()) door_sent += wire.send(text);
    // What the socket does not take now is the caller's to lose: it is no test of ours.
    const ssize_t written = write(caller, step.bytes.data(), step.bytes.size());
    (void)written;
    wire.pump();
    check_bounds(wire);
    if (step.caller_reads) caller_read += drain(caller);
    while (wire.receive(received) > 0) {
    }
    clock.advance(step_time);
  }
  // The caller reads (and the wait for the terminal is over): everything waiting leaves
  // within a bounded number of pumps.
  clock.advance(host::Wire::terminal_wait);
  for (int i = 0; i < 1000 && !wire.drained(); ++i) {
    caller_read += drain(caller);
    wire.pump();
    wire.write_held();
    check_bounds(wire);
    while (wire.receive(received) > 0) {
    }
  }
  caller_read += drain(caller);
  require(wire.drained(), "output stayed behind once the caller read");
  require(wire.unsent_replies() == 0, "answers stayed behind once the caller read");
  // The caller read the offers, answers within the bound and the door's text coded.
  require(caller_read <= offer_bytes + host::TelnetCodec::max_reply_bytes + 3 * door_sent,
          "the caller read more than was sent");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const bool utf8 = (input[0] & coding_utf8) != 0;
  const bool follow = (input[0] & coding_follow_terminal) != 0;
  const std::vector<Step> steps = steps_of(input.subspan(1));
  check_codec(steps, follow);
  check_wire(steps, utf8, follow);
  return 0;
}
