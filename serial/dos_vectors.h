// Interrupt vectors read and set as a DOS program does it, through INT 21h functions 35h
// (get vector) and 25h (set vector), so that DOS and anything chained to it see the change.
#pragma once

#include <cstdint>

#include "platform/regs.h"

// DOS function 35h: the handler now in the vector.
pc::InterruptVector dos_get_vector(std::uint8_t number);
// DOS function 25h: puts a handler in the vector.
void dos_set_vector(std::uint8_t number, pc::InterruptVector handler);
