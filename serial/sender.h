// The foreground's side of the serial link: what the terminal layer and door exit call to
// send to the caller and take the caller's bytes, with the FOSSIL driver, the door's own
// UART driver, or (in a local call) neither.
#pragma once

#include <cstdint>

// The text to the caller; a full queue loses nothing (the waits keep the key input live).
void door_comm_puts(const char* text);
void door_comm_putc(std::uint8_t byte);
// Non-zero when a byte from the caller waits.
int door_comm_waiting();
// The next byte from the caller, 0 when none.
std::uint8_t door_comm_getc();
// Bytes still queued for the caller (0 with a FOSSIL).
std::uint16_t door_comm_tx_count();
// Waits for the output to leave; 1 when it gave up.
int door_comm_drain();
