// Modem control and the sending side's flow control, as door exit needs them: the
// indicators CTS-blocked and XOFF-held, dropping the transmit queue, and the off-hook
// sequence after a lost carrier (DTR off 2 s, on, 1 s, then "ATH1\r").
//
// Placeholders: the serial link brings the real ones (the two indicators as fields of
// SerialPort, tx_flush with the TransmitQueue, door_modem_offhook with the modem control
// lines). Until then no port exists, the indicators stay 0 and the operations do nothing.
#pragma once

#include <cstdint>

struct ModemState {
  std::uint16_t cts_blocked = 0;  // CTS was off at the last line-status query, or a drain gave up
  std::uint8_t xoff_held = 0;     // the caller sent XOFF: output is held
};
extern ModemState modem_state;
void modem_reset();

// Throws away everything queued for the caller (head, tail and count of the TransmitQueue
// to 0). Placeholder: there is no queue yet.
void tx_flush();
// Takes the modem off hook after the caller dropped the line. Placeholder: no port yet.
void door_modem_offhook();
