/*
 * Queues keys in a ring, where a separate count tells full from empty.
 */
#include "platform/key_buffer.h"

namespace pc {

bool KeyBuffer::push(std::uint16_t key) {
  if (count_ == capacity) return false;
  // With head_ 13 and count_ 4, this is slot 2.
  keys_[(head_ + count_) % capacity] = key;
  ++count_;
  return true;
}

std::optional<std::uint16_t> KeyBuffer::peek() const {
  if (count_ == 0) return std::nullopt;
  return keys_[head_];
}

std::optional<std::uint16_t> KeyBuffer::pop() {
  if (count_ == 0) return std::nullopt;
  const std::uint16_t key = keys_[head_];
  // Slot 14 wraps to 0.
  head_ = (head_ + 1) % capacity;
  --count_;
  return key;
}

}  // namespace pc
