#!/usr/bin/env bash
# check.sh MODE SOURCE_DIR BUILD_DIR WORK_DIR
# Builds and runs the consumer program against the library, where MODE says
# how the consumer finds it: subdirectory, package or pkg-config.
set -euo pipefail
mode=$1 source=$2 build=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

install_prefix() {
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
}

case $mode in
  subdirectory)
    cmake -S "$here/consumer" -B "$work/build" "${generator[@]}" -DQUILLON_SOURCE_DIR="$source" >/dev/null
    cmake --build "$work/build" >/dev/null
    "$work/build/consumer"
    ;;
  package)
    install_prefix
    cmake -S "$here/consumer" -B "$work/build" "${generator[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
    cmake --build "$work/build" >/dev/null
    "$work/build/consumer"
    ;;
  pkg-config)
    install_prefix
    PKG_CONFIG_PATH="$(find "$work/prefix" -name quillon.pc -printf '%h\n' | head -n 1)"
    export PKG_CONFIG_PATH
    # shellcheck disable=SC2046
    ${CXX:-c++} -o "$work/consumer" "$here/consumer/main.cpp" $(pkg-config --cflags --libs quillon)
    "$work/consumer"
    ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
