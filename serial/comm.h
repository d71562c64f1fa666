// The communications driver: the port to the caller (a FOSSIL driver or the door's own
// UART driver), opened once after the drop file is read and closed as the last step of
// door exit. Opening also takes over the timer tick, BIOS video, DOS and Ctrl-Break
// interrupts for the door's handlers, in every mode (a local call included), and closing
// gives them back.
//
// So far only local calls exist: the serial operations below do nothing, and opening and
// closing install and remove the four non-serial handlers.
#pragma once

#include <cstdint>

#include "platform/regs.h"

struct SerialPort {
  std::uint16_t use_fossil = 0;   // the port runs through a FOSSIL driver
  std::uint16_t port_active = 0;  // a port is open for the call
  std::uint16_t carrier_lost = 0;  // the carrier was found missing: nothing more is sent
  std::uint16_t handlers_installed = 0;
  // What the door's handlers replaced, put back by door_comm_close.
  pc::InterruptVector saved_timer{};
  pc::InterruptVector saved_video{};
  pc::InterruptVector saved_dos{};
  pc::InterruptVector saved_break{};
};
extern SerialPort serial_port;
void comm_reset();

// Reads the optional port argument (PORT:base:irq or PORT:F:port) from the third and then
// the second command-line argument; 0, or 7 for a malformed argument, 8 when the FOSSIL
// driver asked for does not answer.
int apply_port_argument(const char* third, const char* second);
void door_comm_open(int port);
void door_comm_close();

// The caller's side of the terminal.
void door_comm_puts(const char* text);
void door_comm_putc(std::uint8_t byte);
int door_comm_waiting();
std::uint8_t door_comm_getc();
