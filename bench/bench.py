#!/usr/bin/env python3
"""Measures mirvo against the tools people use for the same jobs.

Makes its own data under a temporary directory (a text file with LF line ends,
code page 437 text with CR LF line ends, accented words and box drawing, code
page 437 and code page 1252 texts with a given share of bytes from 0x80 up, and
a file of random bytes, the same bytes every time), then runs each
workload's commands in turn, alternating their order from round to round, one
warm-up round and --reps measured rounds, and prints each command's median
wall time and, for each peer, the median of mirvo's per-round ratios to it with
their spread: the ratio of two commands timed in the same round holds better on
a noisy machine than a ratio of medians. Every command writes a regular file in
the temporary directory, removed before each run outside the timing.

It first says which instruction sets the processor has, and for each workload
which kernel of the pass mirvo chose (bench/kernel_of.cpp); where the processor
has more than AVX2, mirvo runs a second time in every round with the choice
capped at AVX2 (MIRVO_ISA=avx2). Last comes the scale recipe: 100,000 small
files in place on every core, through xargs, against unix2dos the same way and
GNU parallel.
"""

import argparse
from html import escape
import filecmp
import glob
import itertools
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MB = 1000 * 1000
BLOCK = 8192

# Letter frequencies of English text, per mille.
LETTERS = "etaoinshrdlcumwfgypbvkjxqz"
LETTER_WEIGHTS = [127, 91, 82, 75, 70, 67, 63, 61, 60, 43, 40, 28, 28, 24, 24, 22, 20, 20, 19,
                  15, 10, 8, 2, 2, 1, 1]


