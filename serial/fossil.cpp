#include "serial/fossil.h"

#include "door/door_info.h"
#include "platform/pc.h"

// Loads AH, AL and DX, raises INT 14h and returns AX.
std::uint16_t fossil_call(std::uint8_t function, std::uint8_t argument) {
  pc::Regs regs;
  regs.set_ah(function);
  regs.set_al(argument);
  regs.dx = static_cast<std::uint16_t>(door_info.port_number);
  pc::int86(pc::vec::serial, regs);
  return regs.ax;
}

// Tries 1Ch, then (only without an answer) 04h.
std::uint16_t fossil_initialise() {
  for (const std::uint8_t function : {pc::fossil_fn::activate, pc::fossil_fn::initialise}) {
    if (fossil_call(function) == pc::fossil::signature) return fossil_function_value(function);
  }
  return 0;
}

// The function value plus 0100h: 1D00h after 1C00h, 0500h after 0400h.
void fossil_deinitialise(std::uint16_t init_function) {
  const auto value = static_cast<std::uint16_t>(init_function + fossil_deinit_step);
  fossil_call(pc::Regs::high(value), pc::Regs::low(value));
}

// Function 08h.
void fossil_wait_sent() { fossil_call(pc::fossil_fn::drain); }

// Function 01h; the status after the byte was queued.
std::uint16_t fossil_send(std::uint8_t byte) { return fossil_call(pc::fossil_fn::send, byte); }

// Function 02h.
std::uint16_t fossil_receive() { return fossil_call(pc::fossil_fn::receive); }

// Function 0Ch.
std::uint16_t fossil_peek() { return fossil_call(pc::fossil_fn::peek); }

// Function 03h.
std::uint16_t fossil_status() { return fossil_call(pc::fossil_fn::status); }

// Function 06h.
void fossil_set_dtr(std::uint8_t on) { fossil_call(pc::fossil_fn::dtr, on); }

// Function 10h.
std::uint16_t fossil_abort_control(std::uint8_t mode) {
  return fossil_call(pc::fossil_fn::break_check, mode);
}
