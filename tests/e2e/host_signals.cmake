# What the host does to a door: SIGHUP at the menu on a TCP line, the sysop's terminal
# closing under a remote call, and the player file held by another program.
ompair_test(host_signals_e2e ${CMAKE_CURRENT_LIST_DIR}/host_signals_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/telnet_caller.cpp
  LABELS e2e)
target_compile_definitions(host_signals_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(host_signals_e2e ompair)
