# Door start-up and the text drop files.
ompair_test(door_tests
  ${CMAKE_CURRENT_LIST_DIR}/line_steps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_open_test.cpp
  LIBS door_harness
)
# The door's timer tick handler, tick by tick: inactivity, carrier samples, status redraw.
ompair_test(door_tick_tests
  ${CMAKE_CURRENT_LIST_DIR}/tick_handler_test.cpp
  LIBS door_harness
)
