// The shipped tables in tables/, run through the built binary and checked
// against tools of this machine that do the same job on their own: unix2dos
// and dos2unix for the line ends, Python's codecs and iconv for the code
// pages, hand-checked samples for TeX and the screen symbols.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltProgram.h"
#include "TableModel.h"

namespace mirvo::testing {
namespace {

// The full path of a tool on PATH, empty when there is none.
std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (std::filesystem::path(dir) / name).string();
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

#define REQUIRE_TOOL(variable, name)             \
    const std::string variable = FindTool(name); \
    if (variable.empty()) GTEST_SKIP() << name << " is not installed"

// infile through the shipped table, in a directory of its own that holds a
// copy of the table, so the run finds it as a local file.
std::string Translate(const std::string& table, const std::string& input) {
    TempDir dir;
    std::filesystem::copy_file(kTables / (table + ".XL"), dir.Path() / (table + ".XL"));
    dir.Write("in", input);
    const Outcome o = RunIn(dir.Path(), kBinary, {"@" + table, "in", "out"});
    EXPECT_EQ(o.status, 0) << table;
    EXPECT_EQ(o.out, "Using local translation file.\r\nTranslation succesful!\r\n") << table;
    return dir.Read("out");
}

// input through a shell command that reads standard input and writes
// standard output.
std::string Filter(const std::string& command, const std::string& input) {
    TempDir dir;
    dir.Write("in", input);
    const Outcome o = RunIn(dir.Path(), "/bin/sh", {"-c", command + " <in >out"});
    EXPECT_EQ(o.status, 0) << command;
    return dir.Read("out");
}

// Text lines of every length from 0 to 199, enough of them to cross the
// 8192-byte blocks of the reader and writer many times.
std::string LongLfText() {
    std::string text;
    for (int i = 0; text.size() < 40000; ++i) {
        for (int j = 0; j < (i * 37) % 200; ++j) text += static_cast<char>(0x20 + (i + j) % 95);
        text += '\n';
    }
    return text;
}

std::vector<std::string> LfTexts() {
    return {"",
            "\n",
            "\n\n\n",
            "no line end",
            "one\ntwo\n\nfour, no line end",
            "tab\there\n",
            ReadFile(kTables / "model.pas"),
            LongLfText()};
}

// A table to UTF-8: its name, the Python codec it is made from, and the
// name glibc's iconv knows the code page by.
struct UtfCase {
    const char* table;
    const char* codec;
    const char* iconvName;
};

void PrintTo(const UtfCase& c, std::ostream* os) {
    *os << c.table;
}

const UtfCase kUtfTables[] = {
    {"utf437", "cp437", "CP437"},
    {"utf737", "cp737", "CP737"},
    {"utf775", "cp775", "CP775"},
    {"utf850", "cp850", "CP850"},
    {"utf852", "cp852", "CP852"},
    {"utf855", "cp855", "CP855"},
    {"utf857", "cp857", "CP857"},
    {"utf858", "cp858", "CP858"},
    {"utf860", "cp860", "CP860"},
    {"utf861", "cp861", "CP861"},
    {"utf862", "cp862", "CP862"},
    {"utf863", "cp863", "CP863"},
    {"utf864", "cp864", "CP864"},
    {"utf865", "cp865", "CP865"},
    {"utf866", "cp866", "CP866"},
    {"utf869", "cp869", "CP869"},
    {"utf874", "cp874", "CP874"},
    {"utf1250", "cp1250", "CP1250"},
    {"utf1251", "cp1251", "CP1251"},
    {"utf1252", "cp1252", "CP1252"},
    {"utf1253", "cp1253", "CP1253"},
    {"utf1254", "cp1254", "CP1254"},
    {"utf1255", "cp1255", "CP1255"},
    {"utf1256", "cp1256", "CP1256"},
    {"utf1257", "cp1257", "CP1257"},
    {"utf1258", "cp1258", "CP1258"},
    {"utf8859-1", "iso8859_1", "ISO-8859-1"},
    {"utf8859-2", "iso8859_2", "ISO-8859-2"},
    {"utf8859-3", "iso8859_3", "ISO-8859-3"},
    {"utf8859-4", "iso8859_4", "ISO-8859-4"},
    {"utf8859-5", "iso8859_5", "ISO-8859-5"},
    {"utf8859-6", "iso8859_6", "ISO-8859-6"},
    {"utf8859-7", "iso8859_7", "ISO-8859-7"},
    {"utf8859-8", "iso8859_8", "ISO-8859-8"},
    {"utf8859-9", "iso8859_9", "ISO-8859-9"},
    {"utf8859-10", "iso8859_10", "ISO-8859-10"},
    {"utf8859-11", "iso8859_11", "ISO-8859-11"},
    {"utf8859-13", "iso8859_13", "ISO-8859-13"},
    {"utf8859-14", "iso8859_14", "ISO-8859-14"},
    {"utf8859-15", "iso8859_15", "ISO-8859-15"},
    {"utf8859-16", "iso8859_16", "ISO-8859-16"},
    {"utfkoi8r", "koi8_r", "KOI8-R"},
    {"utfkoi8u", "koi8_u", "KOI8-U"},
    {"utfmac", "mac_roman", "MACINTOSH"},
};

TEST(ShippedTables, AreTheOnesTheDocumentationNames) {
    const std::vector<std::string> shipped = ShippedTables();
    const std::set<std::string> names(shipped.begin(), shipped.end());
    std::set<std::string> expected = {"MIRVO.XL", "iso2pc.XL",  "pc2iso.XL", "pc2unix.XL",
                                      "tex.XL",   "unix2pc.XL", "utf437g.XL"};
    for (const UtfCase& c : kUtfTables) expected.insert(std::string(c.table) + ".XL");
    EXPECT_EQ(names, expected);
}

// What the loader would take silently but a table of ours must not hold:
// LF-only line ends (the file would be one line), a 0x1A (the end of the
// file), lines or replacements longer than the loader keeps, and a second
// line for a byte, which would override the first.
TEST(ShippedTables, AreCleanTransfiles) {
    for (const std::string& name : ShippedTables()) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFile(kTables / name);
        EXPECT_EQ(bytes.find('\x1a'), std::string::npos);
        EXPECT_TRUE(bytes.empty() || bytes.ends_with("\r\n"));
        std::set<unsigned char> sources;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            ASSERT_NE(end, std::string::npos);
            const std::string line = bytes.substr(start, end - start);
            start = end + 2;
            SCOPED_TRACE(line);
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos);
            EXPECT_LE(line.size(), 255U);
            const std::optional<fuzz::ModelLine> parsed = fuzz::ModelParseLine(line);
            ASSERT_TRUE(parsed.has_value());
            EXPECT_TRUE(sources.insert(parsed->source).second)
                << "second line for byte " << +parsed->source;
            const std::size_t blank = line.find(' ', 1);
            if (blank == std::string::npos) continue;
            EXPECT_NE(line[blank + 1], ' ');
            EXPECT_LE(parsed->replacement.size(), 50U);
        }
    }
}

