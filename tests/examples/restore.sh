#!/usr/bin/env bash
# Runs the restoration example, given as the argument, on its own scratched chord.
set -euo pipefail
restore=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "failed at line $LINENO" >&2' ERR
cd "$work"

# Prints how often the three seconds of a mono float WAV file jump upwards by more than 0.25.
jumps() { tail -c $((4 * 3 * 44100)) "$1" | od -An -v -w4 -f | awk '$1 > last + 0.25 { n++ } { last = $1 } END { print n + 0 }'; }

"$restore" | tee report
grep -q 'repaired \(1[2-9]\) of \1 clicks' report  # The predictor's echo of a click may count as another.
[[ $(wc -c <restored.wav) == $(wc -c <scratched.wav) ]]
[[ $(jumps scratched.wav) == 12 && $(jumps restored.wav) == 0 ]]
