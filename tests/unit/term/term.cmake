# The terminal core and the local screen with its filters.
ompair_test(term_tests
  ${CMAKE_CURRENT_LIST_DIR}/output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caller_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_screen_test.cpp
  LIBS door_harness)