TEST(ShippedTables, DefaultTableCopiesEveryByte) {
    const std::string input = AllByteValues(70000);
    EXPECT_EQ(Translate("MIRVO", input), input);
}

TEST(ShippedTables, UnixToPcMatchesUnix2dos) {
    REQUIRE_TOOL(unix2dos, "unix2dos");
    for (const std::string& text : LfTexts()) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string expected = Filter(unix2dos + " -q", text);
        ASSERT_EQ(expected.find('\n') == std::string::npos, text.find('\n') == std::string::npos);
        EXPECT_EQ(Translate("unix2pc", text), expected);
    }
}

TEST(ShippedTables, PcToUnixMatchesDos2unixAndUndoesUnixToPc) {
    REQUIRE_TOOL(dos2unix, "dos2unix");
    std::vector<std::string> texts;
    for (const std::string& text : LfTexts()) texts.push_back(Translate("unix2pc", text));
    texts.push_back("\r\n\r\nblank lines first\r\n");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string expected = Filter(dos2unix + " -q", text);
        EXPECT_EQ(Translate("pc2unix", text), expected);
        EXPECT_EQ(Translate("pc2unix", Translate("unix2pc", expected)), expected);
    }
}

// dos2unix keeps a CR that no LF follows; the table removes every CR.
TEST(ShippedTables, PcToUnixRemovesALoneCrToo) {
    EXPECT_EQ(Translate("pc2unix", "a\rb\r\r\nc\r"), "ab\nc");
}

