#include "serial/queues.h"

#include "serial/comm.h"

// 4095 less what is queued (0 once a flow-control byte fills the last slot).
std::uint16_t tx_free() {
  const std::uint16_t count = serial_port.transmit_queue.count;
  return count >= TransmitQueue::data_limit
             ? std::uint16_t{0}
             : static_cast<std::uint16_t>(TransmitQueue::data_limit - count);
}

// Ctrl-K checking on and a Ctrl-K seen.
int output_aborted() {
  return serial_port.abort_checking == 1 && serial_port.abort_seen == 1 ? 1 : 0;
}
