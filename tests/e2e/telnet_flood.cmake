# A telnet caller who floods the door with negotiation and reads nothing: the door stays small.
ompair_program_test(telnet_flood_e2e telnet_flood_test.cpp)
