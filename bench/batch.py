#!/usr/bin/env python3
"""Many small files in place, and the recipes for GNU parallel.

Makes a tree of 10,000 text files of 1 to 10 KB with LF line ends (a fixed
seed), then measures, each in one process over the whole tree:
`mirvo -q -i @unix2pc FILE...` against `unix2dos -q FILE...` on a copy of the
same tree, and, where a C compiler is found, against replace_loop.c, the
calls each file cannot do without when the file replaced must be the file
read and its access never wider (its directory held open, the file looked
at and opened there following no link, a new file under a random name for
its creator alone, its attributes listed and its mode given, every read
until one of 0 bytes, the rename in that directory) and nothing else: the
file system's own share of the time. Each round starts from fresh copies, made outside the
timing. It
checks that both give the same bytes and keep every file's mode, prints the
median wall times and the median of the rounds' ratios, mirvo's peak memory over 100 and over
10,000 files, and, where GNU parallel is installed, the time of its two
recipes against one run: many files over all cores (`parallel -X`) and one
large file cut into blocks (`parallel --pipepart`).
"""

import argparse
import filecmp
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILES = 10000
DIRECTORIES = 100
MB = 1000 * 1000


def make_tree(root, seed):
    """FILES files in DIRECTORIES directories, 1 to 10 KB each, lines of
    words with LF line ends; one file in four gets mode 640, one in eight 600."""
    rng = random.Random(seed)
    words = ["".join(rng.choices("etaoinshrdlcumwfgypbvkjxqz", k=rng.randint(1, 9)))
             for _ in range(2000)]
    names = []
    for n in range(FILES):
        directory = os.path.join(root, f"d{n % DIRECTORIES:02d}")
        os.makedirs(directory, exist_ok=True)
        name = os.path.join(f"d{n % DIRECTORIES:02d}", f"f{n:05d}.txt")
        size = rng.randint(1000, 10000)
        lines = []
        length = 0
        while length < size:
            line = " ".join(rng.choices(words, k=rng.randint(3, 14)))
            lines.append(line)
            length += len(line) + 1
        data = ("\n".join(lines) + "\n").encode()[:size - 1] + b"\n"
        path = os.path.join(root, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o600 if n % 8 == 0 else 0o640 if n % 4 == 0 else 0o644)
        names.append(name)
    return names


def copy_tree(source, target):
    """A fresh copy of source at target. The copies of earlier rounds are not
    removed until the end: this file system passes over the inodes deleted in
    the last few seconds when it makes a new file, so that each file made just
    after a tree of 10,000 was removed would cost both tools alike, and the
    harness, not the tool, would be measured."""
    shutil.copytree(source, target, symlinks=True)


