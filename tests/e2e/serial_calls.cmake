# Remote calls of the real program over a pty (picocom as the caller), standard input and
# output as socat hands them, a FOSSIL port, and a telnet caller who hangs up mid-game.
ompair_program_test(serial_calls_e2e serial_calls_test.cpp)
