# The BIOS video and keyboard services, the ANSI console driver and DOS.
ompair_test(services_tests
  video_test.cpp
  keyboard_test.cpp
  ansi_console_test.cpp
  dos_test.cpp
  LIBS platform
)
