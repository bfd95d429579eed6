#!/usr/bin/env bash
# check.sh MODE SOURCE_DIR BUILD_DIR WORK_DIR
# Builds and runs the consumer program against the library, where MODE says
# how the consumer finds it: subdirectory, package or pkg-config. MODE
# readme-example builds the README's example program against the installed
# package and runs it; MODE public-face checks that the installed headers
# show the public names and nothing of the library's internals.
set -euo pipefail
mode=$1 source=$2 build=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
picture=$here/consumer/picture.jpg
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
    "$work/build/consumer" "$picture"
    ;;
  package)
    install_prefix
    cmake -S "$here/consumer" -B "$work/build" "${generator[@]}" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
    cmake --build "$work/build" >/dev/null
    "$work/build/consumer" "$picture"
    ;;
  pkg-config)
    install_prefix
    PKG_CONFIG_PATH="$(find "$work/prefix" -name quillon.pc -printf '%h\n' | head -n 1)"
    export PKG_CONFIG_PATH
    # shellcheck disable=SC2046
    ${CXX:-c++} -o "$work/consumer" "$here/consumer/main.cpp" $(pkg-config --cflags --libs quillon)
    "$work/consumer" "$picture"
    ;;
  readme-example)
    install_prefix
    PKG_CONFIG_PATH="$(find "$work/prefix" -name quillon.pc -printf '%h\n' | head -n 1)"
    export PKG_CONFIG_PATH
    # The first C++ block after the heading "Using the library".
    awk '/^## Using the library/ { section = 1 } section && /^```cpp$/ { code = 1; next }
         code && /^```$/ { exit } code { print }' "$source/README.md" >"$work/example.cpp"
    if [ ! -s "$work/example.cpp" ]; then
      echo "readme-example: README.md has no C++ example under \"Using the library\"" >&2
      exit 1
    fi
    # shellcheck disable=SC2046
    ${CXX:-c++} -Wall -Werror -o "$work/example" "$work/example.cpp" $(pkg-config --cflags --libs quillon)
    "$work/example" "$picture" | tee "$work/output.txt"
    grep -q "^24 x 12 picture, 32 x 16 texture of 6 levels$" "$work/output.txt"
    ;;
  public-face)
    install_prefix
    include="$work/prefix/include/quillon"
    # True when the program compiles against the installed headers alone.
    compiles() {
      printf '%s\n' "$1" >"$work/probe.cpp"
      ${CXX:-c++} -std=c++20 -fsyntax-only -I"$include" "$work/probe.cpp" 2>/dev/null
    }
    # The control: the public names are all there, so a probe below that
    # fails to compile fails for the name it asks for.
    if ! compiles '#include <d3dx.h>
int main() { return D3DXCreateTextureFromFileInMemory == nullptr || Direct3DCreate9 == nullptr || QuillonDescribeResult == nullptr; }'; then
      echo "public-face: a program using the public names does not compile" >&2
      exit 1
    fi
    failed=0
    # Internals that once leaked into the global namespace, and the
    # namespace that holds them now: none may be reachable from <d3dx.h>.
    for name in FormatDistance pixelFormatTable FormatKind Blitter PixelCodec ImageRegion describePixels DecodedImage \
                ReadJpeg D3DFMT_AL16 heapAllocate ApproxEqual makeFourCC MakeHResult ComRef releaseAndClear \
                GetLastError DebugSetMute kD3DRenderStateCount CreateTextureFromImageMemory loadSurface \
                SurfaceLock ScopedDebugMute refuse; do
      if compiles "#include <d3dx.h>
using ::$name;
int main() {}"; then
        echo "public-face: <d3dx.h> shows the internal name $name" >&2
        failed=1
      fi
    done
    if compiles '#include <d3dx.h>
namespace probe = ::quillon;
int main() {}'; then
      echo "public-face: <d3dx.h> shows the internal namespace quillon" >&2
      failed=1
    fi
    # Internal headers are not installed.
    for header in pixel/blitter.h pixel/pixel_codec.h texture/decoded_image.h platform/d3d9/device_testing.h \
                  base/heap.h math/dispatch.h; do
      if compiles "#include <$header>"; then
        echo "public-face: the internal header $header is installed" >&2
        failed=1
      fi
    done
    exit $failed
    ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
