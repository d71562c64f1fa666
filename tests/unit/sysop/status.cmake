# The sysop's status rows: the pages against golden rows of real calls, the flag cell,
# and the entry operations' rules.
ompair_test(door_status_tests
  ${CMAKE_CURRENT_LIST_DIR}/status_pages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flag_cell_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_entry_test.cpp
  LIBS door_harness
)
target_compile_definitions(door_status_tests PRIVATE OMPAIR_FIXTURES_DIR="${OMPAIR_FIXTURES_DIR}")
