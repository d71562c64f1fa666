// A first-in first-out queue of bytes: the UART's receiver and transmitter (its FIFOs, or
// its single holding registers), the FOSSIL driver's buffers. Bytes sit in one vector
// after a read position; the read part is dropped when the queue empties, or once it is
// the larger part, so that a queue that never quite empties stays small. Pushing and
// popping a byte costs no allocation once the vector has grown to the queue's usual size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc {

class ByteFifo {
 public:
  bool empty() const { return head_ == bytes_.size(); }
  std::size_t size() const { return bytes_.size() - head_; }
  std::uint8_t front() const { return bytes_[head_]; }

  void push(std::uint8_t byte) { bytes_.push_back(byte); }
  void push(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  // The bytes waiting, first first.
  std::span<const std::uint8_t> waiting() const { return std::span(bytes_).subspan(head_); }
  // Takes the first byte; the queue must not be empty.
  std::uint8_t pop() {
    const std::uint8_t byte = bytes_[head_];
    drop(1);
    return byte;
  }
  // Takes the first `n` bytes (no more than wait).
  void drop(std::size_t n) {
    head_ += n;
    if (head_ >= bytes_.size()) {
      clear();
    } else if (head_ >= compact_at && head_ > bytes_.size() / 2) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  // Bytes read before the read part is worth dropping while others still wait.
  static constexpr std::size_t compact_at = 64;

  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;
};

}  // namespace pc
