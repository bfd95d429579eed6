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
quillon_log "Starting Quillon"
exec "$app" "$@"
