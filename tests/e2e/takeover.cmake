# A caller hangs up and others connect to the same port: none of them gets the call.
ompair_test(takeover_e2e ${CMAKE_CURRENT_LIST_DIR}/takeover_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/telnet_caller.cpp
  LABELS e2e)
target_compile_definitions(takeover_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(takeover_e2e ompair)
