#include "door/door_handlers.h"

#include "door/tick_handler.h"
#include "platform/pc.h"
#include "serial/comm.h"
#include "serial/dos_vectors.h"
#include "sysop/sysop_keys.h"
#include "term/local_screen.h"

namespace {
constexpr std::uint8_t timer_vector = pc::vec::timer;
constexpr std::uint8_t video_vector = pc::vec::video;
constexpr std::uint8_t dos_vector = pc::vec::dos;
constexpr std::uint8_t break_vector = pc::vec::ctrl_c;
}  // namespace

void door_comm_open(int port) {
  comm_open_port(port);
  serial_port.saved_timer = dos_get_vector(timer_vector);
  pc::disable_interrupts();
  dos_set_vector(timer_vector, clock_tick_handler);
  pc::enable_interrupts();
  serial_port.saved_video = dos_get_vector(video_vector);
  local_screen.previous_video = serial_port.saved_video;
  dos_set_vector(video_vector, video_hook);
  serial_port.saved_dos = dos_get_vector(dos_vector);
  local_screen.previous_dos = serial_port.saved_dos;
  dos_set_vector(dos_vector, dos_output_hook);
  serial_port.saved_break = dos_get_vector(break_vector);
  dos_set_vector(break_vector, break_handler);
  serial_port.handlers_installed = 1;
}

void door_comm_close() {
  comm_close_port();
  if (serial_port.handlers_installed != 0) {
    pc::disable_interrupts();
    dos_set_vector(timer_vector, serial_port.saved_timer);
    pc::enable_interrupts();
    dos_set_vector(video_vector, serial_port.saved_video);
    dos_set_vector(dos_vector, serial_port.saved_dos);
    dos_set_vector(break_vector, serial_port.saved_break);
    serial_port.handlers_installed = 0;
  }
  pc::enable_interrupts();
}
