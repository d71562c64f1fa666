# Checks that every #include of the program's code points the way the layers allow:
#   platform/                            platform/ and the standard library only
#   host/                                host/ and platform/
#   door/ serial/ term/ sysop/ clock/    those five and platform/, never host/ or game/;
#                                        among the five, a folder includes only the folders
#                                        below it: door/, sysop/, term/, serial/, clock/ from
#                                        the top, and every one the call's record (door/'s
#                                        door_info.h, text.h and pcboard_sys.h)
#   game/                                game/, the door library and platform/, never host/;
#                                        game/main.cpp joins host/ to platform/ and is free
# Outside host/ (and game/main.cpp) a file includes only standard C and C++ headers, none of
# the POSIX or terminal ones, and only host/curses_terminal.cpp includes curses. tests/ and bench/
# are not checked.
#
#   cmake -DROOT=<source tree> -P cmake/check_arrows.cmake
#
# Prints one line per wrong include (file:line: the include, the rule) and fails when there
# is one. A quoted include is found as the compiler finds it: beside the including file
# first, else from the root of the tree.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "check_arrows: pass the source tree as -DROOT=<path>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "check_arrows: ${ROOT} is not a folder")
endif()

set(door_library door serial term sysop clock)
# The door library's folders from the top: each may include those after it.
set(door_library_order door sysop term serial clock)
# The call's record: data every folder of the door library reads, kept in door/ beside the
# readers that fill it.
set(call_record door/door_info.h door/text.h door/pcboard_sys.h)
set(checked_folders platform host ${door_library} game)

# What each layer's files may include (top folders of the tree), and how a rule names it.
set(allowed_platform platform)
set(allowed_host host platform)
set(allowed_door_library ${door_library} platform)
set(allowed_game game ${door_library} platform)
set(allowed_program game ${door_library} platform host)
set(layer_name_platform "platform/ (the virtual PC)")
set(layer_name_host "host/")
set(layer_name_door_library "the door library (door/ serial/ term/ sysop/ clock/)")
set(layer_name_game "game/")
set(layer_name_program "game/main.cpp")

# Headers of the host that only host/ includes; curses only host/curses_terminal.cpp.
set(host_headers termios.h sys/socket.h fcntl.h signal.h csignal unistd.h)
set(curses_pattern "^(curses\\.h|ncurses[^/]*\\.h|ncursesw?/.*)$")

# The C++20 standard library (with the C++23 additions) and the C standard headers.
set(standard_headers
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex
  concepts condition_variable coroutine deque exception execution expected filesystem format
  forward_list fstream functional future generator initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map mdspan memory memory_resource mutex
  new numbers numeric optional ostream print queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span spanstream sstream stack
  stacktrace stdexcept stdfloat stop_token streambuf string string_view syncstream
  system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
  utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
  assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h
  setjmp.h signal.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h
  string.h tgmath.h time.h uchar.h wchar.h wctype.h)

set(wrong_count 0)

# Reports one wrong include.
macro(report file line_number include_text rule)
  message("${file}:${line_number}: #include ${include_text}: ${rule}")
  math(EXPR wrong_count "${wrong_count} + 1")
endmacro()

# The layer whose rules `file` (relative to ROOT) follows.
function(layer_of file out)
  string(REGEX MATCH "^[^/]+" top "${file}")
  if(file STREQUAL "game/main.cpp")
    set(${out} program PARENT_SCOPE)
  elseif(top IN_LIST door_library)
    set(${out} door_library PARENT_SCOPE)
  else()
    set(${out} ${top} PARENT_SCOPE)
  endif()
endfunction()

set(files)
foreach(folder IN LISTS checked_folders)
  file(GLOB_RECURSE found RELATIVE "${ROOT}"
    "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp"
    "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.inc")
  list(APPEND files ${found})
endforeach()
list(SORT files)

foreach(file IN LISTS files)
  layer_of("${file}" layer)
  string(REGEX MATCH "^[^/]+" file_top "${file}")
  get_filename_component(file_dir "${ROOT}/${file}" DIRECTORY)
  file(READ "${ROOT}/${file}" content)
  # One list element per line: the characters a CMake list treats specially are masked
  # first, and only include lines are looked at.
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<bracket>" content "${content}")
  string(REPLACE "]" "<bracket>" content "${content}")
  string(REPLACE "\\" "<backslash>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")

    if(kind STREQUAL "<")
      set(include_text "<${name}>")
      if(name MATCHES "${curses_pattern}")
        if(NOT file STREQUAL "host/curses_terminal.cpp")
          report("${file}" ${line_number} "${include_text}"
            "curses is included by host/curses_terminal.cpp only")
        endif()
      elseif(layer STREQUAL "host" OR layer STREQUAL "program")
        # The host's own headers, and those of the program's entry, are its business.
      elseif(name IN_LIST host_headers)
        report("${file}" ${line_number} "${include_text}"
          "a host header: only host/ (and game/main.cpp) may include it")
      elseif(NOT name IN_LIST standard_headers)
        report("${file}" ${line_number} "${include_text}"
          "${layer_name_${layer}} uses the standard library only: not a standard header")
      endif()
      continue()
    endif()

    # A quoted include: beside the file, else from the root of the tree.
    set(include_text "\"${name}\"")
    if(EXISTS "${file_dir}/${name}" AND NOT IS_DIRECTORY "${file_dir}/${name}")
      get_filename_component(target "${file_dir}/${name}" ABSOLUTE)
    else()
      get_filename_component(target "${ROOT}/${name}" ABSOLUTE)
    endif()
    file(RELATIVE_PATH target "${ROOT}" "${target}")
    string(REGEX MATCH "^[^/]+" target_top "${target}")
    if(target MATCHES "^\\.\\./" OR NOT target MATCHES "/")
      set(target_top "")
    endif()
    if(NOT target_top IN_LIST allowed_${layer})
      list(JOIN allowed_${layer} "/ " allowed_text)
      if(target_top STREQUAL "")
        set(points_to "a file outside the program's folders")
      else()
        set(points_to "${target_top}/")
      endif()
      report("${file}" ${line_number} "${include_text}"
        "${layer_name_${layer}} may include only ${allowed_text}/, not ${points_to}")
    elseif(layer STREQUAL "door_library" AND NOT target_top STREQUAL file_top
           AND target_top IN_LIST door_library AND NOT target IN_LIST call_record)
      list(FIND door_library_order "${file_top}" file_rank)
      list(FIND door_library_order "${target_top}" target_rank)
      if(target_rank LESS file_rank)
        report("${file}" ${line_number} "${include_text}"
          "the door library's folders include only those below them (door/ sysop/ term/ serial/ clock/, top first) and the call's record: not ${target_top}/ from ${file_top}/")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(wrong_count GREATER 0)
  message(FATAL_ERROR
    "check_arrows: ${wrong_count} wrong include(s) in ${ROOT}")
endif()
message(STATUS "check_arrows: ${file_count} files, every include points the allowed way")
