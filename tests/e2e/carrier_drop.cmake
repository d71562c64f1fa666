# A telnet caller who hangs up at each kind of prompt: the real program ends by itself.
ompair_test(carrier_drop_e2e ${CMAKE_CURRENT_LIST_DIR}/carrier_drop_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  LABELS e2e)
target_compile_definitions(carrier_drop_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(carrier_drop_e2e ompair)
