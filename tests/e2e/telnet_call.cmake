# A remote call of the real program over TCP with telnet, Debian's telnet client as caller.
ompair_test(telnet_call_e2e ${CMAKE_CURRENT_LIST_DIR}/telnet_call_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  LABELS e2e)
target_compile_definitions(telnet_call_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(telnet_call_e2e ompair)
