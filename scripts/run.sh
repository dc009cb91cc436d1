#!/usr/bin/env bash
# Installs what is missing, builds Ostrel and starts it; any arguments name
# an archive to open.
set -euo pipefail
here="$(dirname "$0")"
"$here/install-deps.sh"
"$here/build.sh"
exec "$here/../build/ostrel" "$@"
