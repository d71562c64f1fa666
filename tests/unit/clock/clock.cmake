# The call clock: minutes used and left, the time check, the event cut and the log-on
# limit from the DOS time of day; the pauses the call's end cuts short; and a whole call
# that ends for inactivity.
ompair_test(door_clock_tests
  ${CMAKE_CURRENT_LIST_DIR}/time_limits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pauses_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../door/door_fields.cpp
  LIBS door_harness)
ompair_test(door_clock_call_tests
  ${CMAKE_CURRENT_LIST_DIR}/whole_call_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../game/game_call.cpp
  LIBS game door_harness)
