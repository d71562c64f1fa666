# The end-to-end helpers leave nothing behind: a tmux server, what its pane started, its
# socket and the test's folder are gone after the test, also after a test that is killed.
ompair_test(cleanup_e2e ${CMAKE_CURRENT_LIST_DIR}/cleanup_test.cpp LIBS e2e_support LABELS e2e)
