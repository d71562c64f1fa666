// Solving the puzzle: the caller's answer, the points for a correct one, the loss for a
// wrong one.
#pragma once

// Asks for the complete answer and scores it: a correct one earns 50 points less 2 per
// turn taken (never below 0) plus the word's length, shows the whole banner and ends the
// game; a wrong one costs 5 points (the score never falls below 0) and the game goes on.
void solve_puzzle();
