#!/usr/bin/env python3
"""Small files: what one run of mirvo costs from its start to its end.

Most runs in use are of one small file each: under `find -exec`, in a
Makefile rule, as git's textconv. On a 1 KB text with LF line ends it runs
`mirvo @unix2pc` (the release build, and the package's build when one is
given) in the same rounds as the floor (bench/floor.c, linked statically and
dynamically: open, read, write, close, nothing else), `unix2dos -q -n`,
`tr a-z A-Z`, `iconv -f CP437 -t UTF-8` and `/bin/true`, each run started on
its own, its output file removed outside the timing. Each round runs every
command --runs times in turn, alternating the order, and takes each one's
median; the figures are each command's median over the rounds and the median
of the rounds' ratios. Then the recipe over many files:
`find -exec mirvo @unix2pc {} {}.dos ';'` over 1,000 files of 1 KB against the
same with `unix2dos -n`, the table found beside the program. Last, the peak
memory of one small run.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZE = 1000


def make_small_text(path, seed):
    """SIZE bytes of lines of words, LF line ends."""
    rng = random.Random(seed)
    words = ["".join(rng.choices("etaoinshrdlcumwfgypbvkjxqz", k=rng.randint(1, 9)))
             for _ in range(500)]
    text = b""
    while len(text) < SIZE:
        text += (" ".join(rng.choices(words, k=rng.randint(3, 12))) + "\n").encode()
    with open(path, "wb") as f:
        f.write(text[:SIZE - 1] + b"\n")


class Run:
    """One command: argv, standard input from a file or nothing, standard
    output to a file or to nothing, and the output file it makes."""

    def __init__(self, name, argv, out, stdin=None, stdout_to_out=False, env=None):
        self.name = name
        self.argv = argv
        self.out = out
        self.stdin = stdin
        self.stdout_to_out = stdout_to_out
        self.env = env
        self.path = shutil.which(argv[0]) or argv[0]
        self.medians = []

    def once(self, directory):
        if os.path.exists(self.out):
            os.remove(self.out)
        actions = [(os.POSIX_SPAWN_OPEN, 0, self.stdin or os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_OPEN, 1, self.out if self.stdout_to_out else os.devnull,
                    os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
                   (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
        env = dict(os.environ, **self.env) if self.env else os.environ
        cwd = os.getcwd()
        os.chdir(directory)
        try:
            start = time.perf_counter()
            pid = os.posix_spawn(self.path, self.argv, env, file_actions=actions)
            _, status = os.waitpid(pid, 0)
            elapsed = time.perf_counter() - start
        finally:
            os.chdir(cwd)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{self.name}: exit status {os.waitstatus_to_exitcode(status)}")
        return elapsed


def build_floor(directory, static):
    compiler = shutil.which("cc") or shutil.which("gcc")
    if not compiler:
        return None
    floor = os.path.join(directory, "floor-static" if static else "floor-dynamic")
    subprocess.run([compiler, "-O2"] + (["-static"] if static else []) +
                   ["-o", floor, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                              "floor.c")], check=True)
    return floor


def side_by_side(runs, directory, rounds, each):
    for round_number in range(rounds + 1):
        order = runs if round_number % 2 == 0 else runs[::-1]
        times = {id(run): [] for run in runs}
        for _ in range(each):
            for run in order:
                times[id(run)].append(run.once(directory))
        if round_number > 0:  # the first round warms up
            for run in runs:
                run.medians.append(statistics.median(times[id(run)]))


def ratio(a, b):
    return statistics.median(x / y for x, y in zip(a.medians, b.medians))


def find_recipe(mirvo, directory, rounds, count):
    """find -exec over count files of SIZE bytes, mirvo against unix2dos -n,
    in a directory without a table: mirvo finds the one beside it."""
    directory = os.path.join(directory, "find")
    tree = os.path.join(directory, "tree")
    os.makedirs(tree)
    for n in range(count):
        make_small_text(os.path.join(tree, f"f{n:04d}.txt"), 100 + n)
    recipes = [("mirvo", f"find tree -name '*.txt' -exec {mirvo} @unix2pc {{}} {{}}.dos ';'")]
    if shutil.which("unix2dos"):
        recipes.append(("unix2dos", "find tree -name '*.txt' -exec unix2dos -n {} {}.dos ';'"))
    times = {name: [] for name, _ in recipes}
    for round_number in range(rounds + 1):
        order = recipes if round_number % 2 == 0 else recipes[::-1]
        for name, line in order:
            for made in os.listdir(tree):
                if made.endswith(".dos"):
                    os.remove(os.path.join(tree, made))
            start = time.perf_counter()
            subprocess.run(["sh", "-c", line], cwd=directory, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            if round_number > 0:
                times[name].append(elapsed)
    print(f"\nfind -exec over {count} files of {SIZE} bytes, {rounds} rounds after a warm-up")
    for name, line in recipes:
        text = f"{name:10} {statistics.median(times[name]):8.3f} s"
        if name != "mirvo":
            ratios = [a / b for a, b in zip(times["mirvo"], times[name])]
            text += (f"   mirvo / it {statistics.median(ratios):.2f} "
                     f"({min(ratios):.2f}-{max(ratios):.2f})")
        print(text, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mirvo", default="build/release/mirvo")
    parser.add_argument("--package", default=None,
                        help="the package preset's build of mirvo, measured beside it")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=BINARY",
                        help="another build of mirvo measured beside it")
    parser.add_argument("--reps", type=int, default=15, help="measured rounds")
    parser.add_argument("--runs", type=int, default=20, help="runs of each command a round")
    parser.add_argument("--files", type=int, default=1000, help="files of the find recipe")
    args = parser.parse_args()
    mirvo = os.path.abspath(args.mirvo)
    with tempfile.TemporaryDirectory(prefix="mirvo-small-") as directory:
        path = lambda name: os.path.join(directory, name)
        make_small_text(path("k1"), 1)
        table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tables",
                             "unix2pc.XL")
        shutil.copy(table, path("unix2pc.XL"))
        subprocess.run(["unix2dos", "-q", "-n", "k1", "k1.dos"], cwd=directory, check=True)
        out_size = os.path.getsize(path("k1.dos"))
        runs = [Run("mirvo", [mirvo, "@unix2pc", "k1", "o-mirvo"], path("o-mirvo"))]
        if args.package:
            runs.append(Run("mirvo, package", [os.path.abspath(args.package), "@unix2pc", "k1",
                                               "o-package"], path("o-package")))
        for also in args.also:
            label, _, binary = also.partition("=")
            runs.append(Run(f"mirvo {label}", [os.path.abspath(binary), "@unix2pc", "k1",
                                               f"o-{label}"], path(f"o-{label}")))
        mine = list(runs)
        floor = None
        for static in (True, False):
            built = build_floor(directory, static)
            if built:
                runs.append(Run("floor, " + ("static" if static else "dynamic"),
                                [built, "k1", "o-floor", str(out_size)], path("o-floor")))
                floor = floor or runs[-1]
        peers = [Run("unix2dos -q -n", ["unix2dos", "-q", "-n", "k1", "o-u2d"], path("o-u2d")),
                 Run("tr a-z A-Z", ["tr", "a-z", "A-Z"], path("o-tr"), path("k1"), True),
                 Run("iconv 437 UTF-8", ["iconv", "-f", "CP437", "-t", "UTF-8", "k1"],
                     path("o-iconv"), None, True),
                 Run("/bin/true", ["/bin/true"], path("o-true"))]
        runs += [p for p in peers if shutil.which(p.argv[0])]
        side_by_side(runs, directory, args.reps, args.runs)
        for run in mine:
            with open(run.out, "rb") as f, open(path("k1.dos"), "rb") as g:
                if f.read() != g.read():
                    print(f"OUTPUT OF {run.name} DIFFERS from unix2dos's")
        print(f"one run on a file of {SIZE} bytes, @unix2pc: {args.reps} rounds of "
              f"{args.runs} runs of each command after a warm-up; each command's median, and "
              f"the median of the rounds' ratios\n")
        print(f"{'command':18} {'median us':>10}" +
              "".join(f" {run.name + ' /':>16}" for run in mine))
        for run in runs:
            line = f"{run.name:18} {statistics.median(run.medians) * 1e6:10.0f}"
            for m in mine:
                line += f" {'' if m is run else f'{ratio(m, run):.2f}':>16}"
            print(line, flush=True)
        if floor:
            print(f"\n(the floor: {floor.name}; mirvo / it "
                  + ", ".join(f"{m.name} {ratio(m, floor):.2f}" for m in mine) + ")")
        if args.files > 0:
            find_recipe(mirvo, directory, max(args.reps // 3, 3), args.files)
        with open(os.devnull, "wb") as null:
            result = subprocess.run(["/usr/bin/time", "-f", "%M", mirvo, "@unix2pc", "k1",
                                     "o-mem"], cwd=directory, stdout=null, stderr=subprocess.PIPE,
                                    check=True)
        print(f"\nmirvo peak resident memory on {SIZE} bytes: "
              f"{result.stderr.decode().split()[-1]} KB")


if __name__ == "__main__":
    main()
