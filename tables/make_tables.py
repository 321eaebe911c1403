#!/usr/bin/env python3
"""Writes the shipped translation tables into the directory of this script.

    python3 tables/make_tables.py

Each table is a transfile: one line per byte it changes, the source byte,
a blank, then the replacement; control bytes and the caret in caret
notation; every line ended by CR LF. The code-page tables come from
Python's cp437 and latin-1 codecs, the TeX table from the list below.
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent
ENTRY_CAPACITY = 50
LINE_CAPACITY = 255


def caret(b):
    """The caret pair for byte b, or b itself where none is needed."""
    if b == 0x5E:
        return b"^_"
    if b < 0x20 and b != 0x1F:
        return b"^" + bytes([b | 0x40])
    return bytes([b])


def line(source, replacement):
    assert 0 <= source <= 0xFF
    assert len(replacement) <= ENTRY_CAPACITY, replacement
    # Leading blanks of a replacement are trimmed when the table is read.
    assert not replacement.startswith(b" "), replacement
    text = caret(source)
    if replacement:
        text += b" " + b"".join(caret(b) for b in replacement)
    assert len(text) <= LINE_CAPACITY
    return text + b"\r\n"


def single_byte(b, codec):
    try:
        return bytes([b]).decode(codec[0]).encode(codec[1])
    except UnicodeError:
        return None


def code_page_table(codec):
    """Every byte from 0x80 up whose character the other set has too, to its byte there."""
    out = []
    for b in range(0x80, 0x100):
        other = single_byte(b, codec)
        if other is not None and other != bytes([b]):
            out.append(line(b, other))
    return out


# Code page 437 byte: TeX for it. Letters take the accent commands of plain
# TeX and LaTeX; signs without a text command become math; a few signs use
# LaTeX text commands.
TEX = {
    0x80: r"\c{C}",
    0x81: r"\"u",
    0x82: r"\'e",
    0x83: r"\^a",
    0x84: r"\"a",
    0x85: r"\`a",
    0x86: r"\aa{}",
    0x87: r"\c{c}",
    0x88: r"\^e",
    0x89: r"\"e",
    0x8A: r"\`e",
    0x8B: r"\"{\i}",
    0x8C: r"\^{\i}",
    0x8D: r"\`{\i}",
    0x8E: r"\"A",
    0x8F: r"\AA{}",
    0x90: r"\'E",
    0x91: r"\ae{}",
    0x92: r"\AE{}",
    0x93: r"\^o",
    0x94: r"\"o",
    0x95: r"\`o",
    0x96: r"\^u",
    0x97: r"\`u",
    0x98: r"\"y",
    0x99: r"\"O",
    0x9A: r"\"U",
    0x9B: r"\textcent{}",
    0x9C: r"\pounds{}",
    0x9D: r"\textyen{}",
    0x9F: r"$f$",
    0xA0: r"\'a",
    0xA1: r"\'{\i}",
    0xA2: r"\'o",
    0xA3: r"\'u",
    0xA4: r"\~n",
    0xA5: r"\~N",
    0xA6: r"\textordfeminine{}",
    0xA7: r"\textordmasculine{}",
    0xA8: r"?`",
    0xAA: r"$\neg$",
    0xAB: r"$\frac{1}{2}$",
    0xAC: r"$\frac{1}{4}$",
    0xAD: r"!`",
    0xAE: r"\guillemotleft{}",
    0xAF: r"\guillemotright{}",
    0xE0: r"$\alpha$",
    0xE1: r"\ss{}",
    0xE2: r"$\Gamma$",
    0xE3: r"$\pi$",
    0xE4: r"$\Sigma$",
    0xE5: r"$\sigma$",
    0xE6: r"$\mu$",
    0xE7: r"$\tau$",
    0xE8: r"$\Phi$",
    0xE9: r"$\Theta$",
    0xEA: r"$\Omega$",
    0xEB: r"$\delta$",
    0xEC: r"$\infty$",
    0xED: r"$\phi$",
    0xEE: r"$\varepsilon$",
    0xEF: r"$\cap$",
    0xF0: r"$\equiv$",
    0xF1: r"$\pm$",
    0xF2: r"$\geq$",
    0xF3: r"$\leq$",
    0xF6: r"$\div$",
    0xF7: r"$\approx$",
    0xF8: r"$^\circ$",
    0xF9: r"$\cdot$",
    0xFA: r"$\cdot$",
    0xFB: r"$\surd$",
    0xFC: r"$^n$",
    0xFD: r"$^2$",
    0xFF: r"~",
}

TABLES = {
    # LF becomes CR LF.
    "unix2pc.XL": [line(0x0A, b"\r\n")],
    # CR is removed.
    "pc2unix.XL": [line(0x0D, b"")],
    "pc2iso.XL": code_page_table(("cp437", "latin-1")),
    "iso2pc.XL": code_page_table(("latin-1", "cp437")),
    "tex.XL": [line(b, TEX[b].encode("ascii")) for b in sorted(TEX)],
    # The default table: an empty file, so every byte is copied unchanged.
    "MIRVO.XL": [],
}


def main():
    for name, lines in TABLES.items():
        (HERE / name).write_bytes(b"".join(lines))


if __name__ == "__main__":
    main()
