# The caller's Backspace (DEL, BS), cursor and function keys (CSI, SS3, the doorway form) at
# the menu, the selection and the answer, on the real program: a caller on a raw pty the
# test hands over as standard input and output, and a telnet caller on a TCP line.
ompair_program_test(caller_keys_e2e caller_keys_test.cpp)
