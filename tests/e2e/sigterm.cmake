# SIGTERM while the caller holds the output with XOFF: the real program ends at once.
ompair_program_test(sigterm_e2e sigterm_test.cpp)
