# Eight nodes of the real program at once on one shared OmPair.USR, each in its own tmux.
ompair_test(nodes_e2e ${CMAKE_CURRENT_LIST_DIR}/nodes_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/tmux.cpp
  LABELS e2e)
target_compile_definitions(nodes_e2e PRIVATE
  OMPAIR_PROGRAM="$<TARGET_FILE:ompair>"
  OMPAIR_SOURCE_TREE="${PROJECT_SOURCE_DIR}")
add_dependencies(nodes_e2e ompair)
