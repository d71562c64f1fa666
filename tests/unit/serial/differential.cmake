# What the caller's terminal shows against the sysop's screen, through a whole game of a
# remote call on the virtual PC: the bytes sent on the line replayed into libvterm.
ompair_test(door_differential_test
  ${CMAKE_CURRENT_LIST_DIR}/differential_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/unit/game/game_call.cpp
  LIBS game door_harness PkgConfig::VTERM)
target_compile_definitions(door_differential_test PRIVATE
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
