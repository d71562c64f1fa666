# Remote calls of the real program over a pty (picocom as the caller), standard input and
# output as socat hands them, a FOSSIL port, and a telnet caller who hangs up mid-game.
ompair_test(serial_calls_e2e ${CMAKE_CURRENT_LIST_DIR}/serial_calls_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  LABELS e2e)
target_compile_definitions(serial_calls_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(serial_calls_e2e ompair)
