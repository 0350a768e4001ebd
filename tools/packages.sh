# Sourced by the other scripts: installs what they need on Debian 12.

# What it takes to build the library, its tests, its examples and its benchmarks.
BUILD_PACKAGES=(g++ cmake ninja-build ccache pkg-config libhwy-dev libboost-dev libeigen3-dev
    libgtest-dev libbenchmark-dev libsndfile1-dev)

# What tools/lint.sh checks the tree with.
LINT_PACKAGES=(clang-format clang-tidy doxygen)

# install_packages NAME...: installs those of the packages that are missing.
install_packages() {
    local package missing=() as_root=()
    if ! command -v dpkg-query >/dev/null; then
        echo "This is not Debian; make sure that these are installed: $*" >&2
        return
    fi
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    if ((EUID != 0)); then
        command -v sudo >/dev/null ||
            { echo "Installing ${missing[*]} takes root: install sudo, or run this as root" >&2; return 1; }
        as_root=(sudo)
    fi
    echo "Installing ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
