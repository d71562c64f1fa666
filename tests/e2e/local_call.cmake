# A local call of the real program end to end, in tmux: name, title, menu, help, quit.
ompair_program_test(local_call_e2e local_call_test.cpp)
