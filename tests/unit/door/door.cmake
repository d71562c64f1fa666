# Door start-up and the text drop files.
ompair_test(door_tests
  ${CMAKE_CURRENT_LIST_DIR}/line_steps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_open_test.cpp
  LIBS door_harness
)
