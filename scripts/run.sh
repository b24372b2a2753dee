#!/usr/bin/env bash
# Sets up, builds and starts Tolvex. The program keeps its settings file (tolvex.ini) in the
# directory it is started from.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "$here/${TOLVEX_BUILD_DIR:-build}/bin/tolvex" "$@"
