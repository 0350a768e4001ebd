#!/usr/bin/env bash
# Installs what is missing, then configures, builds and tests one preset.
#
#   tools/test.sh [release|sanitize|tsan|windows] [ctest options, such as -L dynamics]
#
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs; by default each uses every core.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh

preset=release
if [[ $# -gt 0 && $1 != -* ]]; then
    preset=$1
    shift
fi

# Without a server that stays up, every test would wait seconds for Wine to start.
start_wine() {
    export WINEPREFIX=$PWD/build/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    export LC_ALL=C.UTF-8  # Wine cannot store a file name beyond ASCII in the C locale.
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver64 --persistent </dev/null >/dev/null 2>&1 || true
    trap '/usr/lib/wine/wineserver64 --kill || true' EXIT
    /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
}

install_packages "${BUILD_PACKAGES[@]}"
[[ $preset != windows ]] || install_packages g++-mingw-w64-x86-64-posix googletest wine64 wine

cmake --preset "$preset"
cmake --build --preset "$preset"
if [[ $preset == windows ]]; then
    start_wine
    # About once in a few thousand starts Wine itself dies before the program runs. A real failure repeats.
    set -- --repeat until-pass:3 "$@"
fi
ctest --preset "$preset" --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
