#!/usr/bin/env python3
"""Writes the shipped translation tables into the directory of this script,
or into DIR.

    python3 tables/make_tables.py [DIR]

Each table is a transfile: one line per byte it changes, the source byte,
a blank, then the replacement; control bytes and the caret in caret
notation; every line ended by CR LF. The code-page tables come from
Python's codecs (cp437 and latin-1 both ways, and every code page of
UTF_TABLES to UTF-8), the TeX table from the list below.
"""

import pathlib
import sys
import unicodedata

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


def to_utf8(b, codec):
    """The UTF-8 of the character the code page gives byte b.

    A byte the code page leaves undefined becomes, in 0x80-0x9F, the C1
    control of the same number, so that nothing is lost and the output is
    valid UTF-8; anywhere else it becomes U+FFFD.
    """
    try:
        return bytes([b]).decode(codec).encode("utf-8")
    except UnicodeDecodeError:
        return chr(b if 0x80 <= b <= 0x9F else 0xFFFD).encode("utf-8")


def utf_table(codec, symbols=None):
    """A line for every byte whose UTF-8 is not the byte itself.

    symbols: byte -> character, in place of what the codec gives.
    """
    out = []
    for b in range(0x100):
        utf8 = symbols[b].encode("utf-8") if symbols and b in symbols else to_utf8(b, codec)
        if utf8 != bytes([b]):
            out.append(line(b, utf8))
    return out


# The screen symbols that code page 437 shows for the control bytes, by
# their Unicode names. TAB, LF, CR, SUB (the end-of-file mark) and ESC keep
# their control meaning, so that line ends and escape sequences survive.
SCREEN_SYMBOLS = {
    0x01: "WHITE SMILING FACE",
    0x02: "BLACK SMILING FACE",
    0x03: "BLACK HEART SUIT",
    0x04: "BLACK DIAMOND SUIT",
    0x05: "BLACK CLUB SUIT",
    0x06: "BLACK SPADE SUIT",
    0x07: "BULLET",
    0x08: "INVERSE BULLET",
    0x0B: "MALE SIGN",
    0x0C: "FEMALE SIGN",
    0x0E: "BEAMED EIGHTH NOTES",
    0x0F: "WHITE SUN WITH RAYS",
    0x10: "BLACK RIGHT-POINTING POINTER",
    0x11: "BLACK LEFT-POINTING POINTER",
    0x12: "UP DOWN ARROW",
    0x13: "DOUBLE EXCLAMATION MARK",
    0x14: "PILCROW SIGN",
    0x15: "SECTION SIGN",
    0x16: "BLACK RECTANGLE",
    0x17: "UP DOWN ARROW WITH BASE",
    0x18: "UPWARDS ARROW",
    0x19: "DOWNWARDS ARROW",
    0x1C: "RIGHT ANGLE",
    0x1D: "LEFT RIGHT ARROW",
    0x1E: "BLACK UP-POINTING TRIANGLE",
    0x1F: "BLACK DOWN-POINTING TRIANGLE",
    0x7F: "HOUSE",
}

# Table name (after "utf") -> Python codec.
UTF_TABLES = {
    **{str(n): f"cp{n}" for n in (437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863,
                                  864, 865, 866, 869)},
    **{str(n): f"cp{n}" for n in (874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258)},
    **{f"8859-{n}": f"iso8859_{n}" for n in range(1, 17) if n != 12},
    "koi8r": "koi8_r",
    "koi8u": "koi8_u",
    "mac": "mac_roman",
}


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
    **{f"utf{name}.XL": utf_table(codec) for name, codec in UTF_TABLES.items()},
    "utf437g.XL": utf_table(
        "cp437", {b: unicodedata.lookup(name) for b, name in SCREEN_SYMBOLS.items()}),
}


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    for name, lines in TABLES.items():
        (out / name).write_bytes(b"".join(lines))


if __name__ == "__main__":
    main()
