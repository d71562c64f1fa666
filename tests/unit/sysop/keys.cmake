# The sysop's keys: the dispatch by drop file, F8 at every prompt, the display and flag
# toggles, the chat, the shell, Ctrl-C; the caller's extended keys, which are never sysop keys.
ompair_test(door_sysop_key_tests
  ${CMAKE_CURRENT_LIST_DIR}/keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp
  LIBS door_harness)
