# What `cmake --install` puts on a system, under GNUInstallDirs: the program in bin/ (its
# rule is in game/), the manual page in share/man/man1/, and the samples a sysop sets a
# door's folder up from in share/ompair/: data/ (the data files) and examples/ (drop
# files of every format for a local call, and in examples/remote/ for a caller on COM1).
# Nothing of the tests or the benchmarks is installed.

set(ompair_manual ${PROJECT_SOURCE_DIR}/doc/ompair.1)
find_program(OMPAIR_GZIP gzip)
if(OMPAIR_GZIP)
  # Compressed as Debian keeps manual pages; -n leaves the name and the time out, so the
  # same page always makes the same bytes.
  set(ompair_manual_gz ${CMAKE_CURRENT_BINARY_DIR}/doc/ompair.1.gz)
  add_custom_command(OUTPUT ${ompair_manual_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
    COMMAND ${CMAKE_COMMAND} -E copy ${ompair_manual} ${CMAKE_CURRENT_BINARY_DIR}/doc/ompair.1
    COMMAND ${OMPAIR_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/doc/ompair.1
    DEPENDS ${ompair_manual}
    COMMENT "Compressing the manual page ompair(1)"
    VERBATIM)
  add_custom_target(ompair_manual ALL DEPENDS ${ompair_manual_gz})
  install(FILES ${ompair_manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${ompair_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(ompair_share ${CMAKE_INSTALL_DATADIR}/ompair)
# The repository's own files (.gitattributes) stay behind.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${ompair_share}/data
  PATTERN ".*" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${ompair_share}/examples
  PATTERN ".*" EXCLUDE)
