#!/usr/bin/env bash
# Makes the Debian package of OmPair: installs what building and packaging need, builds a
# release without tests and benchmarks, and runs cpack. The build folder is the first
# argument, or build/package; the last line says where the .deb is.
#   scripts/package.sh && sudo apt-get install ./build/package/ompair_*.deb
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build/package}"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

echo "Installing packages..."
"$source_dir/scripts/install-deps.sh" package
echo "Configuring a release build in $build_dir..."
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
  -DOMPAIR_BUILD_TESTS=OFF -DOMPAIR_BUILD_BENCH=OFF
echo "Building ompair..."
cmake --build "$build_dir" -j "$(nproc)"
echo "Making the Debian package..."
rm -f "$build_dir"/ompair_*.deb
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$build_dir"
deb="$(ls "$build_dir"/ompair_*.deb)"
echo "The package is $deb"
