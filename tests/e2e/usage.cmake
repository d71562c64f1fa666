# The program's own options (--help, --version) and a bare command line, on the real binary.
ompair_test(usage_e2e ${CMAKE_CURRENT_LIST_DIR}/usage_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  LABELS e2e)
target_compile_definitions(usage_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(usage_e2e ompair)
