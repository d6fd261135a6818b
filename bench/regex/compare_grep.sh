#!/bin/sh
# Times ere_grep_count against grep -E -c on a generated 100 MB text, for a
# literal, a class-and-repetition pattern and an alternation of ten words.
# Usage: bench/regex/compare_grep.sh BUILD_DIR [RUNS]
# (BUILD_DIR configured with -DZJ_BENCH=ON); each program runs RUNS times
# (default 3) and the fastest run counts.
set -eu
build=${1:?build directory}
runs=${2:-3}
prog="$build/bin/ere_grep_count"
[ -x "$prog" ] || { echo "no $prog: build the target ere_grep_count" >&2; exit 1; }
dir=$(mktemp -d /tmp/ere-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
data="$dir/text"
python3 - "$data" <<'PY'
import random, sys
random.seed(8)
letters = "abcdefghijklmnopqrstuvwxyz"
vocab = ["".join(random.choice(letters) for _ in range(random.randint(3, 10))) for _ in range(5000)]
rare = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet", "segfault"]
out = open(sys.argv[1], "w")
size = 0
target = 100 * 1000 * 1000
while size < target:
    lines = []
    for _ in range(10000):
        words = random.choices(vocab, k=random.randint(4, 12))
        r = random.random()
        if r < 0.01:
            words[random.randrange(len(words))] = random.choice(rare)
        elif r < 0.04:
            words[random.randrange(len(words))] = random.choice(vocab).capitalize() + " " + str(random.randint(0, 99999))
        elif r < 0.20:
            words[random.randrange(len(words))] = str(random.randint(0, 9999))
        lines.append(" ".join(words))
    chunk = "\n".join(lines) + "\n"
    out.write(chunk)
    size += len(chunk)
PY
cat "$data" > /dev/null  # both programs read from the page cache
now() { date +%s.%N; }
# Fastest of $runs runs of a command; its output is left in $dir/out.
fastest() {
  best=
  i=0
  while [ $i -lt "$runs" ]; do
    t0=$(now); "$@" > "$dir/out" || true; t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}
printf '%-62s %9s %9s %8s %8s %6s\n' pattern grep ours grep_s ours_s ratio
for pattern in 'segfault' '[A-Z][a-z]+ [0-9]+' 'alpha|bravo|charlie|delta|echo|foxtrot|golf|hotel|india|juliet'; do
  # grep's output goes to a file: on /dev/null it would stop at the first match.
  gs=$(LC_ALL=C fastest grep -E -c -- "$pattern" "$data"); g=$(cat "$dir/out")
  os=$(fastest "$prog" "$pattern" "$data"); o=$(cat "$dir/out")
  printf '%-62s %9s %9s %8.3f %8.3f %6.2f\n' "$pattern" "$g" "$o" "$gs" "$os" "$(echo "$os / $gs" | bc -l)"
  [ "$g" = "$o" ] || echo "  counts differ" >&2
done
