#!/usr/bin/env python3
"""Times ere_grep_count against LC_ALL=C grep -E -c (and with -i, against
grep -i -E -c) counting the matching lines of 100 MB of ordinary text, and
beside grep, where it is installed, rg -c as a second reference.

Usage: bench/regex/compare_grep_text.py BUILD_DIR [RUNS] [--corpus NAME]...
BUILD_DIR is configured with -DZJ_BENCH=ON and has the target ere_grep_count
built. A corpus NAME is one of
  mixed     the licence texts and the prose documents of this machine,
            replicated to 100 MB (kept in BUILD_DIR as ere-prose-100m.txt);
  licences  the licence texts under /usr/share/common-licenses alone,
            replicated to 100 MB (kept as ere-licences-100m.txt);
  or the path of a text file to use as it is.
Without --corpus both made corpora are run; a made corpus is rebuilt when
its file is deleted. The programs run in turn, RUNS times each (default 7);
the table gives the median wall times of whole processes and the ratios to
grep's (below 1 is ahead)."""
import argparse, glob, os, shutil, statistics, subprocess, sys, tempfile, time

PATTERNS = [
    "License",
    "[A-Z][a-z]+ing",
    "alpha|bravo|charlie|delta|echo|foxtrot|golf|hotel|india|juliet",
    "GNU|General|Public|License|Software|Foundation|copyright|warranty|program|modify",
    "(a|b)*c",
    r"[0-9]+\.[0-9]+",
    r"^ +[0-9]+\.",
    "zqxjvwkf",
]
CORPUS_BYTES = 100 * 1000 * 1000
LICENCES = "/usr/share/common-licenses"
PROSE_NAMES = ("copyright", "README", "NEWS", "AUTHORS", "TODO")
PROSE_ENDINGS = (".txt", ".md", ".rst")


def is_text(data):
    return b"\0" not in data and len(data) > 0


def regular_files(files):
    return sorted(f for f in files if os.path.isfile(f) and not os.path.islink(f))


def licence_files():
    return regular_files(glob.glob(os.path.join(LICENCES, "*")))


def mixed_files():
    files = glob.glob(os.path.join(LICENCES, "*"))
    for root, _, names in os.walk("/usr/share/doc"):
        for name in names:
            if name.endswith(".gz"):
                continue
            if name.startswith(PROSE_NAMES) or name.endswith(PROSE_ENDINGS):
                files.append(os.path.join(root, name))
    return regular_files(files)


# The corpora the script makes: file name in BUILD_DIR, source files.
MADE = {
    "mixed": ("ere-prose-100m.txt", mixed_files),
    "licences": ("ere-licences-100m.txt", licence_files),
}


def build_corpus(path, files):
    parts = []
    for f in files:
        try:
            with open(f, "rb") as h:
                data = h.read()
        except OSError:
            continue
        if is_text(data):
            parts.append(data if data.endswith(b"\n") else data + b"\n")
    source = b"".join(parts)
    if not source:
        sys.exit("no text files found to make %s from" % path)
    copies = CORPUS_BYTES // len(source) + 1
    data = (source * copies)[:CORPUS_BYTES]
    cut = data.rfind(b"\n") + 1
    fd, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(path)))
    with os.fdopen(fd, "wb") as h:
        h.write(data[:cut])
    os.replace(temporary, path)


def corpus_path(build, name):
    if name in MADE:
        file_name, files = MADE[name]
        path = os.path.join(build, file_name)
        if not os.path.exists(path):
            build_corpus(path, files())
        return path
    if not os.path.isfile(name):
        sys.exit("no corpus %s: give mixed, licences or a file" % name)
    return name


def timed(command):
    # Output goes through a pipe: grep writing to /dev/null stops at the
    # first match.
    t0 = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    t1 = time.perf_counter()
    return t1 - t0, done.stdout.strip().decode()


def warm(path):
    with open(path, "rb") as h:  # every program reads from the page cache
        while h.read(1 << 24):
            pass


def compare(commands, runs):
    """Median times and the outputs of the commands, run in turn."""
    times = [[] for _ in commands]
    outputs = [set() for _ in commands]
    for _ in range(runs):
        for i, command in enumerate(commands):
            t, out = timed(command)
            times[i].append(t)
            outputs[i].add(out)
    return [statistics.median(t) for t in times], outputs


def row(label, fold, lines, medians):
    g, mine = medians[0], medians[-1]
    r = medians[1] if len(medians) == 3 else None
    print("%-82s %4s %9s %8.3f %8s %8.3f %6.2f %6s" % (
        label, "-i" if fold else "", lines, g, "%.3f" % r if r else "-", mine, mine / g,
        "%.2f" % (r / g) if r else "-"), flush=True)


def run_corpus(ours, rg, corpus, runs):
    warm(corpus)
    print("corpus %s (%d bytes)" % (corpus, os.path.getsize(corpus)))
    print("%-82s %4s %9s %8s %8s %8s %6s %6s" % ("pattern", "case", "lines", "grep_s", "rg_s", "ours_s", "ours/g",
                                                 "rg/g"))
    for fold in (False, True):
        for pattern in PATTERNS:
            case = ["-i"] if fold else []
            commands = [["grep"] + case + ["-E", "-c", "--", pattern, corpus]]
            if rg:
                commands.append([rg] + case + ["-c", "--", pattern, corpus])
            commands.append([ours] + case + [pattern, corpus])
            medians, outputs = compare(commands, runs)
            g, o = outputs[0], outputs[-1]
            row(pattern, fold, min(o), medians)
            if g != o or len(g) != 1:
                print("  counts differ: grep %s, ours %s" % (sorted(g), sorted(o)), file=sys.stderr)
            if rg and outputs[1] != g and outputs[1] != {""}:
                print("  rg counts %s (its case and byte rules differ from grep's)" % sorted(outputs[1]),
                      file=sys.stderr)


def run_long_line(ours, rg, build, runs):
    # One long line: the whole text is one scan for a yes or no.
    line = os.path.join(build, "ere-long-line.txt")
    if not os.path.exists(line):
        fd, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(line)))
        with os.fdopen(fd, "wb") as h:
            h.write(b"a" * (20 * 1000 * 1000) + b"b\n")
        os.replace(temporary, line)
    commands = [["grep", "-E", "-c", "(a*)*b", line]]
    if rg:
        commands.append([rg, "-c", "(a*)*b", line])
    commands.append([ours, "(a*)*b", line])
    medians, _ = compare(commands, runs)
    row("(a*)*b on one line of 20 MB", False, 1, medians)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("build")
    parser.add_argument("runs", nargs="?", type=int, default=7)
    parser.add_argument("--corpus", action="append")
    args = parser.parse_args()
    ours = os.path.join(args.build, "bin", "ere_grep_count")
    if not os.access(ours, os.X_OK):
        sys.exit("no %s: build the target ere_grep_count" % ours)
    rg = shutil.which("rg")
    for name in args.corpus or ["mixed", "licences"]:
        run_corpus(ours, rg, corpus_path(args.build, name), args.runs)
        print()
    run_long_line(ours, rg, args.build, args.runs)


main()
