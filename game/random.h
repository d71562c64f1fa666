// The game's pseudo-random numbers: 0 to 32767 from a linear congruential generator
// (state = state x 214013 + 2531011, modulo 2^32; the number is bits 16 to 30 of the new
// state), so that a seed fixes the whole sequence. The game seeds it afresh when it deals
// a board and when it picks a word, from the moment it does so: the timer's running count
// mixed with the BIOS tick count and the time in seconds, so that every game's draw is
// its own, whatever second, node or earlier game. On the virtual clock of the tests that
// moment, and so the seed, is fixed.
//
// DOS functions used (INT 21h):
//   AH=2Ah  get date -> CX year, DH month, DL day
//   AH=2Ch  get time -> CH hour, CL minute, DH second
// Timer (8254 channel 0): 00h to port 43h latches the count; port 40h gives its low byte,
// then its high byte. The BIOS tick count is the double word at 40:6Ch.
#pragma once

#include <cstdint>

void game_srand(unsigned seed);
int game_rand();

// The local date and time from DOS as seconds since 1 January 1970, 00:00:00.
std::uint32_t clock_seconds();
// The timer's channel 0 count now (0 standing for 65536).
std::uint16_t timer_count();
// A seed from this moment: timer_count(), the BIOS tick count and clock_seconds(), mixed.
std::uint32_t fresh_seed();
// Seeds the generator with fresh_seed().
void game_srand_fresh();
