// The game's pseudo-random numbers: 0 to 32767 from a linear congruential generator
// (state = state x 214013 + 2531011, modulo 2^32; the number is bits 16 to 30 of the new
// state), so that a seed fixes the whole sequence. The game seeds it with the time in
// seconds when it deals a board and when it picks a word; tests fix that time.
//
// DOS functions used (INT 21h):
//   AH=2Ah  get date -> CX year, DH month, DL day
//   AH=2Ch  get time -> CH hour, CL minute, DH second
#pragma once

#include <cstdint>

void game_srand(unsigned seed);
int game_rand();

// The local date and time from DOS as seconds since 1 January 1970, 00:00:00.
std::uint32_t clock_seconds();
// Seeds the generator with clock_seconds().
void game_srand_from_clock();
