# What the host does to a door: SIGHUP at the menu on a TCP line, the sysop's terminal
# closing under a remote call, and the player file held by another program.
ompair_program_test(host_signals_e2e host_signals_test.cpp)
