# SIGTERM while the caller holds the output with XOFF: the real program ends at once.
ompair_test(sigterm_e2e ${CMAKE_CURRENT_LIST_DIR}/sigterm_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/telnet_caller.cpp
  LABELS e2e)
target_compile_definitions(sigterm_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(sigterm_e2e ompair)