// Every byte but LF, each followed by an LF: one run of a converter over
// it tells what it makes of each byte, where it keeps LF and writes no LF
// for any other byte.
std::string OneBytePerLine() {
    std::string lines;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n') lines += {static_cast<char>(b), '\n'};
    }
    return lines;
}

// The converted OneBytePerLine() split at its LFs: what each byte became.
std::map<unsigned char, std::string> SplitPerByte(const std::string& converted,
                                                  const std::string& converter) {
    std::map<unsigned char, std::string> result;
    std::size_t start = 0;
    for (int b = 0; b < 256; ++b) {
        if (b == '\n') continue;
        const std::size_t end = converted.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << converter << ": output ends early, before byte " << b;
            break;
        }
        result[static_cast<unsigned char>(b)] = converted.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(start, converted.size()) << converter;
    return result;
}

// For each byte, what iconv makes of it, or nothing where the other set
// lacks its character.
std::map<unsigned char, std::string> IconvBytes(const std::string& iconv, const std::string& from,
                                                const std::string& to) {
    return SplitPerByte(Filter(iconv + " -c -f " + from + " -t " + to, OneBytePerLine()), "iconv");
}

struct CodePageCase {
    const char* table;
    const char* reverse;
    const char* from;
    const char* to;
};

void PrintTo(const CodePageCase& c, std::ostream* os) {
    *os << c.table;
}

class CodePageTable : public ::testing::TestWithParam<CodePageCase> {};

// Every byte whose character both sets have becomes that character's byte
// in the other set; every other byte stays as it is; and the reverse table
// brings the shared bytes back.
TEST_P(CodePageTable, MatchesIconvOnTheSharedBytes) {
    REQUIRE_TOOL(iconv, "iconv");
    const CodePageCase& c = GetParam();
    const std::map<unsigned char, std::string> reference = IconvBytes(iconv, c.from, c.to);
    ASSERT_EQ(reference.size(), 255U);

    const std::string all = AllByteValues(256);
    const std::string translated = Translate(c.table, all);
    ASSERT_EQ(translated.size(), all.size());
    std::string shared;
    int changed = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto b = static_cast<unsigned char>(all[i]);
        SCOPED_TRACE(+b);
        const auto it = reference.find(b);
        const bool isShared = it == reference.end() || !it->second.empty();  // LF is ASCII
        const std::string expected =
            it == reference.end() || it->second.empty() ? std::string(1, all[i]) : it->second;
        EXPECT_EQ(translated.substr(i, 1), expected);
        if (isShared) shared += all[i];
        if (translated[i] != all[i]) ++changed;
    }
    // Both sets share ASCII and 53 further characters; most of those sit at
    // different bytes.
    EXPECT_EQ(shared.size(), 128U + 53U);
    EXPECT_GT(changed, 40);
    EXPECT_EQ(Translate(c.reverse, Translate(c.table, shared)), shared);
}

INSTANTIATE_TEST_SUITE_P(ShippedTables, CodePageTable,
                         ::testing::Values(CodePageCase{"pc2iso", "iso2pc", "CP437", "LATIN1"},
                                           CodePageCase{"iso2pc", "pc2iso", "LATIN1", "CP437"}),
                         [](const auto& info) { return std::string(info.param.table); });

TEST(ShippedTables, TexWritesAccentsAndSigns) {
    // Hand-checked: the code page 437 bytes of the left column, the TeX of
    // the right. The circumflex and the superscript need the caret, which
    // the table writes in caret notation.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Caf\x82 cr\x8ame \x85 la", R"(Caf\'e cr\`eme \`a la)"},
        {"Gr\x94\xe1"
         "e aus M\x81nchen",
         R"(Gr\"o\ss{}e aus M\"unchen)"},
        {"na\x8bve gar\x87on ma\x8ctre", R"(na\"{\i}ve gar\c{c}on ma\^{\i}tre)"},
        {"h\x93tel for\x88t \x8e\x99\x9a", R"(h\^otel for\^et \"A\"O\"U)"},
        {"se\xa4or \xa8Qu\xa0?", R"(se\~nor ?`Qu\'a?)"},
        {"\x86\x8f\x91\x92", R"(\aa{}\AA{}\ae{}\AE{})"},
        {"x\xfd, 20\xf8, \xf1"
         "1, \x9c"
         "5",
         R"(x$^2$, 20$^\circ$, $\pm$1, \pounds{}5)"},
        {"\xe3r\xfd \xf3 \xec", R"($\pi$r$^2$ $\leq$ $\infty$)"},
        // ASCII, TeX's own special characters included, and box drawing
        // stay as they are.
        {"50% & $x_1$ {\\bf} ~^#\xc4\xb3", "50% & $x_1$ {\\bf} ~^#\xc4\xb3"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(Translate("tex", input), expected);
    }
}

