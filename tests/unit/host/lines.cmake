# The host lines: addresses, the telnet and UTF-8 codings, the caller's terminal type, and
# every kind of line against a real endpoint (pty, pipes, socketpair, TCP with Debian's
# telnet client), and the lines that cannot be opened.
ompair_test(lines_tests
  ${CMAKE_CURRENT_LIST_DIR}/line_address_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telnet_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cr_fold_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telnet_flood_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_type_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cp437_utf8_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/handed_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pty_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wire_batch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_line_test.cpp
  LIBS host
)
