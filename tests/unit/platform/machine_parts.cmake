# The machine's port map and the wall clock's calendar.
ompair_test(machine_parts_tests
  port_map_test.cpp
  real_clock_test.cpp
  LIBS host
)
