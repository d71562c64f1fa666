#!/usr/bin/env bash
# Sets everything up and plays a local call in this terminal, with the bundled sample data,
# from a working folder outside the source tree (so that playing leaves the repository clean).
# The folder is $OMPAIR_PLAY_DIR, or ~/.local/share/ompair/play. Each step says what it does,
# and the build shows its own progress.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
play_dir="${OMPAIR_PLAY_DIR:-$HOME/.local/share/ompair/play}"

echo "Installing packages..."
"$source_dir/scripts/install-deps.sh" build
cd "$source_dir"
echo "Configuring..."
cmake --preset release
echo "Building ompair..."
cmake --build --preset release -j "$(nproc)" --target ompair

mkdir -p "$play_dir"
# The sample data and a drop file for a local call. The player file and the score list
# that earlier games wrote are kept.
for f in "$source_dir"/data/* "$source_dir"/examples/GENERIC.SYS; do
  [ -f "$f" ] || continue
  case "$(basename "$f")" in
    OmPair.USR | OmPair.SCR) [ -e "$play_dir/$(basename "$f")" ] && continue ;;
  esac
  cp "$f" "$play_dir/"
done

echo "Starting a local call in $play_dir..."
cd "$play_dir"
exec "$source_dir/build/release/game/ompair" GENERIC.SYS "$@"
