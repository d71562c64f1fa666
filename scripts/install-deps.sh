#!/usr/bin/env bash
# Installs the Debian 12 packages that OmPair needs and that are missing, and says which.
#   scripts/install-deps.sh           everything: building, playing, testing (the default)
#   scripts/install-deps.sh build     what building the program needs
#   scripts/install-deps.sh package   that, and what making the Debian package needs
# Runs apt-get as root (or through sudo); installs nothing when everything is already there.
set -euo pipefail

build=(
  g++ cmake make pkg-config        # the compiler and the build
  libncurses-dev                   # ncursesw: the sysop's console
)
tests=(
  libvterm-dev                     # tests: what the caller's terminal shows
  libgtest-dev libgmock-dev        # tests: GoogleTest
  libbenchmark-dev                 # benchmarks
  tmux telnet socat                # end-to-end tests: a sysop's terminal, a caller, a line
  picocom                          # end-to-end tests: a serial terminal program on a pty
  clang-format                     # the layout check of CI (scripts/check-format.sh)
)
packaging=(
  dpkg-dev file                    # dpkg-shlibdeps and file: the package's run-time dependencies
)

case "${1:-all}" in
  all) packages=("${build[@]}" "${tests[@]}") ;;
  build) packages=("${build[@]}") ;;
  package) packages=("${build[@]}" "${packaging[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [all | build | package]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: the packages needed are installed (${packages[*]})"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo for apt-get" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: updating the package lists (apt-get update)..."
"${as_root[@]}" apt-get update -qq
echo "install-deps: installing ${missing[*]}..."
# One line per package as apt fetches, unpacks and sets it up.
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "install-deps: installed ${missing[*]}"
