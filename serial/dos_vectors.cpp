/*
 * Each call fills a register block and raises the DOS interrupt, with the handler carried in
 * regs.vector.
 */
#include "serial/dos_vectors.h"

#include "platform/pc.h"

pc::InterruptVector dos_get_vector(std::uint8_t number) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::get_vector);
  regs.set_al(number);
  pc::int86(pc::vec::dos, regs);
  return regs.vector;
}

// The old handler is overwritten, so save it with dos_get_vector first.
void dos_set_vector(std::uint8_t number, pc::InterruptVector handler) {
  pc::Regs regs;
  regs.set_ah(pc::dos_fn::set_vector);
  regs.set_al(number);
  regs.vector = handler;
  pc::int86(pc::vec::dos, regs);
}
