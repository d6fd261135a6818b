#!/bin/bash
# Times print mode on generated initialisation files at a size n and at 2n
# and 4n, and prints the median of several runs of each with the ratio to
# the size n: about 2 and 4 for input read in linear time. The deep-value
# cases grow the nesting instead, where the work should stay flat.
#
# usage: hostile_input.sh ZJ_DOS32 ZJ_OS2 [RUNS]
set -euo pipefail
dos=${1:?usage: $0 ZJ_DOS32 ZJ_OS2 [RUNS]}
os2=${2:?usage: $0 ZJ_DOS32 ZJ_OS2 [RUNS]}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 64 /dev/zero > "$work/zero.bin"

# gen KIND SIZE FILE
gen() {
    python3 - "$1" "$2" "$3" <<'PY'
import sys
kind, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
out = []
if kind == "concat":        # a name of n * 8 characters
    out.append("set " + "\nconcat ".join(["abcdefgh"] * n) + " 1\n")
elif kind == "defines":     # n $define lines
    out += ["$define N%d\n" % i for i in range(n)]
elif kind == "sets":        # n variables, each used once
    out += ["set v%d %d\n" % (i, i) for i in range(n)]
    out.append("set total v0 + v%d\n" % (n - 1))
elif kind == "defs":        # n defs, each naming the one before
    out.append("def d0 { n8 \"x\" }\n")
    out += ["def d%d { d%d \"x\" }\n" % (i, i - 1) for i in range(1, n)]
elif kind == "macros":      # n macros, each used once
    out += ["defm m%d %d endm\nset v%d m%d\n" % (i, i, i, i) for i in range(n)]
elif kind == "maplets":     # n maplets, each valued by the one before
    out.append("map m {\n \"a0\" 0\n")
    out += [" \"a%d\" a%d + 1\n" % (i, i - 1) for i in range(1, n)]
    out.append("}\n")
elif kind == "pointers":    # a def with two self-pointers opened n levels
    pass
out.append("def main { n8 \"x\" n32 null ptr main \"l\" n32 null ptr main \"r\" }\n")
open(path, "w").write("".join(out))
PY
}

# median of RUNS timings of one print run, in seconds
timed() {
    local t=()
    for _ in $(seq "$runs"); do
        local s e
        s=$(date +%s.%N)
        "$@" > /dev/null 2>&1 || true
        e=$(date +%s.%N)
        t+=("$(echo "$e - $s" | bc)")
    done
    printf '%s\n' "${t[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

row() {  # program kind n1 n2 n3
    local prog=$1 kind=$2 base=""
    shift 2
    printf '%-8s %-9s' "$(basename "$prog")" "$kind"
    for n in "$@"; do
        local opts=()
        if [ "$kind" = pointers ]; then
            gen pointers 0 "$work/in.ini"
            opts=(-f l "-v$(printf '+%.0s' $(seq "$n"))")
        else
            gen "$kind" "$n" "$work/in.ini"
        fi
        local m
        m=$(timed "$prog" -i "$work/in.ini" -p "${opts[@]}" "$work/zero.bin")
        [ -z "$base" ] && base=$m
        printf '  n=%-8s %8.3fs x%-5s' "$n" "$m" "$(echo "scale=2; $m / $base" | bc)"
    done
    printf '\n'
}

for prog in "$dos" "$os2"; do
    row "$prog" concat 262144 524288 1048576
    row "$prog" defines 100000 200000 400000
    row "$prog" sets 50000 100000 200000
    row "$prog" defs 50000 100000 200000
    row "$prog" macros 50000 100000 200000
    row "$prog" maplets 50000 100000 200000
    row "$prog" pointers 16 32 64
done
