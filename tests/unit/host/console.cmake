# The sysop's console: the key decoder, the attribute mapping, the console setting, the
# renderer's frames, and restoring the terminal on every way out.
ompair_test(console_tests
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen_frame_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_restore_test.cpp
  LIBS host
)
