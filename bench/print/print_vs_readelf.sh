#!/bin/bash
# Times print mode on a 4096-element panel of 64-byte records with eight
# mapped fields each, against readelf -sW printing the symbol table of a
# system library with at least 4096 symbols; both are whole processes timed
# in the same run. Prints the best of several runs of each and their ratio.
#
# usage: print_vs_readelf.sh ZJ_PROGRAM [RUNS]
set -euo pipefail
zj=${1:?usage: $0 ZJ_PROGRAM [RUNS]}
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

library=
for candidate in /usr/lib/x86_64-linux-gnu/libstdc++.so.6 /usr/lib/x86_64-linux-gnu/libc.so.6 \
                 /usr/lib/*/libstdc++.so.6 /usr/lib/libstdc++.so.6; do
    if [ -f "$candidate" ] && [ "$(readelf -sW "$candidate" | wc -l)" -ge 4096 ]; then
        library=$candidate
        break
    fi
done
[ -n "$library" ] || { echo "no system library with 4096 symbols found" >&2; exit 1; }

{
    echo 'map kind { "zero" 0 "one" 1 "two" 2 "three" 3 }'
    echo 'map flags { "A" 1 : 1 "B" 2 : 2 "C" 4 : 4 "D" 8 : 8 }'
    echo 'def rec {'
    for i in 0 1 2 3; do echo "    n64 map kind \"k$i\""; done
    for i in 0 1 2 3; do echo "    n64 map flags \"f$i\""; done
    echo '}'
    echo 'def main { 4096 rec "records" }'
} > "$work/bench.ini"
python3 - "$work/data.bin" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    for i in range(4096):
        f.write(struct.pack("<8Q", *[(i + j) % 4 for j in range(4)], *[(i * 3 + j) % 16 for j in range(4)]))
PY

zj_run() { "$zj" -i "$work/bench.ini" -p -f records -v+ "$work/data.bin@0" > "$work/zj.out"; }
readelf_run() { readelf -sW "$library" > "$work/readelf.out"; }

zj_run
[ "$(wc -l < "$work/zj.out")" -eq 4096 ] || { echo "unexpected print output" >&2; head -3 "$work/zj.out" >&2; exit 1; }

best() {
    local fn=$1 best_ns= start end ns
    for _ in $(seq "$runs"); do
        start=$(date +%s%N); $fn; end=$(date +%s%N)
        ns=$((end - start))
        if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
    done
    echo "$best_ns"
}

zj_ns=$(best zj_run)
readelf_ns=$(best readelf_run)
echo "zj print of 4096 records: $((zj_ns / 1000)) us"
echo "readelf -sW $library ($(wc -l < "$work/readelf.out") lines): $((readelf_ns / 1000)) us"
awk -v a="$zj_ns" -v b="$readelf_ns" 'BEGIN { r = a / b; printf "ratio: %.2f (limit 1.50)\n", r; exit !(r <= 1.5) }'