// Every code page 437 letter that Latin-1 has as a letter too (iconv tells
// which) gets a TeX form, and every byte the table changes becomes plain
// printable ASCII.
TEST(ShippedTables, TexCoversTheAccentedLetters) {
    REQUIRE_TOOL(iconv, "iconv");
    const std::map<unsigned char, std::string> latin1 = IconvBytes(iconv, "CP437", "LATIN1");
    std::string high;
    for (int b = 0x80; b < 0x100; ++b) high += {static_cast<char>(b), '\n'};
    std::stringstream lines(Translate("tex", high));
    int letters = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        SCOPED_TRACE(b);
        std::string tex;
        ASSERT_TRUE(std::getline(lines, tex));
        const std::string& inLatin1 = latin1.at(static_cast<unsigned char>(b));
        const bool isLetter = inLatin1.size() == 1 &&
                              static_cast<unsigned char>(inLatin1[0]) >= 0xC0 &&
                              inLatin1[0] != '\xd7' && inLatin1[0] != '\xf7';
        if (isLetter) {
            ++letters;
            EXPECT_NE(tex, std::string(1, static_cast<char>(b)));
        }
        if (tex != std::string(1, static_cast<char>(b))) {
            ASSERT_FALSE(tex.empty());
            EXPECT_LE(tex.size(), 50U);
            for (const char c : tex) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << tex;
        }
    }
    EXPECT_EQ(letters, 34);
}

// The UTF-8 encoding of code point cp.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// What the program writes for each byte but LF, through a table that keeps
// LF and writes no LF for any other byte, as every table to UTF-8 does.
std::map<unsigned char, std::string> EntriesThrough(const std::string& table) {
    return SplitPerByte(Translate(table, OneBytePerLine()), table);
}

// For each byte, the UTF-8 of the character Python's codec gives it, or
// nothing where the codec leaves the byte undefined.
std::vector<std::optional<std::string>> PythonEntries(const std::string& python,
                                                      const std::string& codec) {
    static const std::string kScript =
        "import sys\n"
        "for b in range(256):\n"
        "    try:\n"
        "        print(bytes([b]).decode(sys.argv[1]).encode('utf-8').hex())\n"
        "    except UnicodeDecodeError:\n"
        "        print('-')\n";
    TempDir dir;
    const Outcome o = RunIn(dir.Path(), python, {"-c", kScript, codec});
    EXPECT_EQ(o.status, 0) << codec;
    std::vector<std::optional<std::string>> entries;
    std::stringstream lines(o.out);
    for (std::string hex; std::getline(lines, hex);) {
        if (hex == "-") {
            entries.emplace_back();
            continue;
        }
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        entries.emplace_back(bytes);
    }
    EXPECT_EQ(entries.size(), 256U) << codec;
    entries.resize(256);
    return entries;
}

// What a table to UTF-8 gives a byte its code page leaves undefined: the C1
// control of the same number in 0x80-0x9F, U+FFFD elsewhere.
std::string UndefinedByte(unsigned char b) {
    return b >= 0x80 && b <= 0x9F ? Utf8(b) : Utf8(0xFFFD);
}

std::string Hex(const std::string& bytes) {
    std::string s;
    for (const char c : bytes) {
        static const char kDigits[] = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(c);
        s += {kDigits[u >> 4], kDigits[u & 15], ' '};
    }
    return s;
}

class UtfTable : public ::testing::TestWithParam<UtfCase> {};

