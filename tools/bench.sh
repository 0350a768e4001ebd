#!/usr/bin/env bash
# Builds and runs the benchmarks, and prints which speed targets are met. A missed target is no failure.
#
#   tools/bench.sh [--peers] [--family NAME] [--threads N] [filter] [--benchmark_OPTION=VALUE...]
#
#   --peers        also installs and times the libraries that targets compare ours with
#   --family NAME  builds only that family (platform, delay, zavor, ...) and what lies below it
#   --threads N    times N independent instances of each processor on N threads against one on one
#   filter         a regular expression for the benchmarks to run; what they are compared with runs too
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."
source tools/packages.sh

# Other programs on a shared machine can halve the speed of a run for seconds on end. Three runs of each
# benchmark, shuffled among all the others, of which the report keeps the fastest, are steady from one
# time to the next. Later options win over these.
peers='' family='' options=(--benchmark_min_time=0.2 --benchmark_repetitions=3
    --benchmark_enable_random_interleaving=true)
while (($#)); do
    case $1 in
        --peers) peers=_peers ;;
        --family) family=${2:?--family needs a name} && shift ;;
        --threads) options+=("--threads=${2:?--threads needs a count}") && shift ;;
        --benchmark_*) options+=("$1") ;;
        -*) sed -n '2,/^set /s/^# \?//p' tools/bench.sh >&2 && exit 2 ;;
        *) options+=("--benchmark_filter=$1") ;;
    esac
    shift
done

packages=("${BUILD_PACKAGES[@]}")
if [[ $peers ]]; then
    packages+=($(sed -n 's|^// Packages:||p' /dev/null bench/peers/${family:-*}{,_*}.[c]pp))
fi
install_packages "${packages[@]}"

program=${family:-zerizizerid}_bench$peers
cmake --preset release >/dev/null
cmake --build --preset release --target "$program" ${JOBS:+--parallel "$JOBS"} >&2
"build/release/bin/$program" "${options[@]}"
