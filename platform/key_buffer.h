// The BIOS keyboard buffer: BIOS key codes (scan code in the high byte, character in the
// low byte), 16 slots of which 15 hold keys, as at 40:1Eh on a real PC. A key that finds
// the buffer full is dropped, as the BIOS drops it; host feeders keep their own
// type-ahead and push only while there is room.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pc {

class KeyBuffer {
 public:
  static constexpr std::size_t capacity = 15;

  // Adds a key; false when the buffer was full and the key was dropped.
  bool push(std::uint16_t key);
  std::optional<std::uint16_t> peek() const;
  std::optional<std::uint16_t> pop();
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  std::size_t room() const { return capacity - count_; }
  void clear() { head_ = count_ = 0; }

 private:
  std::array<std::uint16_t, capacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace pc
