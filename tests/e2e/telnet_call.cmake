# A remote call of the real program over TCP with telnet, Debian's telnet client as caller.
ompair_program_test(telnet_call_e2e telnet_call_test.cpp)
