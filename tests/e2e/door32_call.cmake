# A DOOR32.SYS call of the real program: the test accepts a telnet caller and hands the door
# the socket as an inherited descriptor; DOOR32.SYS files that start nothing.
ompair_program_test(door32_call_e2e door32_call_test.cpp)
