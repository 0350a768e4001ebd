#!/usr/bin/env bash
# Installs the library from the given build folder, then builds and runs a host against that copy alone,
# once through the CMake package and once through pkg-config.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$build/install_test
rm -rf "$work"

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$here" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/host"
"$work/host/host"

PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name zerizizerid.pc)")
export PKG_CONFIG_PATH
# pkg-config escapes the blanks in a path with backslashes, as a shell would read them; xargs undoes that.
mapfile -t flags < <(pkg-config --cflags --libs zerizizerid | xargs printf '%s\n')
c++ -std=c++20 "$here/host.cpp" -o "$work/pkg_config_host" "${flags[@]}"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir zerizizerid | xargs) "$work/pkg_config_host"
