# Eight nodes of the real program at once on one shared OmPair.USR, each in its own tmux.
ompair_program_test(nodes_e2e nodes_test.cpp)
