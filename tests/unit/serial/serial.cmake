# The door's serial driver on the virtual PC: open and close, the interrupt handler and
# its queues, modem control, and the FOSSIL forms.
ompair_test(door_serial_tests
  ${CMAKE_CURRENT_LIST_DIR}/comm_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modem_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fossil_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exit_waits_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stopped_reader_test.cpp
  LIBS door_harness)
