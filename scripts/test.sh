#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite in
# an optimised build, then the library's and the application's tests again
# with AddressSanitizer (leak checks included) and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/common.sh"

quillon_install_dependencies

quillon_log "Building (build/release)"
quillon_build "$QUILLON_ROOT/build/release"
quillon_log "Running every test"
ctest --test-dir "$QUILLON_ROOT/build/release" --output-on-failure -j "$QUILLON_JOBS"

quillon_log "Building with the sanitizers (build/sanitize)"
quillon_build "$QUILLON_ROOT/build/sanitize" -DQUILLON_SANITIZE=ON -DQUILLON_BUILD_BENCH=OFF
quillon_log "Running the library's and the application's tests under the sanitizers"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ctest --test-dir "$QUILLON_ROOT/build/sanitize" --output-on-failure -j "$QUILLON_JOBS" -L "library|app"
