# A telnet caller who hangs up at each kind of prompt: the real program ends by itself.
ompair_program_test(carrier_drop_e2e carrier_drop_test.cpp)
