#!/usr/bin/env python3
"""The examples of the user's documents do what their comments say.

    docs_examples_test.py BINARY_DIR DOCUMENT...

Every ```sh block of a document that holds a comment of the form
    # FILE: "bytes"
is run by sh in a temporary directory of its own, with BINARY_DIR (where
the built mirvo and the shipped tables are) first on PATH. Right after the
line of the comment, FILE must hold exactly those bytes: backslash escapes as in C (\\r, \\n, \\t, \\\\,
\\", octal \\ooo), every other character as its UTF-8. A block that fails,
and a document without a single checked block, fail the test.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile

EXPECTATION = re.compile(r'#\s+(\S+):\s+"((?:[^"\\]|\\.)*)"\s*$')
ESCAPES = {"r": b"\r", "n": b"\n", "t": b"\t", "\\": b"\\", '"': b'"'}


def decode(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        octal = re.match(r"[0-7]{1,3}", text[i + 1:])
        if octal:
            out.append(int(octal.group(0), 8))
            i += 1 + len(octal.group(0))
        else:
            out += ESCAPES[text[i + 1]]
            i += 2
    return bytes(out)


def blocks(document):
    """The text of each ```sh block, with the number of its first line."""
    lines = document.read_text(encoding="utf-8").splitlines()
    start = None
    for number, line in enumerate(lines, 1):
        if start is None and line.strip() == "```sh":
            start = number
        elif start is not None and line.strip() == "```":
            yield start, lines[start:number - 1]
            start = None


def check(document, start, lines, binary_dir):
    """None for a block without expectations, "" for one that holds, else what failed."""
    script = []
    expected = []
    for number, line in enumerate(lines, start + 1):
        script.append(line)
        match = EXPECTATION.search(line)
        if match:
            # What FILE holds at this point, kept aside for the comparison.
            snapshot = f".expected-{len(expected)}"
            script.append(f"if [ -f '{match.group(1)}' ]; then cp '{match.group(1)}' {snapshot}; fi")
            expected.append((number, match.group(1), decode(match.group(2)), snapshot))
    if not expected:
        return None
    with tempfile.TemporaryDirectory(prefix="mirvo-docs-") as directory:
        env = dict(os.environ, PATH=binary_dir + os.pathsep + os.environ["PATH"], LC_ALL="C.UTF-8")
        run = subprocess.run(["sh", "-e", "-c", "\n".join(script)], cwd=directory, env=env,
                             capture_output=True)
        if run.returncode != 0:
            return (f"{document}:{start}: the block ends with status {run.returncode}: "
                    f"{run.stderr!r}")
        for number, name, want, snapshot in expected:
            path = pathlib.Path(directory, snapshot)
            if not path.is_file():
                return f"{document}:{number}: {name} was not written"
            if path.read_bytes() != want:
                return f"{document}:{number}: {name} holds {path.read_bytes()!r}, not {want!r}"
    return ""


def main():
    binary_dir, documents = sys.argv[1], [pathlib.Path(p) for p in sys.argv[2:]]
    failures = []
    for document in documents:
        checked = 0
        for start, lines in blocks(document):
            result = check(document, start, lines, binary_dir)
            if result is None:
                continue
            checked += 1
            if result:
                failures.append(result)
        if checked == 0:
            failures.append(f"{document}: no checked example")
        print(f"{document}: {checked} examples run")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
