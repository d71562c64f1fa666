#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests on the virtual PC and the end-to-end tests
# of the real program (tmux, ptys, telnet). `scripts/test.sh asan` runs the same suite in
# the debug build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset"
