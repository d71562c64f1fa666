# The player file and the score board, on a local call.
ompair_test(player_test
  ${CMAKE_CURRENT_LIST_DIR}/game_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/player_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score_board_test.cpp
  LIBS game door_harness)
