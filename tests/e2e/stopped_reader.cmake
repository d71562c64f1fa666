# A caller who stops reading in the middle of a long display: the sysop's keys stay live,
# the whole text arrives once the caller reads again, and SIGTERM still ends the door.
ompair_program_test(stopped_reader_e2e stopped_reader_test.cpp)
