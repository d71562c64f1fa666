#include "serial/modem.h"

ModemState modem_state;

void modem_reset() { modem_state = ModemState{}; }

// The serial link brings the TransmitQueue; with no queue there is nothing to drop.
void tx_flush() {}

// The serial link brings the modem control lines; with no port there is nothing to hang.
void door_modem_offhook() {}
