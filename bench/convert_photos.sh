#!/usr/bin/env bash
# quillon-tex beside the NVIDIA texture tools' nvcompress -fast on real
# photographs: the JPEGs of Debian's mate-backgrounds, scaled once to
# 2048 x 1024 PNGs (so both tools compress the same pixels, in a size every
# device takes), made into DXT1 DDS files with full mip chains. Reports each
# tool's wall time on this machine's cores and the mean PSNR of level 0
# against its picture, both read by ImageMagick.
#
# Run by hand: bench/convert_photos.sh [path to quillon-tex]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/build/release/tools/quillon-tex/quillon-tex}
. "$root/scripts/common.sh"

missing=()
command -v nvcompress > /dev/null || missing+=(libnvtt-bin)
command -v compare > /dev/null || missing+=(imagemagick)
[ -d /usr/share/backgrounds/mate ] || missing+=(mate-backgrounds)
if [ ${#missing[@]} -gt 0 ]; then
  quillon_log "installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ -x "$tool" ] || { echo "no quillon-tex at $tool: build first (scripts/build.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/ours" "$work/nvtt"
mapfile -t photos < <(find /usr/share/backgrounds/mate -type f -name '*.jpg' | sort)
[ ${#photos[@]} -ge 16 ] || { echo "fewer than 16 photographs found" >&2; exit 1; }
for photo in "${photos[@]}"; do
  convert "$photo" -resize '2048x1024!' "$work/in/$(basename "${photo%.*}").png"
done
cores=$(nproc)
quillon_log "${#photos[@]} photographs of 2048 x 1024, $cores cores"

seconds() { date +%s.%N; }
start=$(seconds)
"$tool" convert "$work"/in/*.png --out-dir "$work/ours" --format DXT1 --mips all -j "$cores" 2> /dev/null
ours=$(echo "$(seconds) - $start" | bc)
start=$(seconds)
ls "$work"/in/*.png | xargs -P "$cores" -I{} sh -c 'nvcompress -fast -bc1 "$1" "$2/$(basename "${1%.png}").dds" > /dev/null' _ {} "$work/nvtt"
nvtt=$(echo "$(seconds) - $start" | bc)

psnr() { # mean PSNR of the level 0 of every DDS in $1 against its picture
  local sum=0 n=0 value
  for picture in "$work"/in/*.png; do
    value=$(compare -metric PSNR "$picture" "$1/$(basename "${picture%.png}").dds[0]" null: 2>&1 || true)
    sum=$(echo "$sum + $value" | bc -l)
    n=$((n + 1))
  done
  echo "scale=2; $sum / $n" | bc -l
}
ours_psnr=$(psnr "$work/ours")
nvtt_psnr=$(psnr "$work/nvtt")

printf '\n%-22s %10s %10s\n' "" "seconds" "PSNR dB"
printf '%-22s %10.2f %10s\n' "quillon-tex" "$ours" "$ours_psnr"
printf '%-22s %10.2f %10s\n' "nvcompress -fast -bc1" "$nvtt" "$nvtt_psnr"
printf 'time ours/nvcompress %.2f; PSNR ours - nvcompress %s dB (targets: below 1, at least -0.3)\n' \
  "$(echo "$ours / $nvtt" | bc -l)" "$(echo "$ours_psnr - $nvtt_psnr" | bc -l)"
