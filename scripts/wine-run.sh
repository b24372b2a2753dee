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

# wine keeps the QT_ variables of this side from its programs (QT_QPA_PLATFORM=xcb would break
# them): the tests' own ones (the 200 % scale, the logging rules) are set there by a batch file
# that then runs the program. The platform stays Windows' own, on the display of the run: the
# offscreen one has no fonts on Windows.
batch=$(mktemp --suffix=.cmd)
trap 'rm -f "$report" "$errors" "$batch"' EXIT
{
  echo '@echo off'
  env | grep '^QT_' | grep -v '^QT_QPA_PLATFORM=' | sed 's/^\(.*\)$/set "\1"/'
  printf '"%s"' "$(winepath -w "$1")"
  for argument in "${@:2}"; do printf ' "%s"' "$argument"; done
  printf ' -o "%s,txt"\n' "$(winepath -w "$report")"
  echo 'exit /b %errorlevel%'
} | sed 's/$/\r/' >"$batch"
# wine's launcher now and then fails to start a program on a busy machine, before the program
# runs at all: then it is started again, up to three times.
for attempt in 1 2 3; do
  status=0
  wine cmd /c "$(winepath -w "$batch")" 2>"$errors" || status=$?
  if [ -s "$report" ] || ! grep -q 'ShellExecuteEx failed' "$errors"; then break; fi
done
cat "$report"
# wine's note on a drive whose label it cannot read is noise.
grep -v 'FS volume label and serial are not available' "$errors" >&2
exit "$status"
