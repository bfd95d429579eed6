#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillon. QUILLON_BUILD_DIR
# names another build directory than build/release.
set -euo pipefail
source "$(dirname "$0")/common.sh"

quillon_install_dependencies
build_dir=${QUILLON_BUILD_DIR:-$QUILLON_ROOT/build/release}
quillon_log "Building ($build_dir)"
quillon_build "$build_dir"

app="$build_dir/app/quillon"
# These answer, or draw offscreen, without a display.
for arg in "$@"; do
  case $arg in
    --version | --help | -h | --snapshot) exec "$app" "$@" ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Quillon is built ($app), but there is no display to show it on." >&2
  echo "Run it from a desktop session, under Xvfb (xvfb-run $app), or take a picture of a frame" >&2
  echo "without one: scripts/run.sh --snapshot frame.png --frames 20 --size 640x480" >&2
  exit 1
fi
quillon_log "Starting Quillon"
exec "$app" "$@"
