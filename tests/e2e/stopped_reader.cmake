# A caller who stops reading in the middle of a long display: the sysop's keys stay live,
# the whole text arrives once the caller reads again, and SIGTERM still ends the door.
ompair_test(stopped_reader_e2e ${CMAKE_CURRENT_LIST_DIR}/stopped_reader_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/telnet_caller.cpp
  LABELS e2e)
target_compile_definitions(stopped_reader_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(stopped_reader_e2e ompair)
