# The Debian package of what the install rules put in place: `cpack -G DEB` in a build
# folder configured without tests and benchmarks (scripts/package.sh does all of it).
# The run-time dependencies come from dpkg-shlibdeps (package dpkg-dev), read off the
# program's shared libraries.

set(OMPAIR_PACKAGE_MAINTAINER "OmPair maintainers <ompair@localhost>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ompair)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "OmPair")
set(CPACK_PACKAGE_CONTACT ${OMPAIR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory game with a hidden word, a door for a BBS")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OMPAIR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description, in lines of the width the control file wants; CPack puts the
# summary above it and indents it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "OmPair is a door for a bulletin board system: the BBS starts it for one"
  "caller with a drop file (PCBOARD.SYS, DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS"
  "or GENERIC.SYS). The caller plays a memory game of 21 squares that uncovers"
  "a word in large block letters; the scores are kept in a player file that"
  "every node shares. The sysop watches the call on the local screen, with two"
  "status rows and keys for chat, a shell and ending the call."
  ""
  "The caller's line is a serial port or a modem, a pseudo-terminal, TCP with or"
  "without telnet, standard input and output, or a socket the BBS hands over."
  "The sample data files and drop files are in /usr/share/ompair.")

include(CPack)
