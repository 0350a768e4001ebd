#!/usr/bin/env bash
# Runs the mastering example, given as the argument, on good and bad files.
set -euo pipefail
master=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "failed at line $LINENO" >&2' ERR
cd "$work"

# Prints the samples of a mono float WAV file that are not 0, counted from the end of the file.
nonzero_samples() { tail -c $((4 * $2)) "$1" | od -An -v -w4 -f | awk '$1 != 0 { printf "%d:%.2f ", NR, $1 }'; }

refuses() {
    local status=0
    "$master" "${@:2}" >/dev/null 2>message || status=$?
    [[ $status == 1 && $(wc -l <message) == 1 ]] && grep -q "$1" message
}

"$master" | tee report
awk '/^Before/ { before = $2 } /^After/ { good = $2 > before + 2 && $4 < -0.5 } END { exit !good }' report
[[ $(wc -c <mastered.wav) == $(wc -c <unmastered.wav) ]]

# An 8-bit .au file, shorter than the delay, with a sample of 0.125 at each end: both gain 8 dB and stay in place.
{
    printf '.snd\0\0\0\x18\xff\xff\xff\xff\0\0\0\x02\0\0\xac\x44\0\0\0\x01\x10'
    head -c 98 /dev/zero
    printf '\x10'
} >ends.au
"$master" ends.au ends.wav
[[ $(nonzero_samples ends.wav 100) == '1:0.31 100:0.31 ' ]]

cp unmastered.wav kept.wav
ln -s unmastered.wav alias.wav
refuses 'cannot read' missing.wav
refuses 'cannot read' report
refuses 'cannot write' unmastered.wav missing/out.wav
refuses 'cannot write' unmastered.wav /dev/full
refuses 'it is the input' unmastered.wav alias.wav
cmp unmastered.wav kept.wav
