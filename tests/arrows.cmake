# The include arrows of the layers (cmake/check_arrows.cmake), as two tests of label `build`:
#   arrows          the source tree passes the check;
#   arrows_checker  the check run on tests/fixtures/arrows, a small tree with a wrong include
#                   of each kind beside right ones, fails and names exactly those includes,
#                   so that a check which passes everything cannot go unnoticed.
# Included from tests/CMakeLists.txt; the second test runs this file as a script
# (cmake -DROOT=... -DCHECKER=... -P tests/arrows.cmake).

if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_test(NAME arrows
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_arrows.cmake)
  add_test(NAME arrows_checker
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/fixtures/arrows
      -DCHECKER=${PROJECT_SOURCE_DIR}/cmake/check_arrows.cmake
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(arrows arrows_checker PROPERTIES LABELS build)
  return()
endif()

cmake_minimum_required(VERSION 3.25)

# What the check must say about the fixture tree: every wrong include, and nothing else.
set(library_rule "the door library (door/ serial/ term/ sysop/ clock/) may include only door/ serial/ term/ sysop/ clock/ platform/")
set(host_header_rule "a host header: only host/ (and game/main.cpp) may include it")
set(curses_rule "curses is included by host/curses_terminal.cpp only")
set(order_rule "the door library's folders include only those below them (door/ sysop/ term/ serial/ clock/, top first) and the call's record: not")
set(expected
  "clock/call_clock.h:5: #include \"tests/support/tmux.h\": ${library_rule}, not tests/"
  "clock/call_clock.h:4: #include \"sysop/status.h\": ${order_rule} sysop/ from clock/"
  "door/door_open.cpp:2: #include <fcntl.h>: ${host_header_rule}"
  "door/door_open.cpp:9: #include \"game/board.h\": ${library_rule}, not game/"
  "door/door_open.cpp:10: #include \"host/console.h\": ${library_rule}, not host/"
  "game/board.cpp:3: #include <csignal>: ${host_header_rule}"
  "game/board.cpp:6: #include \"host/real_clock.h\": game/ may include only game/ door/ serial/ term/ sysop/ clock/ platform/, not host/"
  "host/lines/tty_line.cpp:2: #include <ncursesw/curses.h>: ${curses_rule}"
  "host/lines/tty_line.cpp:6: #include \"game/board.h\": host/ may include only host/ platform/, not game/"
  "platform/wrong.cpp:2: #include <poll.h>: platform/ (the virtual PC) uses the standard library only: not a standard header"
  "platform/wrong.cpp:3: #include <unistd.h>: ${host_header_rule}"
  "platform/wrong.cpp:5: #include \"host/real_clock.h\": platform/ (the virtual PC) may include only platform/, not host/"
  "serial/comm.h:3: #include <signal.h>: ${host_header_rule}"
  "serial/comm.h:6: #include \"term/terminal.h\": ${order_rule} term/ from serial/"
  "sysop/status.h:3: #include <ncurses.h>: ${curses_rule}"
  "sysop/status.h:5: #include \"door/door_open.h\": ${order_rule} door/ from sysop/"
  "term/terminal.h:3: #include \"../host/real_clock.h\": ${library_rule}, not host/"
)

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECKER}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")

set(failures)
if(result EQUAL 0)
  list(APPEND failures "the check passed a tree with wrong includes")
endif()
# The lines the check printed for wrong includes (file:line: #include ...).
string(REPLACE ";" "\\;" escaped "${output}")
string(REPLACE "\n" ";" output_lines "${escaped}")
set(reported)
foreach(line IN LISTS output_lines)
  if(line MATCHES "^[^ ]+:[0-9]+: #include ")
    list(APPEND reported "${line}")
  endif()
endforeach()
foreach(line IN LISTS expected)
  if(NOT line IN_LIST reported)
    list(APPEND failures "not reported: ${line}")
  endif()
endforeach()
foreach(line IN LISTS reported)
  if(NOT line IN_LIST expected)
    list(APPEND failures "reported but right: ${line}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "arrows_checker:\n  ${text}")
endif()
message(STATUS "arrows_checker: the check names each of the ${ROOT} tree's wrong includes")
