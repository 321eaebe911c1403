// The shipped tables in tables/, run through the built binary and checked
// against tools of this machine that do the same job on their own: unix2dos
// and dos2unix for the line ends, iconv for the code pages, a hand-checked
// sample for TeX.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "E2eHelpers.h"

namespace mirvo::testing {
namespace {

const std::string kBinary = MIRVO_BINARY;
const std::filesystem::path kTables = std::filesystem::path(MIRVO_SOURCE_DIR) / "tables";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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

#define REQUIRE_TOOL(variable, name)                                      \
    const std::string variable = FindTool(name);                          \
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

TEST(ShippedTables, AreTheOnesTheDocumentationNames) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kTables)) {
        if (entry.path().extension() == ".XL") names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"MIRVO.XL", "iso2pc.XL", "pc2iso.XL", "pc2unix.XL",
                                            "tex.XL", "unix2pc.XL"}));
}

// What the loader would take silently but a table of ours must not hold:
// LF-only line ends (the file would be one line), a 0x1A (the end of the
// file), lines or replacements longer than the loader keeps, and a second
// line for a byte, which would override the first.
TEST(ShippedTables, AreCleanTransfiles) {
    for (const auto& entry : std::filesystem::directory_iterator(kTables)) {
        if (entry.path().extension() != ".XL") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = ReadFile(entry.path());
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
            const unsigned char source = line[0] == '^'
                                             ? static_cast<unsigned char>(line.at(1) & 0x1F)
                                             : static_cast<unsigned char>(line[0]);
            EXPECT_TRUE(sources.insert(source).second) << "second line for byte " << +source;
            const std::size_t blank = line.find(' ', 1);
            if (blank == std::string::npos) continue;
            const std::string replacement = line.substr(blank + 1);
            EXPECT_NE(replacement.front(), ' ');
            std::size_t decoded = 0;
            for (std::size_t i = 0; i < replacement.size(); ++i, ++decoded) {
                if (replacement[i] == '^') ++i;
            }
            EXPECT_LE(decoded, 50U);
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

// For each byte, what iconv makes of it, or nothing where the other set
// lacks its character. One byte a line, so that one iconv run tells all.
std::map<unsigned char, std::string> IconvBytes(const std::string& iconv, const std::string& from,
                                                const std::string& to) {
    std::string lines;
    for (int b = 0; b < 256; ++b) {
        if (b != '\n') lines += {static_cast<char>(b), '\n'};
    }
    const std::string converted = Filter(iconv + " -c -f " + from + " -t " + to, lines);
    std::map<unsigned char, std::string> result;
    std::size_t start = 0;
    for (int b = 0; b < 256; ++b) {
        if (b == '\n') continue;
        const std::size_t end = converted.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "iconv output ends early, before byte " << b;
            break;
        }
        result[static_cast<unsigned char>(b)] = converted.substr(start, end - start);
        start = end + 1;
    }
    return result;
}

struct CodePageCase {
    const char* table;
    const char* reverse;
    const char* from;
    const char* to;
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.table; }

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
        const std::string expected = it == reference.end() || it->second.empty()
                                         ? std::string(1, all[i])
                                         : it->second;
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
        {"Gr\x94\xe1" "e aus M\x81nchen", R"(Gr\"o\ss{}e aus M\"unchen)"},
        {"na\x8bve gar\x87on ma\x8ctre", R"(na\"{\i}ve gar\c{c}on ma\^{\i}tre)"},
        {"h\x93tel for\x88t \x8e\x99\x9a", R"(h\^otel for\^et \"A\"O\"U)"},
        {"se\xa4or \xa8Qu\xa0?", R"(se\~nor ?`Qu\'a?)"},
        {"\x86\x8f\x91\x92", R"(\aa{}\AA{}\ae{}\AE{})"},
        {"x\xfd, 20\xf8, \xf1" "1, \x9c" "5", R"(x$^2$, 20$^\circ$, $\pm$1, \pounds{}5)"},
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

}  // namespace
}  // namespace mirvo::testing
