# Prompts, the Ctrl-K stop and the paged file display.
ompair_test(prompts_tests
  ${CMAKE_CURRENT_LIST_DIR}/prompts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/show_file_test.cpp
  LIBS door_harness)
# The paged display's line ends on the sysop's screen and a remote caller's terminal.
ompair_test(show_file_line_ends_test
  ${CMAKE_CURRENT_LIST_DIR}/show_file_line_ends_test.cpp
  LIBS door_harness PkgConfig::VTERM)
