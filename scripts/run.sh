#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillon.
set -euo pipefail
source "$(dirname "$0")/common.sh"

quillon_install_dependencies
quillon_log "Building (build/release)"
quillon_build "$QUILLON_ROOT/build/release"

app="$QUILLON_ROOT/build/release/app/quillon"
# A snapshot needs no display.
for arg in "$@"; do
  [ "$arg" = "--snapshot" ] && exec "$app" "$@"
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Quillon is built ($app), but there is no display to show it on." >&2
  echo "Run it from a desktop session, under Xvfb (xvfb-run $app), or take a picture of a frame" >&2
  echo "without one: scripts/run.sh --snapshot frame.png --frames 20 --size 640x480" >&2
  exit 1
fi
quillon_log "Starting Quillon"
exec "$app" "$@"
