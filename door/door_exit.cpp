#include "door/door_exit.h"

#include <array>

#include "clock/call_clock.h"
#include "door/door_handlers.h"
#include "door/door_info.h"
#include "door/pcboard_sys.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/modem.h"
#include "serial/uart_isr.h"
#include "term/local_screen.h"
#include "term/output.h"

namespace {

// The closing messages by exit reason; \a is the bell.
constexpr auto exit_messages = std::to_array<const char*>({
    "Returning to system, Please wait...      \r\n",
    "\r\n\aCARRIER LOST!!",
    "\r\n\aAutomatic disconnect, Keyboard Timeout!",
    "\r\n\aSysop has requested your return to the board...",
    "\r\n\a Returning to system, time Expired!",
});
static_assert(exit_messages.size() == 5, "exit reasons 0 to 4");

// PCBOARD.SYS goes back with the credit the call ended with: what was set aside at
// start-up plus what the call added.
void write_back_pcboard_sys() {
  const bool current = door_info.drop_kind == DropFileKind::pcboard;
  if (!current && door_info.drop_kind != DropFileKind::pcboard_old) return;
  call_clock.credit_at_start =
      static_cast<std::int16_t>(call_clock.credit_at_start + door_info.credit_minutes);
  door_info.credit_minutes = 0;
  // A file too short to hold the credit field whole did not give it, and gets none back:
  // half a word would overwrite its last byte.
  const std::size_t offset =
      current ? pcboard_offset::credit_minutes : pcboard_offset::old_credit_minutes;
  if (offset + 2 <= pcboard_file.file_bytes) pcboard_store_word(offset, call_clock.credit_at_start);
  pcboard_write_back();
}

// Output the caller can no longer take (CTS held off until the drain gave up) is dropped,
// with interrupts off, as the UART handler also changes the queue.
void drop_blocked_output() {
  if (serial_port.cts_blocked != 1) return;
  pc::disable_interrupts();
  tx_flush();
  serial_port.xoff_held = 0;
  pc::enable_interrupts();
}

// Steps 1 to 4: the drop file, the queue, the carrier and the message.
void hand_back() {
  write_back_pcboard_sys();
  drop_blocked_output();
  if (serial_port.carrier_lost == 1) {
    if (serial_port.cts_blocked == 0) {
      door_info.exit_reason = exit_reason_code::carrier_lost;
      door_info.display_on = 1;
      if (door_info.offhook_on_carrier_loss != 0) door_modem_offhook();
    }
  } else {
    door_newline();
    if (door_info.graphics != 0) door_color(door_info.exit_colour);
  }
  show_exit_message(door_info.exit_reason);
}

// The last step: the port and every hooked vector back, with exit_requested cleared so
// that the drain is not cut short, and put back as it was.
void close_communications() {
  const std::uint16_t requested = door_info.exit_requested;
  door_info.exit_requested = 0;
  door_comm_close();
  door_info.exit_requested = requested;
}

}  // namespace

// Hands the caller back; the communications side is closed on every way out of here, so
// that no vector stays hooked to the door when the program ends.
void door_close() {
  try {
    hand_back();
  } catch (...) {
    close_communications();
    throw;
  }
  close_communications();
}

// The message of the reason (an unknown one shows the normal return): to the local screen
// alone as one string when the caller is gone, else character by character to both.
void show_exit_message(std::uint8_t reason) {
  const char* message = exit_messages[reason < exit_messages.size() ? reason : 0];
  if (serial_port.carrier_lost == 1) {
    if (door_info.display_on == 1) local_puts(message);
    return;
  }
  for (const char* c = message; *c != '\0'; ++c) door_putc(static_cast<std::uint8_t>(*c));
}
