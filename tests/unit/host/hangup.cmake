# The host's hang-up (SIGHUP) on every kind of line.
ompair_test(hangup_tests ${CMAKE_CURRENT_LIST_DIR}/hangup_test.cpp LIBS host)
