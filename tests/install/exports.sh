#!/usr/bin/env bash
# Fails if the shared library (.so or .dll) exports anything that lies in a detail namespace: those stages
# are for the library's own use, and a host that could link them would tie us to their shape.
set -euo pipefail
library=$1

if [[ $library == *.dll ]]; then
    # The names follow the table's heading, one a line, as "[ordinal] name".
    exported=$(x86_64-w64-mingw32-objdump -p "$library" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p')
else
    exported=$(nm -D --defined-only "$library" | awk '{ print $3 }')
fi
count=$(wc -l <<<"$exported")
((count > 1000)) || { echo "only $count exported names were read from $library" >&2; exit 1; }

# A detail type may appear among a member's parameters; the name itself is what must not lie in detail.
leaks=$(c++filt <<<"$exported" |
    sed -E 's/^(vtable|VTT|typeinfo|typeinfo name|construction vtable|guard variable) for //' |
    awk '{ depth = 0; for (i = 1; i <= length($0); i++) { c = substr($0, i, 1);
               if (c == "<") depth++; else if (c == ">") depth--; else if (c == "(" && depth == 0) break }
           print substr($0, 1, i - 1) }' |
    grep -E '(^|[^A-Za-z0-9_])detail::' || true)
if [[ -n $leaks ]]; then
    echo "exported from a detail namespace:" >&2
    echo "$leaks" >&2
    exit 1
fi
echo "$count exported names, none in a detail namespace"
