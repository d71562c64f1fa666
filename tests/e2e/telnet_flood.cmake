# A telnet caller who floods the door with negotiation and reads nothing: the door stays small.
ompair_test(telnet_flood_e2e ${CMAKE_CURRENT_LIST_DIR}/telnet_flood_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/telnet_caller.cpp
  LABELS e2e)
target_compile_definitions(telnet_flood_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(telnet_flood_e2e ompair)
