# The code page chosen from the caller's terminal type on a telnet line: Debian's telnet in
# tmux, and a client that names its terminal.
ompair_program_test(code_page_e2e code_page_test.cpp)
