#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillon.
set -euo pipefail
source "$(dirname "$0")/common.sh"

quillon_install_dependencies
quillon_log "Building (build/release)"
quillon_build "$QUILLON_ROOT/build/release"

app="$QUILLON_ROOT/build/release/app/quillon"
if [ ! -x "$app" ]; then
  quillon_log "Everything that exists so far is built; the application itself does not exist yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Quillon is built ($app), but there is no display to show it on." >&2
  echo "Run it from a desktop session, under Xvfb (xvfb-run $app), or set QT_QPA_PLATFORM=offscreen." >&2
  exit 1
fi
quillon_log "Starting Quillon"
exec "$app" "$@"
