# Fuzz targets for the drop-file readers, one per format: the input is the drop file, and
# a whole start-up and exit runs on it (drop_file_fuzz.cpp says what must hold). Two more
# for what a caller sends: the server side of telnet on a line (telnet_fuzz.cpp), and the
# caller's bytes into the door's key input (key_input_fuzz.cpp).
#
# Every build replays the committed corpus (corpus/<format>/) through the same entry point
# as an ordinary test. With clang, where libFuzzer links, the targets are also built as
# libFuzzer programs over an instrumented copy of the door library, and a bounded fuzzing
# run of each (OMPAIR_FUZZ_SECONDS, label "fuzz") joins the tests; new inputs go to the
# build folder, never into the corpus.
set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
set(fuzz_formats door_sys dorinfo callinfo generic_sys pcboard_sys door32_sys)
set(fuzz_file_door_sys "DOOR.SYS")
set(fuzz_file_dorinfo "DORINFO1.DEF")
set(fuzz_file_callinfo "CALLINFO.BBS")
set(fuzz_file_generic_sys "GENERIC.SYS")
set(fuzz_file_pcboard_sys "PCBOARD.SYS")
set(fuzz_file_door32_sys "DOOR32.SYS")

foreach(format IN LISTS fuzz_formats)
  add_executable(fuzz_replay_${format} ${fuzz_dir}/drop_file_fuzz.cpp ${fuzz_dir}/replay_main.cpp)
  target_compile_definitions(fuzz_replay_${format} PRIVATE
    OMPAIR_FUZZ_FILE="${fuzz_file_${format}}")
  target_link_libraries(fuzz_replay_${format} PRIVATE door test_support ompair_warnings)
  add_test(NAME fuzz_replay.${format}
    COMMAND fuzz_replay_${format} ${fuzz_dir}/corpus/${format})
  set_tests_properties(fuzz_replay.${format} PROPERTIES LABELS unit)
endforeach()

# The caller's targets: each source, and the libraries it runs on.
set(fuzz_callers telnet key_input)
set(fuzz_libs_telnet host)
set(fuzz_libs_key_input door)
foreach(target IN LISTS fuzz_callers)
  add_executable(fuzz_replay_${target} ${fuzz_dir}/${target}_fuzz.cpp ${fuzz_dir}/replay_main.cpp)
  target_link_libraries(fuzz_replay_${target} PRIVATE ${fuzz_libs_${target}} test_support
    ompair_warnings)
  add_test(NAME fuzz_replay.${target} COMMAND fuzz_replay_${target} ${fuzz_dir}/corpus/${target})
  set_tests_properties(fuzz_replay.${target} PROPERTIES LABELS unit)
endforeach()

set(OMPAIR_HAVE_LIBFUZZER OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
  ]] OMPAIR_LIBFUZZER_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  set(OMPAIR_HAVE_LIBFUZZER ${OMPAIR_LIBFUZZER_LINKS})
endif()
option(OMPAIR_FUZZ "Build the libFuzzer targets (clang)" ${OMPAIR_HAVE_LIBFUZZER})
set(OMPAIR_FUZZ_SECONDS 20 CACHE STRING "How long each fuzzing test runs, in seconds")

if(OMPAIR_FUZZ AND OMPAIR_HAVE_LIBFUZZER)
  # The door library again, with coverage for the fuzzer and the sanitizers.
  file(GLOB fuzz_door_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/door/*.cpp
    ${PROJECT_SOURCE_DIR}/serial/*.cpp
    ${PROJECT_SOURCE_DIR}/term/*.cpp
    ${PROJECT_SOURCE_DIR}/sysop/*.cpp
    ${PROJECT_SOURCE_DIR}/clock/*.cpp
  )
  set(fuzz_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_library(door_fuzzed STATIC ${fuzz_door_sources})
  target_include_directories(door_fuzzed PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(door_fuzzed PRIVATE -fsanitize=fuzzer-no-link ${fuzz_sanitizers})
  target_link_libraries(door_fuzzed PUBLIC platform PRIVATE ompair_warnings)

  foreach(format IN LISTS fuzz_formats)
    add_executable(fuzz_${format} ${fuzz_dir}/drop_file_fuzz.cpp)
    target_compile_definitions(fuzz_${format} PRIVATE OMPAIR_FUZZ_FILE="${fuzz_file_${format}}")
    target_compile_options(fuzz_${format} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    target_link_options(fuzz_${format} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    target_link_libraries(fuzz_${format} PRIVATE door_fuzzed test_support ompair_warnings)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${format})
    file(MAKE_DIRECTORY ${work}/corpus)
    add_test(NAME fuzz.${format}
      COMMAND fuzz_${format} ${work}/corpus ${fuzz_dir}/corpus/${format}
        -max_total_time=${OMPAIR_FUZZ_SECONDS} -max_len=4200 -timeout=10
        -artifact_prefix=${work}/)
    math(EXPR fuzz_timeout "${OMPAIR_FUZZ_SECONDS} + 120")
    set_tests_properties(fuzz.${format} PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout})
  endforeach()

  # The host's line codings again, with coverage, for the telnet target (the rest of the
  # host library, uninstrumented, for what they call beyond themselves).
  add_library(lines_fuzzed STATIC
    ${PROJECT_SOURCE_DIR}/host/lines/telnet.cpp
    ${PROJECT_SOURCE_DIR}/host/lines/terminal_names.cpp
    ${PROJECT_SOURCE_DIR}/host/lines/wire.cpp
    ${PROJECT_SOURCE_DIR}/host/lines/cp437_utf8.cpp)
  target_include_directories(lines_fuzzed PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(lines_fuzzed PRIVATE -fsanitize=fuzzer-no-link ${fuzz_sanitizers})
  target_link_libraries(lines_fuzzed PUBLIC host platform PRIVATE ompair_warnings)
  set(fuzz_instrumented_telnet lines_fuzzed)
  set(fuzz_instrumented_key_input door_fuzzed)

  foreach(target IN LISTS fuzz_callers)
    add_executable(fuzz_${target} ${fuzz_dir}/${target}_fuzz.cpp)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer ${fuzz_sanitizers})
    target_link_libraries(fuzz_${target} PRIVATE ${fuzz_instrumented_${target}} test_support
      ompair_warnings)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${target})
    file(MAKE_DIRECTORY ${work}/corpus)
    add_test(NAME fuzz.${target}
      COMMAND fuzz_${target} ${work}/corpus ${fuzz_dir}/corpus/${target}
        -max_total_time=${OMPAIR_FUZZ_SECONDS} -max_len=4200 -timeout=10
        -artifact_prefix=${work}/)
    math(EXPR fuzz_timeout "${OMPAIR_FUZZ_SECONDS} + 120")
    set_tests_properties(fuzz.${target} PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout})
  endforeach()
endif()
