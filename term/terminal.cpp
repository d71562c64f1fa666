#include "term/terminal.h"

TerminalState term;

// Back to the state at start-up: no key seen, the name prompt in the command line.
void terminal_reset() { term = TerminalState{}; }
