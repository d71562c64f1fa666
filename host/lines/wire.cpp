#include "host/lines/wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "host/signals.h"

namespace host {

namespace {

// Drops the consumed front of a buffer once it is the larger part.
void compact(std::vector<std::uint8_t>& buffer, std::size_t& head) {
  // Bytes are shifted only when fewer remain than were consumed, which keeps the copying cheap.
  // With 4096 bytes held, a head of 2048 stays and a head of 2049 moves 2047 bytes down.
  if (head == buffer.size()) {
    buffer.clear();
    head = 0;
  } else if (head > buffer.size() / 2) {
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(head));
    head = 0;
  }
}

}  // namespace

void Wire::connect(int read_fd, int write_fd) {
  read_fd_ = read_fd;
  write_fd_ = write_fd;
  struct stat st {};
  write_is_socket_ = fstat(write_fd, &st) == 0 && S_ISSOCK(st.st_mode);
  telnet_ = TelnetCodec{};
  utf8_ = Utf8Decoder{};
  folder_ = CrFolder{};
  unsent_.clear();
  unsent_head_ = 0;
  written_ = 0;
  reply_runs_.clear();
  unsent_replies_ = 0;
  held_pumps_ = 0;
  write_failed_ = false;
  clear_to_send_ = true;
  input_left_ = false;
  held_out_.clear();
  held_in_.clear();
  utf8_on_ = coding_.utf8;
  code_page_chosen_ = !(coding_.telnet && coding_.follow_terminal);
  if (!code_page_chosen_) {
    utf8_on_ = false;
    choose_by_ = now() + terminal_wait;
  }
  if (coding_.telnet) {
    telnet_.start(unsent_, !code_page_chosen_);
    note_replies(0);
  }
}

void Wire::disconnect() {
  read_fd_ = write_fd_ = -1;
  unsent_.clear();
  unsent_head_ = 0;
  reply_runs_.clear();
  unsent_replies_ = 0;
  held_pumps_ = 0;
  write_failed_ = false;
  clear_to_send_ = true;
  input_left_ = false;
  held_out_.clear();
  code_page_chosen_ = true;
  queue_in(held_in_);  // what the caller typed stays readable
  held_in_.clear();
}

std::size_t Wire::receive(std::span<std::uint8_t> out) {
  const std::size_t n = std::min(out.size(), receivable());
  std::copy_n(received_.begin() + static_cast<std::ptrdiff_t>(received_head_), n, out.begin());
  received_head_ += n;
  compact(received_, received_head_);
  return n;
}

std::size_t Wire::send(std::span<const std::uint8_t> bytes) {
  if (!connected()) return bytes.size();  // no carrier: taken and dropped
  if (!can_send()) return 0;
  if (code_page_chosen_) {
    queue_out(bytes);
  } else {
    held_out_.insert(held_out_.end(), bytes.begin(), bytes.end());
  }
  follow_back_pressure();
  return bytes.size();
}

std::size_t Wire::most_waiting_per_byte() const {
  if (!code_page_chosen_) return most_coded_per_byte;  // held: counted at that
  const std::size_t form = utf8_on_ ? 3 : (coding_.telnet ? 2 : 1);
  return form + (coding_.telnet ? 1 : 0);
}

std::size_t Wire::send_budget() const {
  if (!connected()) return 0;
  // Every byte is taken while fewer than the mark wait before it, and CTS goes off only
  // once the mark is reached: both hold for as many bytes as keep below the mark.
  const std::size_t waiting = waiting_out();
  if (waiting + 1 >= send_high_water) return 0;
  return (send_high_water - 1 - waiting) / most_waiting_per_byte();
}

void Wire::queue_out(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> coded = bytes;
  if (utf8_on_) {
    scratch_.clear();
    cp437_to_utf8(bytes, scratch_);
    coded = scratch_;
  }
  if (coding_.telnet) {
    telnet_.encode(coded, unsent_);
  } else {
    unsent_.insert(unsent_.end(), coded.begin(), coded.end());
  }
}

void Wire::queue_in(std::span<const std::uint8_t> bytes) {
  if (utf8_on_) {
    utf8_.decode(bytes, received_);
  } else {
    received_.insert(received_.end(), bytes.begin(), bytes.end());
  }
}