def make_text(path, size, seed):
    """Lines of 4 to 16 words drawn with Zipf weights from a made-up vocabulary
    of English-like letter frequencies, some capitalised and punctuated."""
    rng = random.Random(seed)
    vocabulary = []
    for _ in range(5000):
        length = min(1 + int(rng.expovariate(1 / 4.5)), 14)
        vocabulary.append("".join(rng.choices(LETTERS, LETTER_WEIGHTS, k=length)))
    cumulative = []
    total = 0.0
    for rank in range(len(vocabulary)):
        total += 1.0 / (rank + 1)
        cumulative.append(total)
    written = 0
    with open(path, "wb") as out:
        while written < size:
            words = rng.choices(vocabulary, cum_weights=cumulative, k=200000)
            counts = [rng.randint(4, 16) for _ in range(len(words) // 4)]
            lines = []
            at = 0
            for count in counts:
                line = words[at:at + count]
                if not line:
                    break
                at += count
                line[0] = line[0].capitalize()
                lines.append(" ".join(line) + rng.choice(".,;:?!.."))
            chunk = ("\n".join(lines) + "\n").encode()
            if len(chunk) >= size - written:
                chunk = chunk[:size - written - 1] + b"\n"
            out.write(chunk)
            written += len(chunk)


# Words with the accented letters that code page 437 has, as they stand in
# French, German, Spanish and Scandinavian names and loanwords.
ACCENTED = ["café", "déjà", "résumé", "naïve", "façade", "élève", "Müller", "Größe", "über",
            "Straße", "señor", "niño", "año", "Ångström", "Åse", "fiancée", "Zürich",
            "crème", "brûlée", "père", "mère", "où", "Noël", "Gödel", "Köln", "düsseldorf",
            "mañana", "jalapeño", "coöperate", "Æsir", "smörgåsbord", "à", "très", "ça", "Ñandú"]


def make_cp437_text(path, size, seed):
    """Code page 437 text with CR LF line ends: lines of English-like words with
    an accented word now and then, and tables drawn with box drawing
    characters; about one byte in twelve is above 0x7F. The first 20 MB are
    made, and repeated up to the size."""
    rng = random.Random(seed)
    vocabulary = []
    for _ in range(5000):
        length = min(1 + int(rng.expovariate(1 / 4.5)), 14)
        vocabulary.append("".join(rng.choices(LETTERS, LETTER_WEIGHTS, k=length)))
    weights = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    # About two words in seven are accented.
    share = sum(weights) / 2.5 / len(ACCENTED)
    words_pool = vocabulary + ACCENTED
    cumulative = list(itertools.accumulate(weights + [share] * len(ACCENTED)))
    rules = ["┌┬┐─", "├┼┤─", "└┴┘─", "╔╦╗═", "╠╬╣═", "╚╩╝═"]
    made = []
    written = 0
    with open(path, "wb") as out:
        while written < size:
            if written >= 20 * MB:
                chunk = made[0]
                made.append(made.pop(0))
                if len(chunk) >= size - written:
                    chunk = chunk[:size - written - 2] + b"\r\n"
                out.write(chunk)
                written += len(chunk)
                continue
            words = rng.choices(words_pool, cum_weights=cumulative, k=200000)
            lines = []
            at = 0
            while at < len(words):
                if rng.random() < 0.06:
                    widths = [rng.randint(4, 14) for _ in range(rng.randint(2, 5))]
                    if rng.random() < 0.5:
                        left, mid, right, line = rng.choice(rules)
                        lines.append(left + mid.join(line * w for w in widths) + right)
                    else:
                        cells = [word[:w].ljust(w) for word, w in zip(words[at:], widths)]
                        lines.append("│" + "│".join(cells) + "│")
                    continue
                count = rng.randint(4, 16)
                line = words[at:at + count]
                at += count
                if line[0].isascii():
                    line[0] = line[0].capitalize()
                lines.append(" ".join(line) + rng.choice(".,;:?!.."))
            chunk = ("\r\n".join(lines) + "\r\n").encode("cp437")
            if len(chunk) >= size - written:
                chunk = chunk[:size - written - 2] + b"\r\n"
            made.append(chunk)
            out.write(chunk)
            written += len(chunk)


# What the dense code page 437 texts draw their bytes from 0x80 up from:
# accented letters, box drawing and Greek.
HIGH_BYTES = list(range(0x80, 0xA6)) + list(range(0xB0, 0xE0)) + list(range(0xE0, 0xF0))
# And the code page 1252 texts: the accented letters, the quotation marks and
# dashes (three bytes each in UTF-8), the signs of 0xA0 to 0xBF.
HIGH_BYTES_1252 = (list(range(0xC0, 0x100)) + [0x91, 0x92, 0x93, 0x94, 0x96, 0x97, 0x80] +
                   list(range(0xA0, 0xC0)))


def make_cp437_dense(path, size, seed, share, high_bytes=HIGH_BYTES):
    """Code page 437 text (or another code page's, from its high_bytes) with CR
    LF line ends in which a share of all bytes is from 0x80 up: words of
    English letter frequencies, with letters swapped for accented letters, box
    drawing and Greek at random. The first 4 MB are made, and repeated up to
    the size."""
    rng = random.Random(seed)
    line_length = 70  # on average, without its CR LF
    high_share = share * (line_length + 2) / line_length  # of the bytes that are not CR LF
    letters = [ord(c) for c in LETTERS]
    low_weights = [w * (1 - high_share) * 5 / 6 / 1000 for w in LETTER_WEIGHTS]
    pool = letters + [0x20] + high_bytes
    weights = (low_weights + [(1 - high_share) / 6] +
               [high_share / len(high_bytes)] * len(high_bytes))
    made = bytearray()
    while len(made) < min(size, 4 * MB):
        chars = rng.choices(pool, weights, k=1 << 20)
        at = 0
        while at < len(chars):
            n = rng.randint(line_length // 2, line_length * 3 // 2)
            made += bytes(chars[at:at + n]) + b"\r\n"
            at += n
    with open(path, "wb") as out:
        written = 0
        while written < size:
            chunk = made[:size - written]
            if len(chunk) < len(made):
                chunk = chunk[:-2] + b"\r\n"
            out.write(chunk)
            written += len(chunk)


def make_random(path, size, seed):
    rng = random.Random(seed)
    with open(path, "wb") as out:
        left = size
        while left > 0:
            n = min(left, 16 * MB)
            out.write(rng.randbytes(n))
            left -= n


def write_tables(directory):
    """The tables of the workloads; a table's lines end in CR LF."""
    def table(name, lines):
        with open(os.path.join(directory, name + ".XL"), "wb") as f:
            f.write(b"".join(line + b"\r\n" for line in lines))

    table("ident", [])
    table("upper", [bytes([c]) + b" " + bytes([c - 32]) for c in range(ord("a"), ord("z") + 1)])
    table("dele", [b"e"])
    table("unix2pc", [b"^J ^M^J"])
    # Every byte to 50 bytes. Sources that cannot stand literally at the start
    # of a line (control bytes, the caret, a blank) are written in caret
    # notation; the replacement is 50 letters and digits. A line that begins
    # with # is taken for a comment gone wrong and warned of, so # keeps its
    # byte: the text has none.
    alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    lines = []
    for b in range(256):
        if b == 0x23:
            continue
        if b < 0x1F:
            source = b"^" + bytes([0x40 + b])
        elif b == 0x5E:
            source = b"^_"
        elif b == 0x20:
            source = None
        else:
            source = bytes([b])
        replacement = bytes(alphabet[(b + 7 * i) % len(alphabet)] for i in range(50))
        if source is None:
            lines.append(b" " + replacement)  # a blank is its own separator
        else:
            lines.append(source + b" " + replacement)
    table("expand", lines)
    # Code page 437 to UTF-8, from Python's codec: the 128 bytes from 0x80 up,
    # each to its two or three bytes (none of them a blank or a caret).
    table("utf437", [bytes([b]) + b" " + bytes([b]).decode("cp437").encode("utf-8")
                     for b in range(0x80, 0x100)])


# The targets of the way back and the mend, by the first two words of the
# workload's name and the peer: mirvo's median ratio to it at most this.
TARGETS = {
    ("UTF-8 3%", "floor"): 1.30, ("UTF-8 3%", "iconv"): 0.30,
    ("UTF-8 30%", "floor"): 1.30, ("UTF-8 30%", "iconv"): 0.30,
    ("CR LF", "floor"): 1.20, ("CR LF", "dos2unix -n"): 0.15,
    ("mend line", "mirvo forward"): 1.5, ("mend 437", "mirvo forward"): 1.5,
}

# The environment variable that caps the instruction sets the pass chooses
# from, and the cap the second run of mirvo gets.
ISA_CAP = "MIRVO_ISA"
CAPPED = "avx2"


class Command:
    def __init__(self, name, argv, out, stdin=None, stdout_to_out=False, env=None):
        self.name = name
        self.argv = argv
        self.out = out
        self.stdin = stdin
        self.stdout_to_out = stdout_to_out
        self.env = dict(os.environ, **env) if env else None
        self.times = []

    def run(self, directory):
        if os.path.exists(self.out):
            os.remove(self.out)
        stdin = open(self.stdin, "rb") if self.stdin else subprocess.DEVNULL
        stdout = open(self.out, "wb") if self.stdout_to_out else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            # Standard error is kept aside and shown only for a failure: the
            # dense texts make mirvo warn that -i would leave them alone.
            result = subprocess.run(self.argv, cwd=directory, stdin=stdin, stdout=stdout,
                                    stderr=subprocess.PIPE, env=self.env)
            elapsed = time.perf_counter() - start
        finally:
            if self.stdin:
                stdin.close()
            if self.stdout_to_out:
                stdout.close()
        if result.returncode != 0:
            sys.stderr.buffer.write(result.stderr)
            sys.exit(f"{self.name}: exit status {result.returncode}")
        return elapsed


def dd(infile, out):
    return Command(f"dd bs={BLOCK}", ["dd", f"if={infile}", f"of={out}", f"bs={BLOCK}",
                                      "status=none"], out)


def build_floor(directory):
    """bench/floor.c, linked statically, in directory; None without a C compiler."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if not compiler:
        return None
    floor = os.path.join(directory, "floor")
    subprocess.run([compiler, "-O2", "-static", "-o", floor,
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.c")],
                   check=True)
    return floor


def floor_of(floor, infile, out, out_size=None):
    """The floor program reading infile and writing out_size bytes (infile's
    size when None) to out; [] without it."""
    if floor is None:
        return []
    return [Command("floor", [floor, infile, out] + ([] if out_size is None else [str(out_size)]),
                    out)]


def measure(commands, directory, reps):
    for round_number in range(reps + 1):
        order = commands if round_number % 2 == 0 else commands[::-1]
        for command in order:
            elapsed = command.run(directory)
            if round_number > 0:  # the first round warms up
                command.times.append(elapsed)


def instruction_sets():
    """The processor's name and the instruction sets of its flags that the
    kernels of the pass look for."""
    model, flags = "unknown processor", set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key.strip() == "model name" and model == "unknown processor":
                    model = value.strip()
                if key.strip() == "flags" and not flags:
                    flags = set(value.split())
    except OSError:
        pass
    wanted = ["sse2", "ssse3", "popcnt", "avx2", "bmi1", "bmi2", "avx512f", "avx512bw",
              "avx512vl", "avx512vbmi", "avx512_vbmi2"]
    return model, [flag for flag in wanted if flag in flags]


def has_avx512(flags):
    return all(f in flags for f in ("avx512f", "avx512bw", "avx512vl", "avx512vbmi",
                                    "avx512_vbmi2", "bmi2"))


def kernels_of(kernel_of, tables, directory, env=None, back=False):
    """The kernel mirvo chooses for each table, by name; back: the kernel of
    the way back."""
    if kernel_of is None or not os.path.exists(kernel_of) or not tables:
        return {}
    result = subprocess.run([kernel_of] + (["-r"] if back else []) + [t + ".XL" for t in tables],
                            cwd=directory,
                            capture_output=True, env=dict(os.environ, **(env or {})))
    chosen = {}
    for line in result.stdout.decode().splitlines():
        table, _, kernel = line.rpartition(" ")
        chosen[table[:-3]] = kernel
    return chosen


def make_small_files(root, count, seed):
    """count files of 1 to 10 KB with LF line ends in directories of 1000,
    cut from one text at random places."""
    rng = random.Random(seed)
    make_text(root + ".text", 2 * MB, seed)
    with open(root + ".text", "rb") as f:
        text = f.read()
    os.remove(root + ".text")
    for n in range(count):
        directory = os.path.join(root, f"d{n // 1000:03d}")
        if n % 1000 == 0:
            os.makedirs(directory)
        size = rng.randint(1000, 10000)
        at = rng.randrange(len(text) - size)
        with open(os.path.join(directory, f"f{n:06d}.txt"), "wb") as f:
            f.write(text[at:at + size - 1] + b"\n")


def scale(mirvo, reps, count):
    """The scale recipe: count small files in place over every core, through
    find and xargs, against unix2dos the same way and GNU parallel; each
    command on a fresh copy of the tree, made and removed outside the timing.
    The tree lies in memory (/dev/shm) where there is one: on a disk the file
    system's own work hides what the programs do."""
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(prefix="mirvo-scale-", dir=base) as directory:
        scale_in(mirvo, directory, reps, count)


def scale_in(mirvo, directory, reps, count):
    cores = os.cpu_count() or 1
    master = os.path.join(directory, "many")
    make_small_files(master, count, 5)
    find = f"find many-copy -type f -print0 | xargs -0 -P {cores} -n 1000"
    recipes = [("mirvo, xargs", f"{find} {mirvo} -q -i @unix2pc")]
    if shutil.which("unix2dos"):
        recipes.append(("unix2dos, xargs", f"{find} unix2dos -q"))
    if shutil.which("parallel"):
        recipes.append(("mirvo, parallel -X",
                        f"find many-copy -type f | parallel -X {mirvo} -q -i @unix2pc"))
    times = {name: [] for name, _ in recipes}
    copy = os.path.join(directory, "many-copy")
    for round_number in range(reps + 1):
        order = recipes if round_number % 2 == 0 else recipes[::-1]
        for name, line in order:
            subprocess.run(["cp", "-r", master, copy], check=True)
            start = time.perf_counter()
            subprocess.run(["sh", "-c", line], cwd=directory, check=True)
            elapsed = time.perf_counter() - start
            if round_number == 0:
                shutil.move(copy, f"{copy}-{[r[0] for r in recipes].index(name)}")
            else:
                subprocess.run(["rm", "-rf", copy], check=True)
                times[name].append(elapsed)
    # The warm-up round's trees: every recipe gives the same bytes.
    kept = sorted(glob.glob(copy + "-*"))
    for other in kept[1:]:
        if subprocess.run(["diff", "-rq", kept[0], other], stdout=subprocess.DEVNULL).returncode:
            print(f"THE TREES DIFFER: {kept[0]} and {other}")
    print(f"\nthe scale recipe: {count} files of 1-10 KB in place, @unix2pc, on {cores} cores "
          f"(find ... -print0 | xargs -0 -P {cores} -n 1000), in {directory}, {reps} rounds")
    mine = times["mirvo, xargs"]
    for name, _ in recipes:
        line = f"{name:20} {statistics.median(times[name]):9.3f} s"
        if name == "mirvo, xargs":
            line += f"  {count / statistics.median(mine):,.0f} files/s"
        else:
            ratios = [a / b for a, b in zip(mine, times[name])]
            line += (f"  mirvo, xargs / it {statistics.median(ratios):.2f} "
                     f"({min(ratios):.2f}-{max(ratios):.2f})")
        print(line, flush=True)
    subprocess.run(["rm", "-rf", master] + kept, check=True)


def peak_memory_kb(argv, directory, out=None):
    with open(out or os.devnull, "wb") as stdout:
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=directory,
                                stdout=stdout, stderr=subprocess.PIPE, check=True)
    return int(result.stderr.decode().strip().splitlines()[-1])


def write_chart(chart_path, results, title):
    """An SVG bar chart of the ratios: one bar a workload and command, mirvo's
    time over the command's (below 1: mirvo is faster), with the least and
    greatest round as a whisker and a line at 1."""
    if not chart_path or not results:
        return
    row, left, width, top = 22, 330, 420, 48
    scale_max = max(2.0, max(high for *_, high in results) * 1.05)
    x = lambda ratio: left + width * min(ratio, scale_max) / scale_max
    height = top + row * len(results) + 40
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + width + 70}" '
           f'height="{height}" font-family="sans-serif" font-size="12">',
           f'<text x="10" y="20" font-size="14" font-weight="bold">{escape(title)}</text>',
           f'<text x="10" y="38" fill="#555">mirvo\'s time over the command\'s, median of the '
           f'rounds; below 1, mirvo is faster</text>']
    for i, (workload, command, ratio, low, high) in enumerate(results):
        y = top + i * row
        out.append(f'<text x="{left - 8}" y="{y + 15}" text-anchor="end">'
                   f'{escape(workload)}: {escape(command)}</text>')
        colour = "#3b7dd8" if ratio <= 1 else "#d8833b"
        out.append(f'<rect x="{left}" y="{y + 4}" width="{x(ratio) - left:.1f}" height="14" '
                   f'fill="{colour}"/>')
        out.append(f'<line x1="{x(low):.1f}" y1="{y + 11}" x2="{x(high):.1f}" y2="{y + 11}" '
                   f'stroke="#222"/>')
        out.append(f'<text x="{x(max(ratio, high)) + 6:.1f}" y="{y + 15}">{ratio:.2f}</text>')
    one = x(1.0)
    out.append(f'<line x1="{one:.1f}" y1="{top}" x2="{one:.1f}" y2="{top + row * len(results)}" '
               f'stroke="#000" stroke-dasharray="4 3"/>')
    out.append(f'<text x="{one:.1f}" y="{top + row * len(results) + 16}" '
               f'text-anchor="middle">1</text>')
    out.append("</svg>")
    os.makedirs(os.path.dirname(os.path.abspath(chart_path)), exist_ok=True)
    with open(chart_path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print(f"\nchart of the ratios: {chart_path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mirvo", default="build/release/mirvo")
    parser.add_argument("--reps", type=int, default=9, help="measured rounds (at least 5)")
    parser.add_argument("--runs", type=int, default=1,
                        help="runs of every workload, each a warm-up and --reps rounds; with "
                             "more than one, the figures are the medians of the runs' medians")
    parser.add_argument("--size", type=int, default=200, help="size of the inputs in MB")
    parser.add_argument("--only", help="run only the workloads whose name contains this")
    parser.add_argument("--kernel-of", default=None,
                        help="the build's kernel_of, which names the kernel chosen for a table "
                             "(default: beside --mirvo)")
    parser.add_argument("--files", type=int, default=100000,
                        help="files of the scale recipe (0: leave it out)")
    parser.add_argument("--chart", default="docs/benchmarks.svg",
                        help="where to write an SVG bar chart of the ratios ('' for none)")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=BINARY",
                        help="another build of mirvo to measure beside it in every workload, "
                             "e.g. the build before a change")
    args = parser.parse_args()
    reps = max(args.reps, 5)
    mirvo = os.path.abspath(args.mirvo)
    kernel_of = args.kernel_of or os.path.join(os.path.dirname(mirvo), "kernel_of")
    model, flags = instruction_sets()
    capped = has_avx512(flags)
    print(f"processor: {model}; instruction sets: {' '.join(flags)}")

    if args.only != "scale":
        large_files(args, mirvo, kernel_of, capped)
    if args.files > 0 and (not args.only or args.only in "scale"):
        scale(mirvo, reps, args.files)


