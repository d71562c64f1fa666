#!/usr/bin/env bash
# Checks the layout of every C++ file that git tracks against .clang-format: lists each file
# that clang-format would change and fails when there is one.
#   scripts/check-format.sh          check (CI runs this)
#   scripts/check-format.sh --fix    reformat the files that differ, in place
# The tree is laid out by clang-format 14 (Debian 12's package clang-format); another
# version may lay some lines out differently. CLANG_FORMAT names another program.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
case "${1:-}" in
  "") ;;
  --fix) fix=true ;;
  *)
    echo "usage: scripts/check-format.sh [--fix]" >&2
    exit 2
    ;;
esac

clang_format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: $clang_format is not installed, so the layout cannot be checked" >&2
  echo "check-format: install the Debian package clang-format (scripts/install-deps.sh does)" >&2
  exit 2
fi
version=$("$clang_format" --version)

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  echo "check-format: not a git checkout: the files are taken from the tree" >&2
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
    -print | sed 's|^\./||' | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C++ files found" >&2
  exit 2
fi

# One run over every file: --dry-run names each place it would change as
# "file:line:column: error: code should be clang-formatted".
status=0
report=$("$clang_format" --dry-run -Werror "${files[@]}" 2>&1) || status=$?
mapfile -t differ < <(printf '%s\n' "$report" |
  sed -nE 's/^(.+):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted.*/\1/p' |
  sort -u)
if [ "$status" -ne 0 ] && [ ${#differ[@]} -eq 0 ]; then
  echo "check-format: $clang_format failed:" >&2
  printf '%s\n' "$report" >&2
  exit 2
fi

if [ ${#differ[@]} -eq 0 ]; then
  echo "check-format: ${#files[@]} files laid out as .clang-format says ($version)"
  exit 0
fi
if $fix; then
  "$clang_format" -i "${differ[@]}"
  printf 'check-format: reformatted %s\n' "${differ[@]}"
  exit 0
fi
echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format ($version):" >&2
printf '  %s\n' "${differ[@]}" >&2
echo "check-format: scripts/check-format.sh --fix reformats them; git diff shows how" >&2
exit 1
