#!/usr/bin/env bash
# run_without_display_test.sh BUILD_DIR WORK_DIR VERSION
# The README's scripts/run.sh answers --version and --help and takes a
# snapshot on a machine with no display.
set -euo pipefail
build=$1 work=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QUILLON_BUILD_DIR="$build" "$here/run.sh" "$@" 2>"$work/err"; }

# The build says what it does first; the program's answer is the last line.
out=$(run --version | tail -n 1) || { echo "--version failed:"; cat "$work/err"; exit 1; }
[ "$out" = "Quillon Application $version" ] || { echo "--version printed \"$out\", not the project's $version"; exit 1; }
run --help | grep -q -- "--snapshot" || { echo "--help does not describe --snapshot"; cat "$work/err"; exit 1; }
run --snapshot "$work/frame.png" --size 64x48 >/dev/null || { echo "--snapshot failed:"; cat "$work/err"; exit 1; }
[ -s "$work/frame.png" ] || { echo "--snapshot wrote no picture"; exit 1; }
echo "run.sh answers without a display"
