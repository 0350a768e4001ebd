#!/usr/bin/env bash
# Draws docs/restore.png: the spectrograms of examples/restore's scratched chord and of its repair, one above the
# other.
#
#   tools/picture.sh [output.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$root/docs/restore.png}")
source "$root/tools/packages.sh"
install_packages "${BUILD_PACKAGES[@]}" sox

cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target restore ${JOBS:+--parallel "$JOBS"} >&2

mkdir -p build/picture
cd build/picture
"$root/build/release/bin/restore" >&2
# Below 11 kHz is where the chord and the clicks are; the rest would only thin the picture.
sox -V1 -M scratched.wav restored.wav -n rate 22050 spectrogram -x 800 -Y 420 -z 100 -c '' \
    -t 'A scratched chord (above) and its repair by examples/restore (below)' -o "$output"
echo "Wrote $output"
