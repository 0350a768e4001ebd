#!/usr/bin/env bash
# Checks the formatting, the layering, that each family keeps its detail/ to itself, the list of public headers and
# the interface reference, then runs clang-tidy on the library.
#
#   tools/lint.sh [folder...]    limits clang-tidy to the folders, such as src/zerizizerid/dynamics
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_packages "${BUILD_PACKAGES[@]}" "${LINT_PACKAGES[@]}"

check_format() {
    find platform src tests bench examples tools -name '*.h' -o -name '*.cpp' | xargs clang-format --dry-run --Werror
}

check_umbrella_header() {
    diff <(cd src && find zerizizerid -mindepth 2 -name '*.h' -not -path '*/detail/*' -not -path '*/internal/*' | sort) \
        <(sed -n 's/^#include <\(.*\)>/\1/p' src/zerizizerid/zerizizerid.h | sort) ||
        { echo "zerizizerid.h must include every public header" >&2; return 1; }
}

# The other families whose headers a family may include.
families_below() {
    local core='buffering|framework|utils'
    local spectra="$core|fft|convolution"
    local filters="$spectra|filters|resample"
    case $1 in
        buffering | framework | utils) echo "$core" ;;
        fft | convolution) echo "$spectra" ;;
        dynamics | meters) echo "$filters|loudness" ;;
        declip) echo "$filters|dynamics|declick" ;;
        stretch/dezido) echo "$filters|crossover|dynamics" ;;
        *) echo "$filters" ;;
    esac
}

# The platform libraries that a platform library may include: kivcore stands at the bottom.
platform_below() {
    case $1 in
        kivcore) echo kivcore ;;
        *) echo "kivcore|$1" ;;
    esac
}

# A header that moved leaves one at its old path that only includes it, so that hosts which include the old path
# still build. Within the library only zerizizerid.h includes it, so it ties no family to another.
forwarding_headers() {
    local header
    for header in $(find src/zerizizerid -mindepth 2 -name '*.h' -not -path '*/detail/*' -not -path '*/internal/*'); do
        if ! grep -qvE '^(#pragma once|#include <zerizizerid/[a-z_/]+\.h>|//.*|)$' "$header" &&
            [[ $(grep -c '^#include' "$header") == 1 ]]; then
            echo "$header"
        fi
    done
}

check_forwarding_headers() {
    local header included
    included=$(
        for header in $(forwarding_headers); do
            grep -rn "#include <${header#src/}>" src tests bench examples | grep -v '^src/zerizizerid/zerizizerid.h:'
        done
    ) || true
    [[ -z $included ]] || { printf 'Include the new path of a header that moved:\n%s\n' "$included" >&2; return 1; }
}

# A family's tests keep to the family's own layers, and the shared test support to the core. A forwarding header
# may point anywhere.
check_layers() {
    local family library upward forwarders
    forwarders=$(forwarding_headers | sed 's/\./\\./g' | paste -sd '|')
    upward=$(
        grep -rn '#include <zerizizerid/' platform
        for library in $(find platform -mindepth 2 -name CMakeLists.txt -printf '%h\n' | cut -d/ -f2); do
            grep -rn '#include <kiv' "platform/$library" | grep -vE "<($(platform_below "$library"))/"
        done
        for family in $(find src/zerizizerid -mindepth 2 -name CMakeLists.txt -printf '%h\n' | cut -d/ -f3-); do
            grep -rn '#include <zerizizerid/' "src/zerizizerid/$family" | grep -vE "^($forwarders):" |
                grep -vE "<zerizizerid/($family|$(families_below "$family"))/"
            [[ ! -d tests/$family ]] || grep -rn '#include <zerizizerid/' "tests/$family" |
                grep -vE "<zerizizerid/($family|$(families_below "$family"))/"
        done
        grep -rn --exclude-dir=catalogue '#include <zerizizerid/' tests/support |
            grep -vE "<zerizizerid/($(families_below utils))/"
    ) || true
    [[ -z $upward ]] || { printf 'Includes must point downward:\n%s\n' "$upward" >&2; return 1; }
}

# A family's detail/ is its own, and its tests' own. What several families share is a component in its own right, in
# utils/detail/, which every family may use, or in the internal/ of a lower family, which the families that
# families_below lets include it may use. Neither is exported, so the catalogue, the benchmarks and the examples,
# which use the library as a host does, include neither, and the other tests that serve every family (the support,
# the fuzzers, the soak) take only utils/detail/. A platform library's detail/ is its own too.
#
# One pair stands: the fused kernels in a family's detail/kernels/ are built from kivaccelerate's per-target headers,
# each *_inl.h (the loop shapes, the vector maths and the test for bad samples), as kivaccelerate's own kernels are.
# Highway includes these once for each instruction set inside its own namespace, so they are no interface that a
# host could include: outside detail/ they would look like one, and a copy in utils/detail/ would be a second
# source of the same kernels.
check_rooms() {
    local family folder library crossings
    local kernels='^src/zerizizerid/[a-z_/]+/detail/kernels/[a-z_]+\.cpp:[0-9]+:'
    local kernel_headers='#include <kivaccelerate/detail/(loops|math|ordinary_samples)_inl\.h>'
    crossings=$(
        for family in $(find src/zerizizerid -mindepth 2 -name CMakeLists.txt -printf '%h\n' | cut -d/ -f3-); do
            grep -rsn '#include <zerizizerid/[a-z_/]*/detail/' "src/zerizizerid/$family" "tests/$family" |
                grep -vE "<zerizizerid/($family|utils)/detail/"
        done
        for folder in tests/*/; do
            [[ -d src/zerizizerid/$(basename "$folder") ]] ||
                grep -rnE --exclude-dir=catalogue '#include <zerizizerid/[a-z_/]*/(detail|internal)/' "$folder" |
                grep -v '<zerizizerid/utils/detail/'
        done
        grep -rnE '#include <zerizizerid/[a-z_/]*/(detail|internal)/' tests/support/catalogue bench examples
        grep -rnE '#include <kiv[a-z]*/detail/' src tests bench examples --exclude-dir=platform | grep -vE "$kernels$kernel_headers"
        for library in $(find platform -mindepth 2 -name CMakeLists.txt -printf '%h\n' | cut -d/ -f2); do
            grep -rn '#include <kiv[a-z]*/detail/' "platform/$library" | grep -v "<$library/detail/"
        done
    ) || true
    [[ -z $crossings ]] || { printf "A family's detail/ is its own:\n%s\n" "$crossings" >&2; return 1; }
}

# Doxygen fails on any warning, such as a comment that names a file, member or tag that is not there.
check_reference() {
    rm -rf build/doxygen
    mkdir -p build/doxygen
    doxygen docs/Doxyfile
}

# clang does not know the flags that tune GCC's vectoriser and its unique symbols, so it reads a copy of the
# commands without them.
check_tidy() {
    cmake --preset release >/dev/null
    mkdir -p build/lint
    sed -E 's/ -f(tree-loop-vectorize|vect-cost-model=[a-z]+|no-gnu-unique)//g' build/release/compile_commands.json \
        >build/lint/compile_commands.json
    find "$@" -name '*.cpp' | xargs -P "${JOBS:-$(nproc)}" -n 1 clang-tidy -p build/lint --quiet 2>&1 |
        { grep -v 'warnings\? generated' || true; }
}

[[ $# -gt 0 ]] || set -- platform src
check_format
check_umbrella_header
check_forwarding_headers
check_layers
check_rooms
check_reference
check_tidy "$@"
