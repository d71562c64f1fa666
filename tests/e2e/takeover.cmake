# A caller hangs up and others connect to the same port: none of them gets the call.
ompair_program_test(takeover_e2e takeover_test.cpp)
