// Modem control and carrier: DTR, carrier detect, the line-status query that the sender
// and the sysop's port status page use, bytes sent outside the TransmitQueue, and the
// off-hook sequence door exit runs after the caller dropped the line (DTR off 2 s, on,
// 1 s, then "ATH1\r"). Each works through the FOSSIL driver or on the UART directly.
//
//   operation                FOSSIL (INT 14h)    UART
//   door_lower_dtr           06h, AL 0           MCR = MCR AND F4h (DTR, RTS, OUT2 off)
//   door_raise_dtr           06h, AL 1           door_uart_restart (ends with MCR 0Bh)
//   door_carrier             03h                 MSR
//   door_comm_line_status    03h                 MCR 0Bh (DTR, RTS, OUT2), then MSR
//   send_direct              01h                 THR, interrupts disabled around it
//   wait_transmitter_empty   returns at once     LSR until bit 5 (THR empty)
//
// Modem status bits, in MSR and in AL of the FOSSIL status alike: 7 carrier detect (DCD),
// 5 DSR, 4 CTS.
#pragma once

#include <cstdint>

#include "serial/comm.h"
#include "serial/queues.h"

// Puts the line indicators back to their start (no line seen yet, carrier checked).
void modem_reset();

// Results of door_comm_line_status: bit 0 nothing may be sent now, bit 1 carrier lost.
namespace line_status {
inline constexpr int ready = 0;
inline constexpr int hold = 1;
inline constexpr int carrier_gone = 3;
}  // namespace line_status

void door_lower_dtr();
void door_raise_dtr();
// The modem status when carrier detect is on, else 0.
std::uint16_t door_carrier();
// Whether the UART's MSR shows CTS on (a plain read: no line indicator changes).
bool uart_cts_on();
// 0, 1 or 3 as above; refreshes cts_blocked, dsr, dcd (and dtr on the UART).
int door_comm_line_status();
void send_direct(std::uint8_t byte);
void wait_transmitter_empty();
// Sends a command to the modem byte by byte, each drained, outside the TransmitQueue.
void door_modem_command(const char* text);
// Takes the modem off hook after the caller dropped the line.
void door_modem_offhook();
