#!/usr/bin/env python3
"""Times ere_grep_count against LC_ALL=C grep -E -c (and with -i, against
grep -i -E -c) counting the matching lines of 100 MB of ordinary text: the
licence texts and the prose documents of this machine, replicated.

Usage: bench/regex/compare_grep_text.py BUILD_DIR [RUNS]
BUILD_DIR is configured with -DZJ_BENCH=ON and has the target ere_grep_count
built. The two programs run in turn, RUNS times each (default 7); the table
gives the median wall times of whole processes and their ratio (ours / grep,
below 1 is ahead). The corpus is kept in BUILD_DIR between runs as
ere-prose-100m.txt; delete it to rebuild it."""
import glob, os, statistics, subprocess, sys, tempfile, time

PATTERNS = [
    "License",
    "[A-Z][a-z]+ing",
    "alpha|bravo|charlie|delta|echo|foxtrot|golf|hotel|india|juliet",
    "(a|b)*c",
    r"[0-9]+\.[0-9]+",
    r"^ +[0-9]+\.",
    "zqxjvwkf",
]
CORPUS_BYTES = 100 * 1000 * 1000
PROSE_NAMES = ("copyright", "README", "NEWS", "AUTHORS", "TODO")
PROSE_ENDINGS = (".txt", ".md", ".rst")


def is_text(data):
    return b"\0" not in data and len(data) > 0


def source_files():
    files = sorted(glob.glob("/usr/share/common-licenses/*"))
    for root, _, names in os.walk("/usr/share/doc"):
        for name in names:
            if name.endswith(".gz"):
                continue
            if name.startswith(PROSE_NAMES) or name.endswith(PROSE_ENDINGS):
                files.append(os.path.join(root, name))
    return sorted(f for f in files if os.path.isfile(f) and not os.path.islink(f))


def build_corpus(path):
    parts = []
    for f in source_files():
        try:
            with open(f, "rb") as h:
                data = h.read()
        except OSError:
            continue
        if is_text(data):
            parts.append(data if data.endswith(b"\n") else data + b"\n")
    source = b"".join(parts)
    if not source:
        sys.exit("no text files found under /usr/share/common-licenses or /usr/share/doc")
    copies = CORPUS_BYTES // len(source) + 1
    data = (source * copies)[:CORPUS_BYTES]
    cut = data.rfind(b"\n") + 1
    fd, temporary = tempfile.mkstemp(dir=os.path.dirname(path))
    with os.fdopen(fd, "wb") as h:
        h.write(data[:cut])
    os.replace(temporary, path)


def timed(command):
    # Output goes through a pipe: grep writing to /dev/null stops at the
    # first match.
    t0 = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    t1 = time.perf_counter()
    return t1 - t0, done.stdout.strip().decode()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    ours = os.path.join(build, "bin", "ere_grep_count")
    if not os.access(ours, os.X_OK):
        sys.exit("no %s: build the target ere_grep_count" % ours)
    corpus = os.path.join(build, "ere-prose-100m.txt")
    if not os.path.exists(corpus):
        build_corpus(corpus)
    with open(corpus, "rb") as h:  # both programs read from the page cache
        while h.read(1 << 24):
            pass
    print("%-64s %4s %9s %8s %8s %6s" % ("pattern", "case", "lines", "grep_s", "ours_s", "ratio"))
    for fold in (False, True):
        for pattern in PATTERNS:
            grep = ["grep"] + (["-i"] if fold else []) + ["-E", "-c", "--", pattern, corpus]
            mine = [ours] + (["-i"] if fold else []) + [pattern, corpus]
            grep_times, our_times, counts = [], [], set()
            for _ in range(runs):
                t, g = timed(grep)
                grep_times.append(t)
                t, o = timed(mine)
                our_times.append(t)
                counts.add((g, o))
            g_median, o_median = statistics.median(grep_times), statistics.median(our_times)
            g, o = counts.pop()
            print("%-64s %4s %9s %8.3f %8.3f %6.2f" % (pattern, "-i" if fold else "", o, g_median, o_median,
                                                     o_median / g_median), flush=True)
            if g != o or counts:
                print("  counts differ: grep %s, ours %s" % (g, o), file=sys.stderr)
    # One long line: the whole text is one scan for a yes or no.
    line = os.path.join(build, "ere-long-line.txt")
    if not os.path.exists(line):
        fd, temporary = tempfile.mkstemp(dir=os.path.dirname(line))
        with os.fdopen(fd, "wb") as h:
            h.write(b"a" * (20 * 1000 * 1000) + b"b\n")
        os.replace(temporary, line)
    grep_times, our_times = [], []
    for _ in range(runs):
        grep_times.append(timed(["grep", "-E", "-c", "(a*)*b", line])[0])
        our_times.append(timed([ours, "(a*)*b", line])[0])
    g_median, o_median = statistics.median(grep_times), statistics.median(our_times)
    print("%-64s %4s %9s %8.3f %8.3f %6.2f" % ("(a*)*b on one line of 20 MB", "", 1, g_median, o_median,
                                             o_median / g_median))


main()
