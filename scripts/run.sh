#!/usr/bin/env bash
# Installs what is missing, builds Ostrel and starts it; any arguments name
# an archive to open.
set -euo pipefail
here="$(dirname "$0")"
# The window needs a graphical session; say so before a minute of building.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no graphical session (DISPLAY and WAYLAND_DISPLAY are not set); Ostrel needs a desktop to show its window" >&2
  exit 1
fi
"$here/install-deps.sh"
"$here/build.sh"
exec "$here/../build/ostrel" "$@"
