#!/bin/bash
# Times a run of cursor keys in the browser against keys typed to cat, each
# in a pane of a private tmux server. Each key is sent once the answer to
# the one before is on the screen (the browser's position N/4096 on its
# first row; cat's tty echo of the line N), so the time is the sum of round
# trips through the terminal. cat only echoes, so its time is the
# terminal's floor. Prints the median of interleaved runs and the ratio.
#   usage: keys_vs_cat.sh ZJ_PROGRAM [KEYS] [RUNS]
set -euo pipefail
zj=${1:?usage: $0 ZJ_PROGRAM [KEYS] [RUNS]}
count=${2:-100}
runs=${3:-7}
work=$(mktemp -d)
server=zj-keys-bench-$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'def main { 4096 n8 "arr" }\n' >"$work/keys.ini"
head -c 4096 /dev/zero >"$work/keys.bin"
[ "$count" -lt 4096 ] || { echo "at most 4095 keys" >&2; exit 1; }

now() { date +%s%N; }

# Waits until the pane's screen holds text (with grep's options).
wait_for() {
    local pane=$1
    shift
    until tmux -L "$server" capture-pane -p -t "$pane" | grep -q "$@"; do :; done
}

one_zj() {
    tmux -L "$server" new-window -d -n zj "'$zj' -i '$work/keys.ini' -f arr '$work/keys.bin@0'; sleep 600"
    wait_for zj -F "0/4096"
    local start end i
    start=$(now)
    for ((i = 1; i <= count; i++)); do
        tmux -L "$server" send-keys -t zj Down
        wait_for zj -F " $i/4096"
    done
    end=$(now)
    tmux -L "$server" kill-window -t zj
    echo $(((end - start) / 1000))
}

one_cat() {
    tmux -L "$server" new-window -d -n cat "cat >/dev/null; sleep 600"
    local start end i
    start=$(now)
    for ((i = 1; i <= count; i++)); do
        tmux -L "$server" send-keys -t cat "$i" Enter
        wait_for cat -x "$i"
    done
    end=$(now)
    tmux -L "$server" kill-window -t cat
    echo $(((end - start) / 1000))
}

tmux -L "$server" new-session -d -x 80 -y 25 "sleep 3600"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/zj.times"
: >"$work/cat.times"
for ((r = 0; r < runs; r++)); do
    one_zj >>"$work/zj.times"
    one_cat >>"$work/cat.times"
done
zj_us=$(median <"$work/zj.times")
cat_us=$(median <"$work/cat.times")
echo "browser, $count Down keys one after another: $zj_us us"
echo "cat in a pane, $count lines echoed one after another: $cat_us us"
awk -v a="$zj_us" -v b="$cat_us" 'BEGIN { printf "ratio: %.2f (target about 1: the echo floor)\n", a / b }'
