// The bytes between a line's device side and one host connection: a receive buffer the
// UART or FOSSIL driver reads, a send buffer the host drains, and the codings on the way
// (telnet, UTF-8, CR folding). The device side never blocks and never makes a system
// call; pump() moves what the descriptors take and give, without blocking.
//
// Back-pressure: while more than `send_high_water` bytes wait for the host, can_send() is
// false and send() takes nothing, so the transmitter stays busy and no byte is dropped.
// It also shows as a modem with a full buffer shows it: clear_to_send() goes off when the
// mark is reached and on again once the host has taken the waiting bytes down to
// `send_low_water`, so that a driver stops sending (and its waits see why) instead of
// spinning on a transmitter that never empties.
// Output is written in batches: while fewer than `write_batch` bytes wait it is held for
// up to `hold_pumps` pumps, so that a door that sends a text in pieces with a key check
// (a pump) between them writes kilobytes, not single pieces; whatever is held is written
// before the machine waits (write_held) and before the terminal goes to another program,
// so it never waits longer than the next few polls.
// Without a connection, send() takes everything and drops it (a line without carrier).
// Reading stops while `receive_capacity` bytes wait for the device, and while
// `reply_high_water` bytes of telnet answers wait for the host, leaving the rest to the
// kernel (and TCP's flow control, which holds the peer): a caller who sends negotiation
// and never reads fills no buffer of ours. Data waiting for the host never stops reading,
// so that the caller's XOFF and Ctrl-K still arrive while output is backed up. Every
// buffer is bounded: received bytes by receive_capacity + read_chunk, answers by
// reply_high_water + 2 (and the terminal-type requests, TelnetCodec::terminal_ask_bytes
// each), the door's output by send_high_water and one send.
//
// The door's output comes in spans (a UART's collected bytes, a FOSSIL driver's buffer) and
// is coded a span at a time. send_budget() is how many bytes the device may still send
// before the mark could be reached, counting each byte at the most its codings can make of
// it: within it every byte is taken and CTS stays as it is, exactly as byte by byte.
//
// The caller's bytes that may still come through: input_waiting() is true while received
// bytes wait for the device, while the code page's choice holds some back, and when the
// last pump stopped reading before the host said it had no more (the receive buffer or
// the telnet answers at their bounds), so that a receiver on this host-paced line knows
// whether to wait for more.
//
// The code page followed from the terminal (`follow_terminal`, telnet only): the telnet
// server asks for the terminal's type and window size, and the door's output is held
// (code page 437 as the door wrote it, under the same back-pressure) until the answers
// settle the code page or `terminal_wait` has gone by on the machine's clock since the
// connection: UTF-8 for a terminal the table of terminal_names.h knows as UTF-8, code
// page 437 for every other name and for a client that does not answer in time. The
// caller's bytes that come meanwhile are held too and decoded in the code page chosen.
// The choice is made once per connection; then the line codes as with `utf8` or without.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "host/lines/cp437_utf8.h"
#include "host/lines/cr_fold.h"
#include "host/lines/telnet.h"
#include "platform/clock.h"
#include "platform/host_endpoint.h"
#include "platform/line.h"

namespace host {

struct WireCoding {
  bool telnet = false;           // the telnet protocol (CR NUL and CR LF folded as part of it)
  bool utf8 = false;             // code page 437 out as UTF-8, UTF-8 in as code page 437
  bool fold_cr = false;          // CR NUL and CR LF folded into CR without telnet
  bool follow_terminal = false;  // with telnet: the code page as the terminal's type says
};

class Wire {
 public:
  static constexpr std::size_t send_high_water = 4096;
  static constexpr std::size_t send_low_water = send_high_water / 2;
  static constexpr std::size_t receive_capacity = 4096;
  static constexpr std::size_t write_batch = 2048;
  static constexpr int hold_pumps = 4;
  static constexpr std::size_t reply_high_water = 1024;
  // One read from the host.
  static constexpr std::size_t read_chunk = 4096;
  // How long the door's output waits for the terminal's type at most.
  static constexpr std::chrono::milliseconds terminal_wait{2000};

  // `clock` measures the wait for the terminal's type (the steady clock when null).
  explicit Wire(WireCoding coding, pc::Clock* clock = nullptr) : coding_(coding), clock_(clock) {}

  // A new connection on these descriptors (the same one for a socket): the codings start
  // afresh and a telnet server's offers are queued first.
  void connect(int read_fd, int write_fd);
  // The connection is gone: what waited for the host is dropped; received bytes stay
  // readable. The descriptors are the owner's to close.
  void disconnect();
  bool connected() const { return read_fd_ >= 0; }

