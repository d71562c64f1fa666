# The serial devices: the UART and its byte queue, the FOSSIL driver and their configuration.
ompair_test(serial_tests
  uart_test.cpp
  uart_irq_test.cpp
  byte_fifo_test.cpp
  fossil_test.cpp
  serial_config_test.cpp
  LIBS platform
)
