# What a BBS host does to the door at each kind of prompt (SIGHUP, SIGTERM and SIGKILL on
# the hosts' schedules, the caller's hang-up, standard input and output closed, the master of
# the caller's pty closed): the real program ends by itself with status 0 and hands
# everything back.
ompair_program_test(host_hangup_e2e host_hangup_test.cpp)
