#!/usr/bin/env bash
# Installs what is missing, builds the library, and masters a sound file with examples/master.
#
#   tools/demo.sh [input [output]]
#
# Without an input it masters a generated tune. The output defaults to build/demo/mastered.wav.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/packages.sh"
install_packages "${BUILD_PACKAGES[@]}"

# Only the build leaves the caller's folder, against which the arguments are meant.
(
    cd "$root"
    cmake --preset release >/dev/null
    cmake --build --preset release --target master ${JOBS:+--parallel "$JOBS"} >&2
)

mkdir -p "$root/build/demo"
case $# in
    0) cd "$root/build/demo" ;;
    1) set -- "$1" "$root/build/demo/mastered.wav" ;;
esac
exec "$root/build/release/bin/master" "$@"
