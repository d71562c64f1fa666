# Prompts, the Ctrl-K stop and the paged file display.
ompair_test(prompts_tests
  ${CMAKE_CURRENT_LIST_DIR}/prompts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_file_test.cpp
  LIBS door_harness)