// Every byte but LF through the program gives what Python's codec gives it,
// or, where the codec leaves the byte undefined, the C1 control or U+FFFD.
TEST_P(UtfTable, MatchesPythonsCodec) {
    REQUIRE_TOOL(python, "python3");
    const UtfCase& c = GetParam();
    const auto codec = PythonEntries(python, c.codec);
    ASSERT_EQ(codec[0x0A], std::optional<std::string>("\n"));
    const std::map<unsigned char, std::string> entries = EntriesThrough(c.table);
    ASSERT_EQ(entries.size(), 255U);
    for (const auto& [b, entry] : entries) {
        SCOPED_TRACE(+b);
        const std::string expected = codec[b] ? *codec[b] : UndefinedByte(b);
        EXPECT_EQ(Hex(entry), Hex(expected));
    }
}

// Where Python's codec and glibc's iconv disagree, the table follows
// Python: Mac Roman 0xC6 is U+2206 INCREMENT there and U+0394 GREEK CAPITAL
// LETTER DELTA in iconv; 0xF0 is U+F8FF there and U+E01E in iconv, both
// private-use code points.
struct Disagreement {
    const char* table;
    unsigned char byte;
};
const Disagreement kPythonWins[] = {{"utfmac", 0xC6}, {"utfmac", 0xF0}};

// Every byte that iconv converts gives what iconv gives, but the few listed
// above; the bytes iconv refuses are the ones the table maps to a C1 control
// or U+FFFD by the undefined-byte rule.
TEST_P(UtfTable, MatchesIconvOnTheDefinedBytes) {
    REQUIRE_TOOL(iconv, "iconv");
    const UtfCase& c = GetParam();
    const std::map<unsigned char, std::string> reference = IconvBytes(iconv, c.iconvName, "UTF-8");
    ASSERT_EQ(reference.size(), 255U);
    const std::map<unsigned char, std::string> entries = EntriesThrough(c.table);
    ASSERT_EQ(entries.size(), 255U);
    int defined = 0;
    for (const auto& [b, entry] : entries) {
        SCOPED_TRACE(+b);
        const std::string& theirs = reference.at(b);
        const bool pythonWins = std::any_of(
            std::begin(kPythonWins), std::end(kPythonWins),
            [&](const Disagreement& d) { return c.table == std::string(d.table) && d.byte == b; });
        if (pythonWins) {
            EXPECT_NE(Hex(entry), Hex(theirs)) << "iconv now agrees; the list above is out of date";
        } else if (theirs.empty()) {
            EXPECT_EQ(Hex(entry), Hex(UndefinedByte(b)));
        } else {
            EXPECT_EQ(Hex(entry), Hex(theirs));
            ++defined;
        }
    }
    EXPECT_GT(defined, 127);
}

