# The sysop's console end to end: a small program on the virtual PC draws through the
# BIOS and the ANSI console and shows the keys it reads; the test runs it in tmux.
add_executable(console_demo ${CMAKE_CURRENT_LIST_DIR}/console_demo.cpp)
target_link_libraries(console_demo PRIVATE host platform ompair_warnings)

ompair_test(console_e2e ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  LIBS e2e_support PkgConfig::VTERM
  LABELS e2e)
target_compile_definitions(console_e2e PRIVATE
  OMPAIR_CONSOLE_DEMO="$<TARGET_FILE:console_demo>")
add_dependencies(console_e2e console_demo)