pc::Nanoseconds Wire::now() const {
  if (clock_ != nullptr) return clock_->now();
  return std::chrono::duration_cast<pc::Nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

bool Wire::choose_code_page(bool now_or_never) {
  if (code_page_chosen_) return false;
  if (!now_or_never && !telnet_.terminal_settled() && now() < choose_by_) return false;
  code_page_chosen_ = true;
  utf8_on_ = telnet_.terminal_code_page() == pc::CodePage::utf8;
  queue_out(held_out_);
  held_out_.clear();
  queue_in(held_in_);
  held_in_.clear();
  follow_back_pressure();
  return true;
}

pc::LineTerminal Wire::terminal() const {
  pc::LineTerminal terminal;
  terminal.code_page = utf8_on_ ? pc::CodePage::utf8 : pc::CodePage::cp437;
  if (coding_.telnet) {
    terminal.columns = telnet_.columns();
    terminal.rows = telnet_.rows();
  }
  return terminal;
}

void Wire::follow_back_pressure() {
  if (waiting_out() >= send_high_water) {
    clear_to_send_ = false;
  } else if (waiting_out() <= send_low_water) {
    clear_to_send_ = true;
  }
}

void Wire::take(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> data = bytes;
  if (coding_.telnet) {
    scratch_.clear();
    const std::size_t before = unsent_.size();
    telnet_.decode(bytes, scratch_, unsent_);  // answers are protocol bytes: as they are
    note_replies(before);
    follow_back_pressure();
    data = scratch_;
  } else if (coding_.fold_cr) {
    scratch_.clear();
    for (const std::uint8_t byte : bytes) {
      if (folder_.keep(byte)) scratch_.push_back(byte);
    }
    data = scratch_;
  }
  if (code_page_chosen_) {
    queue_in(data);
  } else {
    held_in_.insert(held_in_.end(), data.begin(), data.end());
  }
}

void Wire::note_replies(std::size_t from) {
  const std::size_t added = unsent_.size() - from;
  if (added == 0) return;
  // The byte at unsent_head_ has stream offset written_. With written_ 100, the head at 20 and
  // answers from index 50, the run starts at 130, and that stays right when compact() moves the
  // buffer.
  const std::uint64_t start = written_ + (from - unsent_head_);
  if (!reply_runs_.empty() && reply_runs_.back().end == start) {
    reply_runs_.back().end += added;  // follows the last run with no data between
  } else {
    reply_runs_.push_back({start, start + added});
  }
  unsent_replies_ += added;
}

void Wire::written(std::size_t n) {
  unsent_head_ += n;
  const std::uint64_t before = written_;
  written_ += n;
  while (!reply_runs_.empty() && reply_runs_.front().start < written_) {
    ReplyRun& run = reply_runs_.front();
    const std::uint64_t from = std::max(run.start, before);
    const std::uint64_t to = std::min(run.end, written_);
    unsent_replies_ -= static_cast<std::size_t>(to - from);
    if (run.end > written_) break;
    reply_runs_.pop_front();
  }
  follow_back_pressure();
}

bool Wire::may_read() const {
  return receivable() + held_in_.size() < receive_capacity && unsent_replies_ < reply_high_water;
}

std::size_t Wire::read_limit() const {
  if (!coding_.telnet) return read_chunk;
  // Needs may_read() to be true first: answers can pass the mark, and the unsigned subtraction
  // would then wrap. With 1000 answer bytes waiting, 24 may be read.
  return std::min(read_chunk, reply_high_water - unsent_replies_);
}

Wire::Pumped Wire::pump(bool read_host) {
  Pumped result;
  if (!connected()) return result;
  // The host's hang-up (SIGHUP): the caller is gone, whatever the descriptors still say.
  if (SignalEndpoint::hangup_seen()) {
    result.lost = true;
    return result;
  }
  if (choose_code_page()) result.moved = true;  // the wait is over
  // Filled by the reads and never read past them: no need to clear it first.
  std::array<std::uint8_t, read_chunk> chunk;
  // Until a read says the host has no more, more may wait there.
  if (read_host) input_left_ = true;
  bool took_bytes = false;
  while (read_host && may_read()) {
    const std::size_t limit = read_limit();
    const ssize_t n = read(read_fd_, chunk.data(), limit);
    if (n > 0) {
      took_bytes = true;
      take(std::span(chunk).first(static_cast<std::size_t>(n)));
      result.moved = true;
      if (static_cast<std::size_t>(n) < limit) {
        input_left_ = false;  // drained for now
        break;
      }
    } else if (n == 0) {
      result.lost = true;  // end of input: the caller hung up
      return result;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      input_left_ = false;
      result.found_nothing = !took_bytes;
      break;
    } else {
      result.lost = true;  // EIO (a pty's other side closed), a reset, ...
      return result;
    }
  }
  if (choose_code_page()) result.moved = true;  // the answers settled it
  if (write_failed_) {
    result.lost = true;
  } else if (unsent() >= write_batch || unsent_replies_ >= reply_high_water ||
             (unsent() > 0 && ++held_pumps_ >= hold_pumps)) {
    if (!write_out(result.moved)) result.lost = true;
  }
  return result;
}

void Wire::write_held() {
  bool moved = false;
  if (connected() && unsent() > 0 && !write_failed_ && !write_out(moved)) write_failed_ = true;
}

bool Wire::write_out(bool& moved) {
  while (unsent() > 0) {
    const auto* data = unsent_.data() + unsent_head_;
    // A socket is written with MSG_NOSIGNAL: a closed peer is an EPIPE, never a SIGPIPE.
    const ssize_t n = write_is_socket_ ? ::send(write_fd_, data, unsent(), MSG_NOSIGNAL)
                                       : ::write(write_fd_, data, unsent());
    if (n > 0) {
      written(static_cast<std::size_t>(n));
      held_pumps_ = 0;
      moved = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;  // the host is full: held back, can_send() goes false past the mark
    } else {
      return false;  // EPIPE, EIO, a reset
    }
  }
  compact(unsent_, unsent_head_);
  return true;
}

void Wire::flush(int timeout_ms) {
  using std::chrono::steady_clock;
  // The last output is not left behind for an answer that has not come: the code page is
  // chosen from what is known now.
  if (choosing_code_page()) choose_code_page(true);
  const auto deadline = steady_clock::now() + std::chrono::milliseconds{timeout_ms};
  bool moved = false;
  while (connected() && unsent() > 0 && write_out(moved) && unsent() > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{write_fd_, POLLOUT, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready == 0 || (ready < 0 && errno != EINTR)) break;
  }
}

void Wire::descriptors(std::vector<pc::HostDescriptor>& out) const {
  if (!connected()) return;
  // Input is asked for only when pump() would read it; otherwise bytes left in the kernel would
  // end a poll at once.
  const bool readable = may_read();
  const bool writable = unsent() > 0;
  if (read_fd_ == write_fd_) {
    if (readable || writable) out.push_back(pc::HostDescriptor{read_fd_, readable, writable});
    return;
  }
  if (readable) out.push_back(pc::HostDescriptor{read_fd_, true, false});
  if (writable) out.push_back(pc::HostDescriptor{write_fd_, false, true});
}

}  // namespace host
