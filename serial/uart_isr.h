// The UART interrupt handler and the byte moves between the UART and the two queues
// (serial/queues.h): the handler's side, and the few the foreground calls to start the
// transmitter, put a flow-control byte first or throw the output away.
#pragma once

#include <cstdint>

#include "platform/regs.h"

// The UART's interrupt handler: serves every pending cause, then EOI and the IER rewrite.
void uart_isr(pc::Regs& regs);
// One byte from the receive buffer register into the ReceiveQueue, or a flow-control act.
void receive_byte();
// Up to tx_burst bytes from the TransmitQueue to the transmit holding register.
void send_burst();
// Queues one byte to send (foreground); a full queue refuses it and counts tx_overflows.
void tx_enqueue(std::uint8_t byte);
// Re-arms the transmit interrupt after bytes were queued (foreground).
void tx_start();
// Puts a flow-control byte in front of everything queued; call with interrupts disabled.
void tx_priority(std::uint8_t byte);
// Throws away everything queued for the caller.
void tx_flush();
