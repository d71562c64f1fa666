#!/usr/bin/env bash
# Installs what building, playing and testing OmPair need on Debian 12, when it is missing.
# Runs apt-get as root (or through sudo); does nothing when everything is already there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config        # the compiler and the build
  libncurses-dev                   # ncursesw: the sysop's console
  libvterm-dev                     # tests: what the caller's terminal shows
  libgtest-dev libgmock-dev        # tests: GoogleTest
  libbenchmark-dev                 # benchmarks
  tmux telnet socat                # end-to-end tests: a sysop's terminal, a caller, a line
  picocom                          # end-to-end tests: a serial terminal program on a pty
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo for apt-get" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
