#!/usr/bin/env bash
# Fails when a C++ file of the repository is not formatted as .clang-format says (Debian 12's
# clang-format 14). Prints the files that are not.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "needs clang-format (scripts/setup.sh installs it)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h')
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! clang-format --dry-run -Werror "${files[@]}" 2>"$log"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "run: clang-format -i FILE" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"
