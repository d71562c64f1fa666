// The two byte queues between the door and its UART interrupt handler, and the index
// arithmetic both share.
//
//   TransmitQueue  4096 bytes: filled by the foreground (tx_enqueue), emptied by the
//                  handler (send_burst). At most 4095 data bytes; a flow-control byte the
//                  door sends (XON, XOFF) goes in front of them at tail - 1 (tx_priority),
//                  and the 4096th slot keeps room for it when the queue is full.
//   ReceiveQueue   128 bytes: filled by the handler (receive_byte), emptied by the
//                  foreground (door_comm_getc). At most 127 bytes wait; the next one pushes
//                  out the oldest. XOFF goes to the caller when 96 wait, XON once the
//                  foreground has read down to 64.
//
// head is the next slot to write, tail the next byte to take; both wrap with a mask, as
// both sizes are powers of two. The foreground changes an index or a count only with
// interrupts disabled.
//
// The handler's side of the queues is in serial/uart_isr.h, the foreground's in
// serial/sender.h.
//
// Bytes from the caller with a meaning of their own: 0Bh Ctrl-K (stop the output now
// queued, while Ctrl-K checking is on), 13h XOFF (hold output until the next byte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TransmitQueue {
  static constexpr std::size_t size = 4096;
  static constexpr std::uint16_t mask = size - 1;
  static constexpr std::uint16_t data_limit = size - 1;  // data bytes it holds at most
  std::array<std::uint8_t, size> buffer{};
  std::uint16_t head = 0;
  std::uint16_t tail = 0;
  std::uint16_t count = 0;
};
static_assert((TransmitQueue::size & TransmitQueue::mask) == 0, "a power of two");

struct ReceiveQueue {
  static constexpr std::size_t size = 128;
  static constexpr std::uint16_t mask = size - 1;
  static constexpr std::uint16_t limit = size - 1;  // bytes that wait at most
  static constexpr std::uint16_t throttle_at = 96;  // XOFF to the caller
  static constexpr std::uint16_t release_at = 64;   // XON to the caller
  std::array<std::uint8_t, size> buffer{};
  std::uint16_t head = 0;
  std::uint16_t tail = 0;
  std::uint16_t count = 0;
};
static_assert((ReceiveQueue::size & ReceiveQueue::mask) == 0, "a power of two");

// The ring's index arithmetic, the same for both queues. The caller checks room and count
// first and holds interrupts off where the other side could run in between.

// The byte at head: the newest.
template <class Queue>
void ring_push(Queue& queue, std::uint8_t byte) {
  queue.buffer[queue.head] = byte;
  queue.head = static_cast<std::uint16_t>((queue.head + 1) & Queue::mask);
  ++queue.count;
}

// The byte in front of tail: the next to be taken.
template <class Queue>
void ring_push_front(Queue& queue, std::uint8_t byte) {
  queue.tail = static_cast<std::uint16_t>((queue.tail - 1) & Queue::mask);
  queue.buffer[queue.tail] = byte;
  ++queue.count;
}

// The byte at tail: the oldest, taken off.
template <class Queue>
std::uint8_t ring_pop(Queue& queue) {
  const std::uint8_t byte = queue.buffer[queue.tail];
  queue.tail = static_cast<std::uint16_t>((queue.tail + 1) & Queue::mask);
  --queue.count;
  return byte;
}

// Empty, both indices back at the start.
template <class Queue>
void ring_clear(Queue& queue) {
  queue.count = 0;
  queue.head = 0;
  queue.tail = 0;
}

// The flow-control bytes of the line.
namespace flow_byte {
inline constexpr std::uint8_t ctrl_k = 0x0B;
inline constexpr std::uint8_t xon = 0x11;
inline constexpr std::uint8_t xoff = 0x13;
}  // namespace flow_byte

// Room left in the TransmitQueue for data bytes.
std::uint16_t tx_free();
// 1 when Ctrl-K checking is on and a Ctrl-K has been seen: output is to stop.
int output_aborted();
