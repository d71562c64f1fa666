# The board, its turns, solving and scoring, and a whole game from the menu.
ompair_test(board_test
  ${CMAKE_CURRENT_LIST_DIR}/game_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/turns_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solve_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caller_prompts_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/whole_game_test.cpp
  LIBS game door_harness)
