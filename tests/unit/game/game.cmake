# The game: program entry, main menu, title and help screens, on a local call.
ompair_test(game_test
  ${CMAKE_CURRENT_LIST_DIR}/game_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_entry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/title_screen_test.cpp
  LIBS game door_harness)
