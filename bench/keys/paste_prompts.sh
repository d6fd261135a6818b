#!/bin/bash
# How long each program takes to answer a paste of prompt answers ($v, an
# expression, Enter for the value and Enter for "show as:", over and over)
# and how often it writes meanwhile, in a pane of a private tmux server.
# The time runs from the paste to the last answer on the screen; the writes
# are the program's own (syscw of /proc/PID/io) over the same span.
#   usage: paste_prompts.sh ZJ_PROGRAM... (KIB=100 by default)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 ZJ_PROGRAM..." >&2; exit 1; }
kib=${KIB:-100}
work=$(mktemp -d)
server=zj-prompts-bench-$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
sample=$(readlink -f "$(dirname "$0")/../../examples/sample.bin")

: >"$work/paste"
n=0
while [ "$(stat -c %s "$work/paste")" -lt $((kib * 1024)) ]; do
    chunk=""
    for ((i = 0; i < 500; i++, n++)); do chunk+=$(printf '$v\r%d+%d\r\r' "$n" $((3 * n))); done
    printf '%s' "$chunk" >>"$work/paste"
done
# The last answer: the paste may end inside a chunk only at a whole answer.
last=$((4 * (n - 1)))

. "$(dirname "$0")/pane.sh"
writes() { awk '/^syscw:/ { print $2 }' "/proc/$1/io"; }

tmux -L "$server" new-session -d -x 132 -y 43 "sleep 3600"
size=$(stat -c %s "$work/paste")
printf '%-10s %10s %10s %12s\n' program "keys ms" writes target
for zj in "$@"; do
    zj=$(readlink -f "$zj")
    tmux -L "$server" new-window -d -n zj \
        "cd '$work' && sh -c 'echo \$\$ > pid; exec \"\$0\" \"\$@\"' '$zj' '$sample@0'; sleep 600"
    wait_for "members of main"
    pid=$(cat "$work/pid")
    before=$(writes "$pid")
    start=$(now)
    tmux -L "$server" load-buffer -b keys "$work/paste"
    tmux -L "$server" paste-buffer -d -r -b keys -t zj
    wait_for "changed to $last"
    end=$(now)
    count=$(($(writes "$pid") - before))
    tmux -L "$server" kill-window -t zj
    bound=$((kib * 10))
    verdict=$([ "$count" -le "$bound" ] && echo "met" || echo "MISSED")
    printf '%-10s %10s %10s %12s\n' "$(basename "$zj")" $(((end - start) / 1000000)) "$count" "<=$bound $verdict"
done
echo "paste: $size bytes of prompt answers"
