#!/bin/bash
# Peak memory of each program given a long paste of cursor keys, in a pane of
# a private tmux server, against a run that gets only the last keys. The
# peak (VmHWM) is read once the answer to the last key is on the screen and
# before the program quits. "while refreshing" pastes during an auto-refresh,
# which takes no key until a break (sent from outside) ends it, so the keys
# fill all the room the program has for them. Also prints how long the
# keys took to answer.
#   usage: paste_memory.sh ZJ_PROGRAM... (MIB=1 by default)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 ZJ_PROGRAM..." >&2; exit 1; }
mib=${MIB:-1}
work=$(mktemp -d)
server=zj-paste-bench-$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

printf 'def main { 4096 n8 "arr" }\n' >"$work/keys.ini"
head -c 4096 /dev/zero >"$work/keys.bin"

# Steps of 87 keys (Down and Up 43 times, then Down), each one line on; the
# panel has 4096 lines, so a paste may hold at most 4095 steps.
step=$(printf '\033[B\033[A%.0s' $(seq 43); printf '\033[B')
steps=$(((mib * 1048576 + ${#step} - 1) / ${#step}))
[ "$steps" -lt 4096 ] || { echo "at most 1 MiB: the panel has 4096 lines" >&2; exit 1; }
for ((i = 0; i < steps; i++)); do printf '%s' "$step"; done >"$work/paste"
printf '%s' "$step" >"$work/one"

. "$(dirname "$0")/pane.sh"

# One run: prints the peak in KiB and the milliseconds the keys took.
one() {
    local zj=$1 keys=$2 answer=$3 refreshing=$4
    tmux -L "$server" new-window -d -n zj \
        "cd '$work' && sh -c 'echo \$\$ > pid; exec \"\$0\" \"\$@\"' '$zj' -i keys.ini -f arr keys.bin@0; sleep 600"
    wait_for " 0/4096"
    local pid
    pid=$(cat "$work/pid")
    if [ "$refreshing" = yes ]; then
        tmux -L "$server" send-keys -t zj M-u
        wait_for "interval: "
        tmux -L "$server" send-keys -t zj Left Left Left Left Enter
        wait_for "auto-refreshing "
    fi
    local start end
    start=$(now)
    tmux -L "$server" load-buffer -b keys "$work/$keys"
    tmux -L "$server" paste-buffer -d -r -b keys -t zj
    if [ "$refreshing" = yes ]; then
        sleep 3
        kill -QUIT "$pid"
    fi
    wait_for " $answer/4096"
    end=$(now)
    local peak
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    tmux -L "$server" kill-window -t zj
    echo "$peak $(((end - start) / 1000000))"
}

tmux -L "$server" new-session -d -x 132 -y 43 "sleep 3600"
size=$(stat -c %s "$work/paste")
printf '%-10s %-17s %12s %12s %10s %10s\n' program paste "peak KiB" "rise KiB" "keys ms" target
for zj in "$@"; do
    zj=$(readlink -f "$zj")
    for refreshing in no yes; do
        read -r base _ < <(one "$zj" one 1 "$refreshing")
        read -r peak ms < <(one "$zj" paste "$steps" "$refreshing")
        rise=$((peak - base))
        verdict=$([ "$rise" -lt 32768 ] && echo "met" || echo "MISSED")
        what=$([ "$refreshing" = yes ] && echo "while refreshing" || echo "plain")
        printf '%-10s %-17s %12s %12s %10s %10s\n' "$(basename "$zj")" "$what" "$peak" "$rise" "$ms" "<32 MiB $verdict"
    done
done
echo "paste: $size bytes, $steps steps of 87 cursor keys"
