#!/usr/bin/env bash
# Runs the stretching example, given as the argument, on good and bad input.
set -euo pipefail
stretch=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "failed at line $LINENO" >&2' ERR
cd "$work"

# Writes an 8-bit mono .au file with that many frames of a buzz.
buzz() {
    printf '.snd\0\0\0\x18\xff\xff\xff\xff\0\0\0\x02\0\0\xac\x44\0\0\0\x01'
    head -c "$1" <(yes 'a buzz with a period of this many frames')
}

# The second run reads back what the first one wrote.
becomes() {
    buzz "$1" >in.au
    "$stretch" in.au out.wav "${@:3}" >/dev/null
    [[ $("$stretch" out.wav again.wav 1 0 voice) == "$2 frames became $2 "* ]]
}

refuses() {
    local status=0
    "$stretch" "${@:2}" >/dev/null 2>message || status=$?
    [[ $status == 1 && $(wc -l <message) == 1 ]] && grep -q "$1" message
}

becomes 10001 12501 1.25 -3
becomes 8192 4096 0.5 7 voice
becomes 0 0 2

refuses usage in.au out.wav
refuses 'the factor' in.au out.wav 9
refuses 'the shift' in.au out.wav 1 up
refuses 'cannot read' missing.wav out.wav 1
refuses 'it is the input' in.au in.au 1
