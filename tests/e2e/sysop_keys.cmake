# The sysop's keys end to end: a chat with a remote caller (tmux as the sysop's terminal, a
# socket and libvterm as the caller's) and a shell on the sysop's terminal.
ompair_program_test(sysop_keys_e2e sysop_keys_test.cpp LIBS PkgConfig::VTERM platform)
