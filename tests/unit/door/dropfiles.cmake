# The drop files other than GENERIC.SYS (DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS, PCBOARD.SYS,
# DOOR32.SYS),
# real ones included, damaged ones, and door exit.
ompair_test(dropfile_tests
  ${CMAKE_CURRENT_LIST_DIR}/door_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_formats_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pcboard_sys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_exit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/real_dropfiles_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bad_dropfiles_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door32_sys_test.cpp
  LIBS door_harness
)
target_compile_definitions(dropfile_tests PRIVATE OMPAIR_FIXTURES_DIR="${OMPAIR_FIXTURES_DIR}")
