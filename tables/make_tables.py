#!/usr/bin/env python3
"""Writes the shipped translation tables, and the file that describes them,
into the directory of this script, or into DIR.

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
    if b == 0x7F:
        return b"^?"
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

# Table name (after "utf") -> the Python codec, and the code page's name.
UTF_TABLES = {
    "437": ("cp437", "code page 437 (DOS Latin US)"),
    "737": ("cp737", "code page 737 (DOS Greek)"),
    "775": ("cp775", "code page 775 (DOS Baltic Rim)"),
    "850": ("cp850", "code page 850 (DOS Latin 1, Western Europe)"),
    "852": ("cp852", "code page 852 (DOS Latin 2, Central Europe)"),
    "855": ("cp855", "code page 855 (DOS Cyrillic)"),
    "857": ("cp857", "code page 857 (DOS Turkish)"),
    "858": ("cp858", "code page 858 (DOS Latin 1 with the euro sign)"),
    "860": ("cp860", "code page 860 (DOS Portuguese)"),
    "861": ("cp861", "code page 861 (DOS Icelandic)"),
    "862": ("cp862", "code page 862 (DOS Hebrew)"),
    "863": ("cp863", "code page 863 (DOS Canadian French)"),
    "864": ("cp864", "code page 864 (DOS Arabic)"),
    "865": ("cp865", "code page 865 (DOS Nordic)"),
    "866": ("cp866", "code page 866 (DOS Cyrillic Russian)"),
    "869": ("cp869", "code page 869 (DOS Greek 2)"),
    "874": ("cp874", "code page 874 (Windows Thai)"),
    "1250": ("cp1250", "code page 1250 (Windows Central Europe)"),
    "1251": ("cp1251", "code page 1251 (Windows Cyrillic)"),
    "1252": ("cp1252", "code page 1252 (Windows Western Europe)"),
    "1253": ("cp1253", "code page 1253 (Windows Greek)"),
    "1254": ("cp1254", "code page 1254 (Windows Turkish)"),
    "1255": ("cp1255", "code page 1255 (Windows Hebrew)"),
    "1256": ("cp1256", "code page 1256 (Windows Arabic)"),
    "1257": ("cp1257", "code page 1257 (Windows Baltic)"),
    "1258": ("cp1258", "code page 1258 (Windows Vietnamese)"),
    "8859-1": ("iso8859_1", "ISO 8859-1 (Latin-1, Western Europe)"),
    "8859-2": ("iso8859_2", "ISO 8859-2 (Latin-2, Central Europe)"),
    "8859-3": ("iso8859_3", "ISO 8859-3 (Latin-3, South Europe)"),
    "8859-4": ("iso8859_4", "ISO 8859-4 (Latin-4, North Europe)"),
    "8859-5": ("iso8859_5", "ISO 8859-5 (Cyrillic)"),
    "8859-6": ("iso8859_6", "ISO 8859-6 (Arabic)"),
    "8859-7": ("iso8859_7", "ISO 8859-7 (Greek)"),
    "8859-8": ("iso8859_8", "ISO 8859-8 (Hebrew)"),
    "8859-9": ("iso8859_9", "ISO 8859-9 (Latin-5, Turkish)"),
    "8859-10": ("iso8859_10", "ISO 8859-10 (Latin-6, Nordic)"),
    "8859-11": ("iso8859_11", "ISO 8859-11 (Thai)"),
    "8859-13": ("iso8859_13", "ISO 8859-13 (Latin-7, Baltic Rim)"),
    "8859-14": ("iso8859_14", "ISO 8859-14 (Latin-8, Celtic)"),
    "8859-15": ("iso8859_15", "ISO 8859-15 (Latin-9, Western Europe with the euro sign)"),
    "8859-16": ("iso8859_16", "ISO 8859-16 (Latin-10, South-East Europe)"),
    "koi8r": ("koi8_r", "KOI8-R (Russian)"),
    "koi8u": ("koi8_u", "KOI8-U (Ukrainian)"),
    "mac": ("mac_roman", "Mac Roman"),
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

# Table file -> what it does, in a few words (mirvo --list shows them), and
# its lines.
TABLES = {
    "unix2pc.XL": ("LF line ends to CR LF", [line(0x0A, b"\r\n")]),
    "pc2unix.XL": ("CR LF line ends to LF: every CR removed", [line(0x0D, b"")]),
    "pc2iso.XL": ("code page 437 to ISO 8859-1 (Latin-1), the characters both have",
                  code_page_table(("cp437", "latin-1"))),
    "iso2pc.XL": ("ISO 8859-1 (Latin-1) to code page 437, the characters both have",
                  code_page_table(("latin-1", "cp437"))),
    "tex.XL": ("code page 437 accented letters and signs to LaTeX",
               [line(b, TEX[b].encode("ascii")) for b in sorted(TEX)]),
    # An empty file, so every byte is copied unchanged.
    "MIRVO.XL": ("the default table: every byte copied unchanged", []),
    **{f"utf{name}.XL": (f"{what} to UTF-8", utf_table(codec))
       for name, (codec, what) in UTF_TABLES.items()},
    "utf437g.XL": ("code page 437 (DOS Latin US) to UTF-8, control bytes as screen symbols",
                   utf_table("cp437", {b: unicodedata.lookup(name)
                                       for b, name in SCREEN_SYMBOLS.items()})),
}

# Beside the tables: one line per table, its name (without .XL), a blank and
# what it does.
DESCRIPTIONS = "tables.lst"


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    for name, (_, lines) in TABLES.items():
        (out / name).write_bytes(b"".join(lines))
    descriptions = [f"{name.removesuffix('.XL')} {what}\r\n" for name, (what, _) in TABLES.items()]
    (out / DESCRIPTIONS).write_bytes("".join(sorted(descriptions)).encode("ascii"))


if __name__ == "__main__":
    main()
