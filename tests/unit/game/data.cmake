# The game's data files and its banner: the three loaders, the choice of the word, the
# random generator, the font against its golden pictures, and the banner on the screen.
ompair_test(data_test
  ${CMAKE_CURRENT_LIST_DIR}/config_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/banner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_call.cpp
  LIBS game door_harness)
