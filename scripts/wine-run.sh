#!/usr/bin/env bash
# Runs a test program of the Windows build under wine: CTest's emulator for the Windows tests.
# The prefix, the display and the wine server are scripts/test-windows.sh's. Qt Test on Windows
# writes its report to the debugger when it takes standard output for a console, as it does
# under wine, so the report goes through a file and is shown when the program ends.
set -uo pipefail
: "${WINEPREFIX:?WINEPREFIX is not set: run the Windows tests with scripts/test-windows.sh}"
export WINEDEBUG=${WINEDEBUG:--all}
report=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$report" "$errors"' EXIT
status=0
wine "$@" -o "$(winepath -w "$report"),txt" 2>"$errors" || status=$?
cat "$report"
# wine's note on a drive whose label it cannot read is noise.
grep -v 'FS volume label and serial are not available' "$errors" >&2
exit "$status"