INSTANTIATE_TEST_SUITE_P(ShippedTables, UtfTable, ::testing::ValuesIn(kUtfTables),
                         [](const auto& info) {
                             std::string name = info.param.table;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Hand-checked, without Python or iconv: a defined byte, an undefined byte
// inside 0x80-0x9F and one outside it, ASCII, and the one ASCII byte that a
// code page moves elsewhere.
TEST(ShippedTables, UtfTablesKeepTheUndefinedByteRule) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        cases = {
            {"utf1252",
             {{"\x80", Utf8(0x20AC)},
              {"\x81", Utf8(0x81)},
              {"\x9d", Utf8(0x9D)},
              {"caf\xe9", "caf" + Utf8(0xE9)}}},
            {"utf8859-3", {{"\xa5", Utf8(0xFFFD)}, {"\x85", Utf8(0x85)}, {"\xa1", Utf8(0x126)}}},
            {"utf874", {{"\xff", Utf8(0xFFFD)}, {"\x81", Utf8(0x81)}, {"\xa1", Utf8(0xE01)}}},
            {"utf857", {{"\xd5", Utf8(0xFFFD)}, {"\xd6", Utf8(0xCD)}}},
            {"utf864", {{"50%", "50" + Utf8(0x066A)}, {"\xff", Utf8(0xFFFD)}}},
            {"utfmac", {{"\xc6", Utf8(0x2206)}, {"\xf0", Utf8(0xF8FF)}}},
            {"utf437", {{"\x01\x7f\r\n\x1a", "\x01\x7f\r\n\x1a"}}},
        };
    for (const auto& [table, pairs] : cases) {
        for (const auto& [input, expected] : pairs) {
            SCOPED_TRACE(table + ": " + Hex(input));
            EXPECT_EQ(Hex(Translate(table, input)), Hex(expected));
        }
    }
}

// utf437g is utf437 with the screen symbols of code page 437 for the
// control bytes, but TAB, LF, CR, SUB and ESC, and for 0x7F.
TEST(ShippedTables, Utf437gShowsTheScreenSymbols) {
    const std::map<unsigned char, char32_t> symbols = {
        {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x04, 0x2666}, {0x05, 0x2663},
        {0x06, 0x2660}, {0x07, 0x2022}, {0x08, 0x25D8}, {0x0B, 0x2642}, {0x0C, 0x2640},
        {0x0E, 0x266B}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x11, 0x25C4}, {0x12, 0x2195},
        {0x13, 0x203C}, {0x14, 0x00B6}, {0x15, 0x00A7}, {0x16, 0x25AC}, {0x17, 0x21A8},
        {0x18, 0x2191}, {0x19, 0x2193}, {0x1C, 0x221F}, {0x1D, 0x2194}, {0x1E, 0x25B2},
        {0x1F, 0x25BC}, {0x7F, 0x2302},
    };
    const std::map<unsigned char, std::string> plain = EntriesThrough("utf437");
    const std::map<unsigned char, std::string> screen = EntriesThrough("utf437g");
    ASSERT_EQ(plain.size(), 255U);
    ASSERT_EQ(screen.size(), 255U);
    for (const auto& [b, entry] : screen) {
        SCOPED_TRACE(+b);
        const auto symbol = symbols.find(b);
        EXPECT_EQ(Hex(entry), Hex(symbol != symbols.end() ? Utf8(symbol->second) : plain.at(b)));
    }
    for (const unsigned char kept : {0x00, 0x09, 0x0D, 0x1A, 0x1B, 0x20}) {
        EXPECT_EQ(screen.at(kept), std::string(1, static_cast<char>(kept))) << +kept;
    }
    EXPECT_EQ(Translate("utf437g", "\x01 \x03\r\n\x10\x1b[0m\x7f"),
              Utf8(0x263A) + " " + Utf8(0x2665) + "\r\n" + Utf8(0x25BA) + "\x1b[0m" + Utf8(0x2302));
}

// mirvo --show @table in dir, its standard error in the file err there.
Outcome Show(const TempDir& dir, const std::string& table) {
    return RunIn(dir.Path(), kBinary, {"--show", "@" + table}, [] {
        const int fd = open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDERR_FILENO);
        close(fd);
    });
}

// Through the built program: standard output holds the table alone, in the
// form the tables are shipped in, and the table it shows translates every
// byte as the shipped one does.
TEST(ShippedTables, ShowWritesEachAsItIsAndItTranslatesTheSame) {
    const std::string input = AllByteValues(1024);
    int tables = 0;
    for (const std::string& name : ShippedTables()) {
        const std::filesystem::path file = kTables / name;
        const std::string table = file.stem().string();
        SCOPED_TRACE(table);
        TempDir dir;
        std::filesystem::copy_file(file, dir.Path() / name);
        const Outcome shown = Show(dir, table);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(dir.Read("err"), "Using local translation file.\r\n");
        EXPECT_EQ(shown.out, ReadFile(file));
        dir.Write("shown.XL", shown.out);
        dir.Write("in", input);
        EXPECT_EQ(RunIn(dir.Path(), kBinary, {"@shown", "in", "out"}).status, 0);
        EXPECT_EQ(dir.Read("out"), Translate(table, input));
        ++tables;
    }
    EXPECT_GT(tables, 40);
}

TEST(ShippedTables, ShowWarnsOnStandardErrorOnly) {
    TempDir dir;
    dir.Write("mine.XL", "a b\r\nc d\n");
    const Outcome shown = Show(dir, "mine");
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "a b\r\nc d^J\r\n");
    EXPECT_EQ(dir.Read("err"),
              "Using local translation file.\r\n"
              "Warning: mine.XL mixes CR LF and LF line ends: an LF without a CR before it is read "
              "as a byte of its line.\n");
    const Outcome missing = Show(dir, "none");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(dir.Read("err").starts_with(
        "No translation file found! Program aborted.\r\nLooked for none.XL in the current "
        "directory, in "))
        << dir.Read("err");
}

}  // namespace
}  // namespace mirvo::testing
