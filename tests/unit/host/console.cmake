# The sysop's console: the key decoder, the attribute mapping and the console setting,
# and restoring the terminal on every way out.
ompair_test(console_tests
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_restore_test.cpp
  LIBS host
)
