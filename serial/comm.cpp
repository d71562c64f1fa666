#include "serial/comm.h"

#include "clock/call_clock.h"
#include "platform/pc.h"
#include "sysop/sysop_keys.h"
#include "term/local_screen.h"
#include "term/prompts.h"

SerialPort serial_port;

void comm_reset() { serial_port = SerialPort{}; }

namespace {

constexpr std::uint8_t timer_vector = pc::vec::timer;
constexpr std::uint8_t video_vector = pc::vec::video;
constexpr std::uint8_t dos_vector = pc::vec::dos;
constexpr std::uint8_t break_vector = pc::vec::ctrl_c;

// DOS function 35h: the handler now in the vector.
pc::InterruptVector dos_get(std::uint8_t number) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_vector);
  regs.set_al(number);
  pc::int86(dos_vector, regs);
  return regs.vector;
}

// DOS function 25h: puts a handler in the vector.
void dos_set(std::uint8_t number, pc::InterruptVector handler) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::set_vector);
  regs.set_al(number);
  regs.vector = handler;
  pc::int86(dos_vector, regs);
}

}  // namespace

// No serial port exists yet: every call is local and the argument is not looked at.
int apply_port_argument(const char*, const char*) { return 0; }

// Installs the door's tick, video, DOS and Ctrl-Break handlers, saving the previous ones.
void door_comm_open(int) {
  prompts.abort_seen = 0;
  serial_port.saved_timer = dos_get(timer_vector);
  pc::disable_interrupts();
  dos_set(timer_vector, clock_tick_handler);
  pc::enable_interrupts();
  serial_port.saved_video = dos_get(video_vector);
  local_screen.previous_video = serial_port.saved_video;
  dos_set(video_vector, video_hook);
  serial_port.saved_dos = dos_get(dos_vector);
  local_screen.previous_dos = serial_port.saved_dos;
  dos_set(dos_vector, dos_output_hook);
  serial_port.saved_break = dos_get(break_vector);
  dos_set(break_vector, break_handler);
  serial_port.handlers_installed = 1;
}

// Puts back the handlers door_comm_open replaced.
void door_comm_close() {
  serial_port.port_active = 0;
  if (serial_port.handlers_installed != 0) {
    pc::disable_interrupts();
    dos_set(timer_vector, serial_port.saved_timer);
    pc::enable_interrupts();
    dos_set(video_vector, serial_port.saved_video);
    dos_set(dos_vector, serial_port.saved_dos);
    dos_set(break_vector, serial_port.saved_break);
    serial_port.handlers_installed = 0;
  }
  pc::enable_interrupts();
}

void door_comm_puts(const char*) {}
void door_comm_putc(std::uint8_t) {}
int door_comm_waiting() { return 0; }
std::uint8_t door_comm_getc() { return 0; }
