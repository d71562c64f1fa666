# The sysop's keys end to end: a chat with a remote caller (tmux as the sysop's terminal, a
# socket and libvterm as the caller's) and a shell on the sysop's terminal.
ompair_test(sysop_keys_e2e ${CMAKE_CURRENT_LIST_DIR}/sysop_keys_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/telnet_caller.cpp
  LIBS PkgConfig::VTERM platform
  LABELS e2e)
target_compile_definitions(sysop_keys_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(sysop_keys_e2e ompair)
