# Shared by run.sh and test.sh: installs what this machine lacks and builds.
# Sourced, not run.

QUILLON_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILLON_JOBS=${QUILLON_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Debian packages the build, the tests and the application need.
QUILLON_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libcli11-dev
  libglm-dev libeigen3-dev libstb-dev libspng-dev libsquish-dev
)

quillon_log() { printf '\n==> %s\n' "$*"; }

# Installs only the packages that are missing; does nothing, quickly, when
# everything is there. Works as root or through sudo.
quillon_install_dependencies() {
  local missing=() package
  for package in "${QUILLON_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}; run this as root or install sudo." >&2
      return 1
    fi
    sudo=(sudo)
  fi
  quillon_log "Installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quillon_build DIR [cmake options...]: configures once, then builds.
quillon_build() {
  local dir=$1
  shift
  # The build uses ccache when it is there; paths relative to the checkout
  # let another clone of the same sources find the same cache entries.
  export CCACHE_BASEDIR="$QUILLON_ROOT" CCACHE_NOHASHDIR=true
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$QUILLON_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  else
    cmake "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$QUILLON_JOBS"
}