def timed(argv, cwd, stdout=subprocess.DEVNULL):
    """The wall time of one run; its standard error (mirvo -i names the table
    it found in the current directory) is not shown."""
    start = time.perf_counter()
    result = subprocess.run(argv, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{argv[0]}: exit status {result.returncode}")
    return elapsed


def same_trees(a, b, names):
    for name in names:
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if not filecmp.cmp(pa, pb, shallow=False):
            return f"{name}: the bytes differ"
        if os.stat(pa).st_mode != os.stat(pb).st_mode:
            return f"{name}: the modes differ"
    return None


def peak_memory_kb(argv, cwd):
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(result.stderr.decode().strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mirvo", default="build/release/mirvo")
    parser.add_argument("--reps", type=int, default=7, help="measured rounds (at least 3)")
    parser.add_argument("--large", type=int, default=200, help="size of the large file in MB")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=BINARY",
                        help="another build of mirvo, timed in the same rounds")
    args = parser.parse_args()
    reps = max(args.reps, 3)
    mirvo = os.path.abspath(args.mirvo)
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tables", "unix2pc.XL")

    with tempfile.TemporaryDirectory(prefix="mirvo-batch-") as directory:
        origin = os.path.join(directory, "origin")
        names = make_tree(origin, 5)
        shutil.copy(table, os.path.join(origin, "unix2pc.XL"))
        mine = os.path.join(directory, "mirvo")
        theirs = os.path.join(directory, "unix2dos")
        mirvo_argv = [mirvo, "-q", "-i", "@unix2pc"] + names
        unix2dos_argv = ["unix2dos", "-q"] + names
        commands = [("mirvo", mirvo_argv), ("unix2dos", unix2dos_argv)]
        for also in args.also:
            label, _, binary = also.partition("=")
            commands.append((label, [os.path.abspath(binary)] + mirvo_argv[1:]))
        compiler = shutil.which("cc") or shutil.which("gcc")
        if compiler:
            loop = os.path.join(directory, "replace_loop")
            subprocess.run([compiler, "-O2", "-o", loop,
                            os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         "replace_loop.c")], check=True)
            commands.append(("loop", [loop] + names))
        times = {label: [] for label, _ in commands}
        for round_number in range(reps + 1):
            order = commands if round_number % 2 == 0 else commands[::-1]
            for label, argv in order:
                cwd = os.path.join(directory, f"{label}{round_number}")
                copy_tree(origin, cwd)
                elapsed = timed(argv, cwd)
                if round_number > 0:  # the first round warms up
                    times[label].append(elapsed)
        mine = os.path.join(directory, f"mirvo{reps}")
        theirs = os.path.join(directory, f"unix2dos{reps}")
        differs = same_trees(mine, theirs, names)
        mirvo_median = statistics.median(times["mirvo"])

        def ratio(label, to):
            """The median of the rounds' ratios: each round's pair ran back to
            back, so a slow moment of the machine weighs on both alike."""
            return statistics.median(a / b for a, b in zip(times[label], times[to]))

        print(f"{FILES} files of 1-10 KB in place, {reps} rounds after a warm-up, one "
              f"process each; the ratio is the median of the rounds' ratios\n")
        print(f"{'command':34} {'median s':>9} {'/ unix2dos':>11}")
        print(f"{'mirvo -q -i @unix2pc FILE...':34} {mirvo_median:9.3f} "
              f"{ratio('mirvo', 'unix2dos'):11.2f}"
              + (f"   OUTPUT DIFFERS: {differs}" if differs else ""))
        for also in args.also:
            label = also.partition("=")[0]
            other = same_trees(os.path.join(directory, f"{label}{reps}"), theirs, names)
            print(f"{label + ' -q -i @unix2pc FILE...':34} {statistics.median(times[label]):9.3f} "
                  f"{ratio(label, 'unix2dos'):11.2f}   (mirvo / it: "
                  f"{ratio('mirvo', label):.2f})"
                  + (f"   OUTPUT DIFFERS: {other}" if other else ""))
        print(f"{'unix2dos -q FILE...':34} {statistics.median(times['unix2dos']):9.3f} "
              f"{1:11.2f}")
        if "loop" in times:
            print(f"{'the floor: replace_loop FILE...':34} {statistics.median(times['loop']):9.3f} "
                  f"{ratio('loop', 'unix2dos'):11.2f}   (mirvo / it: "
                  f"{ratio('mirvo', 'loop'):.2f})")

        copy_tree(origin, os.path.join(directory, "few"))
        few_kb = peak_memory_kb([mirvo, "-q", "-i", "@unix2pc"] + names[:100],
                                os.path.join(directory, "few"))
        copy_tree(origin, os.path.join(directory, "all"))
        all_kb = peak_memory_kb(mirvo_argv, os.path.join(directory, "all"))
        # The kernel's copy of the argument list: each word, its NUL and its pointer.
        words_kb = sum(len(a) + 1 + 8 for a in mirvo_argv) // 1024
        print(f"\nmirvo peak resident memory: {few_kb} KB over 100 files, {all_kb} KB over "
              f"{FILES} files, of which {words_kb} KB are the argument list itself")

        if shutil.which("parallel") is None:
            print("\nGNU parallel is not installed: its recipes are not measured")
            return
        print(f"\nGNU parallel on {os.cpu_count()} cores, median of {reps} runs")
        parallel_times = []
        for round_number in range(reps):
            mine = os.path.join(directory, f"parallel{round_number}")
            copy_tree(origin, mine)
            parallel_times.append(timed(["parallel", "-X", mirvo, "-q", "-i", "@unix2pc",
                                         ":::"] + names, mine))
        differs = same_trees(mine, theirs, names)
        parallel_median = statistics.median(parallel_times)
        print(f"{'many files: one run':34} {mirvo_median:9.3f}")
        print(f"{'many files: parallel -X':34} {parallel_median:9.3f} "
              f"{parallel_median / mirvo_median:11.2f}"
              + (f"   OUTPUT DIFFERS: {differs}" if differs else ""))

        large = os.path.join(directory, "large")
        with open(large, "wb") as out, open(os.path.join(origin, names[0]), "rb") as f:
            chunk = f.read()
            for _ in range(args.large * MB // len(chunk)):
                out.write(chunk)
        shutil.copy(table, os.path.join(directory, "unix2pc.XL"))
        one, split = [], []
        for _ in range(reps):
            one.append(timed([mirvo, "-q", "@unix2pc", "large", "one.out"], directory))
            with open(os.path.join(directory, "split.out"), "wb") as out:
                split.append(timed(["parallel", "--pipepart", "-a", "large", "--recend", "",
                                    "-k", mirvo, "-q", "@unix2pc", "-", "-"], directory,
                                   stdout=out))
        same = filecmp.cmp(os.path.join(directory, "one.out"),
                           os.path.join(directory, "split.out"), shallow=False)
        print(f"{f'one file of {args.large} MB: one run':34} {statistics.median(one):9.3f}")
        print(f"{'one file: parallel --pipepart':34} {statistics.median(split):9.3f} "
              f"{statistics.median(split) / statistics.median(one):11.2f}"
              + ("" if same else "   OUTPUT DIFFERS"))


if __name__ == "__main__":
    main()
