// The calls the door makes to a FOSSIL driver on INT 14h. Each passes the function in AH,
// a one-byte argument in AL where the function takes one, and the call's port index in DX
// (door_info.port_number: 0 for COM1); the driver answers in AX.
//
//   1Ch, then 04h  initialise; 1954h means a driver owns the port
//   1Dh or 05h     de-initialise (the function after the one that initialised)
//   08h            returns once the driver's output buffer has been sent
//   01h            send AL (the driver waits for room)
//   02h            the received byte in AL; FFFFh counts as no byte
//   0Ch            the next received byte without taking it; FFFFh when nothing waits
//   03h            status: AL bit 7 carrier detect, bit 5 DSR, bit 4 CTS
//   06h            DTR: AL 0 lower, 1 raise
//   10h            AL bit 0 Ctrl-C/Ctrl-K checking, bit 1 transmitter stopped; nonzero
//                  when Ctrl-C or Ctrl-K came in since the last call
#pragma once

#include <cstdint>

#include "platform/fossil_driver.h"

// Function and sub-function as one value (AH:AL), as the initialise value is kept.
inline constexpr std::uint16_t fossil_function_value(std::uint8_t function) {
  return static_cast<std::uint16_t>(function << 8);
}
// What separates a de-initialise from the initialise it undoes (1Ch -> 1Dh, 04h -> 05h).
inline constexpr std::uint16_t fossil_deinit_step = 0x0100;

// One INT 14h call for the call's port; the driver's answer.
std::uint16_t fossil_call(std::uint8_t function, std::uint8_t argument = 0);
// Initialises the port with 1Ch, else 04h; the function value that answered 1954h
// (1C00h or 0400h), or 0 when neither did.
std::uint16_t fossil_initialise();
// De-initialises with the function after the one that initialised.
void fossil_deinitialise(std::uint16_t init_function);
// Waits until the driver has sent everything it holds.
void fossil_wait_sent();
std::uint16_t fossil_send(std::uint8_t byte);
std::uint16_t fossil_receive();
std::uint16_t fossil_peek();
std::uint16_t fossil_status();
void fossil_set_dtr(std::uint8_t on);
// Function 10h with the given mode bits; nonzero when Ctrl-C or Ctrl-K came in.
std::uint16_t fossil_abort_control(std::uint8_t mode);