def large_files(args, mirvo, kernel_of, capped):
    """The workloads of one large file each."""
    reps = max(args.reps, 5)
    size = args.size * MB
    small = size // 25  # the expansion's input: 8 MB in, 400 MB out
    with tempfile.TemporaryDirectory(prefix="mirvo-bench-") as directory:
        path = lambda name: os.path.join(directory, name)
        print(f"making {args.size} MB of text, of code page 437 and 1252 texts and of random "
              f"bytes in {directory} ...", flush=True)
        make_text(path("text"), size, 1)
        make_random(path("random"), size, 2)
        with open(path("text"), "rb") as f, open(path("small"), "wb") as g:
            g.write(f.read(small))
        make_random(path("big"), 50 * small, 3)
        make_cp437_text(path("cp437"), size, 4)
        for share in (3, 10, 30):
            make_cp437_dense(path(f"cp437-{share}"), size, 4 + share, share / 100)
        for share in (3, 30):
            make_cp437_dense(path(f"cp1252-{share}"), size, 40 + share, share / 100,
                             HIGH_BYTES_1252)
        write_tables(directory)
        for table in ("tex", "utf1252"):
            shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tables",
                                     table + ".XL"), path(table + ".XL"))
        # dd's inputs for the workloads whose output is larger than their input:
        # files of the output's size.
        for name in ("cp437", "cp437-3", "cp437-10", "cp437-30", "cp1252-3", "cp1252-30"):
            with open(path(name + ".utf8"), "wb") as utf8:
                subprocess.run(["iconv", "-f", name.split("-")[0].upper(), "-t", "UTF-8", name],
                               cwd=directory, check=True, stdout=utf8)
        subprocess.run([mirvo, "@tex", "cp437", "cp437.tex"], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL)
        with open(path("text"), "rb") as f:
            text = f.read()
        with open(path("text.dos"), "wb") as f:
            f.write(text.replace(b"\n", b"\r\n"))
        with open(path("text.noe"), "wb") as f:
            f.write(text.replace(b"e", b""))
        # The mixed files of the mend: the first half translated already, the
        # second half not, each cut at a line end.
        half = text.index(b"\n", len(text) // 2) + 1
        with open(path("text.mixed"), "wb") as f:
            f.write(text[:half].replace(b"\n", b"\r\n") + text[half:])
        del text
        with open(path("cp437-30"), "rb") as f:
            raw = f.read()
        half = raw.index(b"\n", len(raw) // 2) + 1
        with open(path("cp437-30.mixed"), "wb") as f:
            f.write(raw[:half].decode("cp437").encode("utf-8") + raw[half:])
        del raw

        def m(table, infile, tag, flags=()):
            command = Command("mirvo", [mirvo, *flags, "@" + table, infile, "m-" + tag],
                              path("m-" + tag))
            command.flags, command.table, command.infile = list(flags), table, infile
            return command

        others = []
        for also in args.also:
            label, _, binary = also.partition("=")
            others.append((label, os.path.abspath(binary)))

        def also(words, infile, tag):
            return [Command(f"mirvo {label}", [binary, *words, infile, f"a{n}-{tag}"],
                            path(f"a{n}-{tag}"))
                    for n, (label, binary) in enumerate(others)]

        workloads = [
            ("identity, text", m("ident", "text", "it"), [dd("text", path("dd-it"))], "text"),
            ("identity, random", m("ident", "random", "ir"), [dd("random", path("dd-ir"))],
             "random"),
            ("upper-casing", m("upper", "text", "up"),
             [dd("text", path("dd-up")),
              Command("tr a-z A-Z", ["tr", "a-z", "A-Z"], path("tr-up"), path("text"), True)],
             "tr-up"),
            ("deletion of e", m("dele", "text", "de"),
             [dd("text.noe", path("dd-de")),
              Command("tr -d e", ["tr", "-d", "e"], path("tr-de"), path("text"), True)],
             "text.noe"),
            ("LF to CR LF", m("unix2pc", "text", "lf"),
             [dd("text.dos", path("dd-lf")),
              Command("unix2dos -n", ["unix2dos", "-q", "-n", "text", "u2d-lf"], path("u2d-lf")),
              Command("sed 's/$/\\r/'", ["sed", "s/$/\\r/", "text"], path("sed-lf"), None, True)],
             "text.dos"),
            ("expansion x50", m("expand", "small", "ex"), [dd("big", path("dd-ex"))], None),
            ("cp437 to UTF-8", m("utf437", "cp437", "u8"),
             [dd("cp437.utf8", path("dd-u8")),
              Command("iconv", ["iconv", "-f", "CP437", "-t", "UTF-8", "cp437"], path("iconv-u8"),
                      None, True)],
             "cp437.utf8"),
            ("cp437 to TeX", m("tex", "cp437", "tx"), [dd("cp437.tex", path("dd-tx"))],
             "cp437.tex"),
        ]
        # The dense texts: code page, share of high bytes, table, tag, name.
        for page, share, table, tag, label in (
                ("cp437", 10, "utf437", "h", "10% high to UTF-8"),
                ("cp437", 30, "utf437", "h", "30% high to UTF-8"),
                ("cp1252", 3, "utf1252", "w", "1252 3% to UTF-8"),
                ("cp1252", 30, "utf1252", "w", "1252 30% to UTF-8")):
            name = f"{page}-{share}"
            workloads.append(
                (label, m(table, name, f"{tag}{share}"),
                 [dd(name + ".utf8", path(f"dd-{tag}{share}")),
                  Command("iconv", ["iconv", "-f", page.upper(), "-t", "UTF-8", name],
                          path(f"iconv-{tag}{share}"), None, True)],
                 name + ".utf8"))
        # The way back and the mend: each against the floor and dd of its
        # output's size, and its peer; the mend against the forward run of
        # the same table.
        for share in (3, 30):
            workloads.append(
                (f"UTF-8 {share}% to 437", m("utf437", f"cp437-{share}.utf8", f"r{share}", ["-r"]),
                 [dd(f"cp437-{share}", path(f"dd-r{share}")),
                  Command("iconv", ["iconv", "-f", "UTF-8", "-t", "CP437", f"cp437-{share}.utf8"],
                          path(f"iconv-r{share}"), None, True)],
                 f"cp437-{share}"))
        workloads += [
            ("CR LF to LF, -r", m("unix2pc", "text.dos", "rl", ["-r", "--keep-unmatched"]),
             [dd("text", path("dd-rl")),
              Command("dos2unix -n", ["dos2unix", "-q", "-n", "text.dos", "d2u-rl"],
                      path("d2u-rl"))],
             "text"),
            ("mend line ends", m("unix2pc", "text.mixed", "ml", ["--mend"]),
             [Command("mirvo forward", [mirvo, "@unix2pc", "text", "fw-ml"], path("fw-ml"))],
             "text.dos"),
            ("mend 437 30%", m("utf437", "cp437-30.mixed", "mu", ["--mend"]),
             [Command("mirvo forward", [mirvo, "@utf437", "cp437-30", "fw-mu"], path("fw-mu"))],
             # Raw bytes of the second half may spell an entry, which the mend
             # keeps: its output is its own.
             None),
        ]
        if args.only:
            workloads = [w for w in workloads if args.only in w[0]]

        def capped_run(mine):
            if not capped:
                return []
            return [Command(f"mirvo {CAPPED} cap", mine.argv[:-1] + ["c-" + mine.argv[-1]],
                            path("c-" + mine.argv[-1]), env={ISA_CAP: CAPPED})]

        def with_floor(mine, peers):
            """The floor beside dd: it reads mirvo's infile and writes as many
            bytes as dd does, the output's size."""
            at = next((n for n, p in enumerate(peers) if p.name.startswith("dd ")), None)
            if at is None:
                return peers
            out_size = os.path.getsize(path(peers[at].argv[1][len("if="):]))
            in_size = os.path.getsize(path(mine.infile))
            tag = mine.out.rsplit("-", 1)[1]
            return (peers[:at + 1] +
                    floor_of(floor, mine.infile, path("fl-" + tag),
                             None if out_size == in_size else out_size) + peers[at + 1:])

        floor = build_floor(directory)
        workloads = [(name, mine,
                      capped_run(mine) +
                      also(mine.flags + ["@" + mine.table], mine.infile,
                           mine.out.rsplit("-", 1)[1]) +
                      with_floor(mine, peers),
                      expected)
                     for name, mine, peers, expected in workloads]
        def chosen_kernels(back):
            tables = sorted({mine.table for _, mine, _, _ in workloads
                             if bool(set(mine.flags) & {"-r", "--mend"}) == back})
            return (kernels_of(kernel_of, tables, directory, back=back),
                    kernels_of(kernel_of, tables, directory, {ISA_CAP: CAPPED}, back=back))

        chosen, chosen_capped = chosen_kernels(False)
        chosen_back, chosen_back_capped = chosen_kernels(True)

        runs = max(args.runs, 1)
        print(f"median wall time of {reps} rounds after a warm-up, commands alternating; "
              f"mirvo / it: the median of the per-round ratios, and their least and greatest"
              + (f"; {runs} runs: the median of the runs' medians, then each run's" if runs > 1
                 else "") + "\n")
        print(f"{'workload':18} {'command':16} {'median s':>9} {'mirvo / it':>11} {'spread':>11}")
        results = []
        for name, mine, peers, expected in workloads:
            commands = [mine] + peers
            medians = {id(command): [] for command in commands}
            ratios = {id(peer): [] for peer in peers}
            run_ratios = {id(peer): [] for peer in peers}
            # The capped run against dd and the floor, in the same rounds.
            capped_run_of = next((p for p in peers if p.name.endswith(" cap")), None)
            bases = [p for p in peers if p.name.startswith("dd ") or p.name == "floor"]
            cap_ratios = {id(base): [] for base in bases}
            cap_run_ratios = {id(base): [] for base in bases}
            for _ in range(runs):
                for command in commands:
                    command.times = []
                measure(commands, directory, reps)
                for command in commands:
                    medians[id(command)].append(statistics.median(command.times))
                for peer in peers:
                    round_ratios = [a / b for a, b in zip(mine.times, peer.times)]
                    ratios[id(peer)] += round_ratios
                    run_ratios[id(peer)].append(statistics.median(round_ratios))
                for base in bases if capped_run_of else []:
                    round_ratios = [a / b for a, b in zip(capped_run_of.times, base.times)]
                    cap_ratios[id(base)] += round_ratios
                    cap_run_ratios[id(base)].append(statistics.median(round_ratios))
            same = ""
            if expected is not None:
                for command in [mine] + [p for p in peers if p.name.startswith("mirvo ")]:
                    if not filecmp.cmp(command.out, path(expected), shallow=False):
                        same += f"   OUTPUT OF {command.name} DIFFERS from {expected}"
            for base in bases[1:]:
                if os.path.getsize(base.out) != os.path.getsize(bases[0].out):
                    same += f"   {base.name} WROTE ANOTHER SIZE than {bases[0].name}"
            table = mine.table
            back = bool(set(mine.flags) & {"-r", "--mend"})
            of, of_capped = (chosen_back, chosen_back_capped) if back else (chosen, chosen_capped)
            kernel = f"   kernel {of[table]}" if table in of else ""
            if capped and table in of_capped:
                kernel += f", capped at {CAPPED} {of_capped[table]}"
            print(f"{name:18} {'mirvo':16} {statistics.median(medians[id(mine)]):9.3f}{same}"
                  f"{kernel}")
            for peer in peers:
                spread = f"{min(ratios[id(peer)]):.2f}-{max(ratios[id(peer)]):.2f}"
                each = ""
                if runs > 1:
                    each = "   " + " ".join(f"{r:.2f}" for r in run_ratios[id(peer)])
                ratio = statistics.median(run_ratios[id(peer)])
                target = TARGETS.get((" ".join(name.split(" ")[:2]), peer.name))
                if target is not None:
                    each += f"   target <= {target:.2f}: {'met' if ratio <= target else 'MISSED'}"
                print(f"{'':18} {peer.name:16} {statistics.median(medians[id(peer)]):9.3f} "
                      f"{ratio:11.2f} {spread:>11}{each}")
                results.append((name, peer.name, ratio, min(ratios[id(peer)]),
                                max(ratios[id(peer)])))
            for base in bases if capped_run_of else []:
                got, each_run = cap_ratios[id(base)], cap_run_ratios[id(base)]
                spread = f"{min(got):.2f}-{max(got):.2f}"
                each = "   " + " ".join(f"{r:.2f}" for r in each_run) if runs > 1 else ""
                label = CAPPED + " cap / " + base.name.split()[0]
                print(f"{'':18} {label:16} {'':9} "
                      f"{statistics.median(each_run):11.2f} {spread:>11}{each}")
            for command in commands:
                if os.path.exists(command.out):
                    os.remove(command.out)

        write_chart(args.chart, results,
                    f"mirvo against dd and its peers, {args.size} MB workloads, {reps} rounds")
        with open(path("k1"), "wb") as f:
            f.write(open(path("text"), "rb").read(1000))
        small_kb = peak_memory_kb([mirvo, "@ident", "k1", "m-k1"], directory)
        large_kb = peak_memory_kb([mirvo, "@ident", "text", "m-mem"], directory)
        with open(path("k1-437"), "wb") as f:
            f.write(open(path("cp437"), "rb").read(1000))
        utf8_small_kb = peak_memory_kb([mirvo, "@utf437", "k1-437", "m-k1"], directory)
        utf8_kb = peak_memory_kb([mirvo, "@utf437", "cp437", "m-mem"], directory)
        iconv_kb = peak_memory_kb(["iconv", "-f", "CP437", "-t", "UTF-8", "cp437"], directory,
                                  path("iconv-mem"))
        back_kb = peak_memory_kb([mirvo, "-r", "@utf437", "cp437-30.utf8", "m-mem"], directory)
        mend_kb = peak_memory_kb([mirvo, "--mend", "@utf437", "cp437-30.mixed", "m-mem"],
                                 directory)
        print(f"\nmirvo peak resident memory: {small_kb} KB on a 1 KB file, "
              f"{large_kb} KB on the {args.size} MB file; for cp437 to UTF-8 {utf8_small_kb} KB "
              f"on 1 KB, {utf8_kb} KB on {args.size} MB (iconv: {iconv_kb} KB); "
              f"-r @utf437 {back_kb} KB, --mend @utf437 {mend_kb} KB on {args.size} MB "
              f"(target: under {2 * 1024} KB)", flush=True)



if __name__ == "__main__":
    main()
