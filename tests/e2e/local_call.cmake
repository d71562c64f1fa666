# A local call of the real program end to end, in tmux: name, title, menu, help, quit.
ompair_test(local_call_e2e ${CMAKE_CURRENT_LIST_DIR}/local_call_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  LABELS e2e)
target_compile_definitions(local_call_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(local_call_e2e ompair)
