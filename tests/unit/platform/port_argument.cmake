# The port argument as the host and the door read it.
ompair_test(port_argument_tests port_argument_test.cpp LIBS platform)
