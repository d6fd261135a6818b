#!/usr/bin/env python3
"""Times ere_grep_count against LC_ALL=C grep -E -c counting the lines that
match patterns with back-references, and rg -c -P beside them where ripgrep
with PCRE2 is installed (its default engine has no back-references).

Usage: bench/regex/compare_grep_backrefs.py BUILD_DIR [RUNS] [TIMEOUT]
BUILD_DIR is configured with -DZJ_BENCH=ON and has the target ere_grep_count
built. The programs run in turn, RUNS times each (default 5); the table gives
the median wall times of whole processes and the ratio ours / grep (below 1
is ahead). A run longer than TIMEOUT seconds (default 600) is cut off and
shown as at least that long. The texts are kept in BUILD_DIR between runs
as ere-backref-*.txt; delete them to rebuild them."""
import glob, os, shutil, statistics, subprocess, sys, tempfile, time

LICENCE_BYTES = 10 * 1000 * 1000


def licence_text():
    parts = []
    for f in sorted(glob.glob("/usr/share/common-licenses/*")):
        if not os.path.isfile(f) or os.path.islink(f):
            continue
        with open(f, "rb") as h:
            data = h.read()
        if data and b"\0" not in data:
            parts.append(data if data.endswith(b"\n") else data + b"\n")
    source = b"".join(parts)
    if not source:
        sys.exit("no licence texts under /usr/share/common-licenses")
    data = (source * (LICENCE_BYTES // len(source) + 1))[:LICENCE_BYTES]
    return data[: data.rfind(b"\n") + 1]


TEXTS = {
    "licences": licence_text,
    "a100bc": lambda: (b"a" * 100 + b"bc\n") * 10000,
    "a2000": lambda: (b"a" * 2000 + b"\n") * 20000,
}

# Pattern, text. The last two cannot match: a line test that walks every
# start of every line takes hours on them.
CASES = [
    (r"(ab|cd)\1", "licences"),
    (r"(a*)b\1c", "a100bc"),
    (r"([a-z]+) \1", "licences"),
    (r"(.)*\1x", "a2000"),
    (r".*z|(x)\1", "a2000"),
]


def text_file(build, name):
    path = os.path.join(build, "ere-backref-%s.txt" % name)
    if not os.path.exists(path):
        fd, temporary = tempfile.mkstemp(dir=build)
        with os.fdopen(fd, "wb") as h:
            h.write(TEXTS[name]())
        os.replace(temporary, path)
    with open(path, "rb") as h:  # every program reads from the page cache
        while h.read(1 << 24):
            pass
    return path


def timed(command, timeout):
    # Output goes through a pipe: grep writing to /dev/null stops at the
    # first match.
    t0 = time.perf_counter()
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"), timeout=timeout)
    except subprocess.TimeoutExpired:
        return timeout, None
    return time.perf_counter() - t0, done.stdout.strip().decode()


def has_rg_pcre2():
    rg = shutil.which("rg")
    if not rg:
        return None
    done = subprocess.run([rg, "--pcre2-version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return rg if done.returncode == 0 and b"is available" in done.stdout else None


def seconds(t, timeout):
    return ">%7.0f" % timeout if t >= timeout else "%8.3f" % t


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 600.0
    ours = os.path.join(build, "bin", "ere_grep_count")
    if not os.access(ours, os.X_OK):
        sys.exit("no %s: build the target ere_grep_count" % ours)
    rg = has_rg_pcre2()
    print("%-14s %-9s %8s %8s %8s %6s%s" % ("pattern", "text", "lines", "grep_s", "ours_s", "ratio",
                                            "     rg_s" if rg else ""))
    for pattern, name in CASES:
        path = text_file(build, name)
        commands = [["grep", "-E", "-c", "--", pattern, path], [ours, pattern, path]]
        if rg:
            commands.append([rg, "-c", "-P", "--", pattern, path])
        times = [[] for _ in commands]
        counts = [set() for _ in commands]
        for _ in range(runs):
            for i, command in enumerate(commands):
                t, count = timed(command, timeout)
                times[i].append(t)
                counts[i].add(count)
            if max(times[1]) >= timeout:
                break  # one cut-off run says enough
        medians = [statistics.median(t) for t in times]
        # rg prints nothing when no line matches.
        shown = [c.pop() if len(c) == 1 else "?" for c in counts]
        row = "%-14s %-9s %8s %s %s %6.2f" % (pattern, name, shown[1] if shown[1] is not None else "-",
                                             seconds(medians[0], timeout), seconds(medians[1], timeout),
                                             medians[1] / medians[0])
        if rg:
            row += " %s" % seconds(medians[2], timeout)
        print(row, flush=True)
        if shown[1] is not None and shown[0] != shown[1]:
            print("  counts differ: grep %s, ours %s" % (shown[0], shown[1]), file=sys.stderr)


main()
