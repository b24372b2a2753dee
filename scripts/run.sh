#!/usr/bin/env bash
# Sets up, builds and starts Tolvex. The program keeps its settings file (tolvex.ini) in the
# directory it is started from.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
bin="$here/${TOLVEX_BUILD_DIR:-build}/bin"
if [ ! -f tolvex.ini ]; then
  echo "No game at hand? Run '$bin/tolvex-cli demo ~/tolvex-demo' and choose ~/tolvex-demo as the Quake 2 install directory." >&2
fi
exec "$bin/tolvex" "$@"