  // The device side.
  std::size_t receivable() const { return received_.size() - received_head_; }
  std::size_t receive(std::span<std::uint8_t> out);
  bool can_send() const { return !connected() || waiting_out() < send_high_water; }
  std::size_t send(std::span<const std::uint8_t> bytes);
  // Bytes the device may send now with every one taken and nothing else changing (0
  // without a connection: there everything is taken and dropped, byte by byte).
  std::size_t send_budget() const;
  // More of the caller's bytes wait here or, as far as the last read knows, in the host.
  bool input_waiting() const { return receivable() > 0 || !held_in_.empty() || input_left_; }
  bool drained() const { return !connected() || waiting_out() == 0; }
  // CTS as the line shows it: on without a connection (nothing holds the output).
  bool clear_to_send() const { return !connected() || clear_to_send_; }

  // The host side. `lost`: end of input, EIO, EPIPE, a reset or another error: the
  // connection is gone (the owner then disconnects and closes).
  // `found_nothing`: the pump read and the host had no byte for it.
  struct Pumped {
    bool moved = false;
    bool lost = false;
    bool found_nothing = false;
  };
  // `read_host` false: the machine said its descriptors are quiet (nothing came since the last
  // look), so only what waits for the host moves.
  Pumped pump(bool read_host = true);
  // Writes what is held back, without blocking (the machine is about to wait, or the
  // terminal goes to another program); a connection found gone is reported by the next
  // pump.
  void write_held();
  // Writes what waits for the host for at most `timeout_ms`, blocking: a line's last
  // output before it is closed.
  void flush(int timeout_ms);
  void descriptors(std::vector<pc::HostDescriptor>& out) const;

  // The caller's terminal: its code page (437 until it is settled) and window size.
  pc::LineTerminal terminal() const;
  // The code page is still to be chosen: pump() must run even when no descriptor is ready,
  // so that the wait can end at its time.
  bool choosing_code_page() const { return connected() && !code_page_chosen_; }

  // What waits for the host: all of it, and the telnet answers among it.
  std::size_t unsent() const { return unsent_.size() - unsent_head_; }
  std::size_t unsent_replies() const { return unsent_replies_; }

 private:
  // A run of answers in the output stream: [start, end) in bytes since the connection.
  struct ReplyRun {
    std::uint64_t start;
    std::uint64_t end;
  };

  // Whether the next read may be made, and how many bytes it may take (answers grow by at
  // most the bytes read plus a command already begun).
  bool may_read() const;
  std::size_t read_limit() const;
  // Counts the bytes appended to unsent_ from `from` on as answers.
  void note_replies(std::size_t from);
  // `n` bytes of the output stream were written.
  void written(std::size_t n);
  // CTS off at the high-water mark, back on at the low-water mark.
  void follow_back_pressure();
  // Decodes bytes read from the host into the receive buffer.
  void take(std::span<const std::uint8_t> bytes);
  // Writes what waits; false when the connection is gone.
  bool write_out(bool& moved);
  // The door's bytes, coded, into what waits for the host.
  void queue_out(std::span<const std::uint8_t> bytes);
  // The caller's data bytes, decoded, into the receive buffer.
  void queue_in(std::span<const std::uint8_t> bytes);
  // Chooses the code page once the answers settle it or the wait is over (at once with
  // `now_or_never`); true when chosen now.
  bool choose_code_page(bool now_or_never = false);
  pc::Nanoseconds now() const;
  // The door's output not yet written: coded, and held for the code page, counted as
  // long as it may be once coded (UTF-8 takes up to three bytes for one), so that output
  // held and then coded stays within the same bound as output coded at once.
  static constexpr std::size_t most_coded_per_byte = 3;
  std::size_t waiting_out() const { return unsent() + most_coded_per_byte * held_out_.size(); }
  // The most one byte of the door's can add to waiting_out(): its code page form, a data
  // FFh doubled, and the NUL a CR before it may want.
  std::size_t most_waiting_per_byte() const;

  WireCoding coding_;
  pc::Clock* clock_;
  bool utf8_on_ = false;  // the line codes UTF-8 now (as asked, or as chosen)
  bool code_page_chosen_ = true;
  pc::Nanoseconds choose_by_{};
  std::vector<std::uint8_t> held_out_;  // the door's output while the code page is open
  std::vector<std::uint8_t> held_in_;   // the caller's data meanwhile
  int read_fd_ = -1;
  int write_fd_ = -1;
  bool write_is_socket_ = false;
  TelnetCodec telnet_;
  Utf8Decoder utf8_;
  CrFolder folder_;
  std::vector<std::uint8_t> received_;
  std::size_t received_head_ = 0;
  std::vector<std::uint8_t> unsent_;
  std::size_t unsent_head_ = 0;
  std::uint64_t written_ = 0;        // bytes of the output stream written since the connection
  std::deque<ReplyRun> reply_runs_;  // runs not yet all written, in order
  std::size_t unsent_replies_ = 0;
  int held_pumps_ = 0;       // pumps the waiting output has been held through
  bool input_left_ = false;  // the last pump stopped reading with the host not yet drained
  bool clear_to_send_ = true;
  bool write_failed_ = false;  // write_held found the connection gone
  std::vector<std::uint8_t> scratch_;
};

}  // namespace host
