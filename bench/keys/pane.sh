# Sourced by the paste benchmarks: looks at the pane "zj" of the private tmux
# server named by $server.
now() { date +%s%N; }
screen() { tmux -L "$server" capture-pane -p -t zj; }
# Waits until the pane shows text; gives up after three minutes.
wait_for() {
    local tries=0
    until screen | grep -qF -- "$1"; do
        ((++tries < 3600)) || { echo "never came: $1" >&2; screen >&2; exit 1; }
        sleep 0.05
    done
}
