// The table inspector: the lines the renderer writes, the round trip (the
// written table loads as the same table) over the shipped tables and
// hand-written traps, and each warning about a mistake of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "LineEnd.h"
#include "TestData.h"
#include "run/Run.h"
#include "run/ShowTable.h"
#include "run/TableStep.h"
#include "table/TableLoader.h"
#include "table/TableWriter.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

// Keeps the bytes from blank to 0x7E except the backslash and turns the rest into \x and two hex
// digits, so a failed comparison shows control bytes and high bytes. The backslash is escaped too,
// as \x5c; otherwise the four characters "\x0d" and the single byte 0x0D would print alike and a
// wrong result could compare equal.
std::string Printable(const std::string& bytes) {
    std::string s;
    for (const char c : bytes) {
        // Where char is signed, 0xE9 is negative: the shift below would then give a negative index
        // into kDigits. As unsigned it yields 0xE and 9, thus "\xe9".
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            s += c;
        } else {
            static const char kDigits[] = "0123456789abcdef";
            s += {'\\', 'x', kDigits[u >> 4], kDigits[u & 15]};
        }
    }
    return s;
}

// Puts the lines of the 256 bytes together in ascending order. A byte that maps to itself adds
// nothing, so the identity table gives an empty text.
std::string RenderAll(const TranslationTable& table) {
    std::string out;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        out += RenderTableLine(table, static_cast<std::uint8_t>(b)).View();
    return out;
}

// Loads contents through LoadTable alone, in a new platform and a new table, so the result owes
// nothing to the run that Show makes. Tests compare what Show wrote with what this reads from the
// same input.
TranslationTable LoadBytes(const std::string& contents) {
    FakePlatform platform;
    platform.AddFile("t.XL", contents);
    TranslationTable table;
    // The result holds a value when loading fails, so an empty one is success. EXPECT is used
    // because gtest's ASSERT macros need a function that returns void; after a failure the table
    // is still returned and compared.
    EXPECT_FALSE(LoadTable(platform, "t.XL", testing::TableFileRoom(), table).has_value());
    return table;
}

// Compares the tables by what each byte maps to, not by their text, so files with different line
// ends, order or repeated lines can still count as the same. EXPECT lets the loop go on, so one
// run names each byte that differs.
void ExpectSameTable(const TranslationTable& a, const TranslationTable& b) {
    for (int i = 0; i < 256; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        EXPECT_EQ(Printable(std::string(a.Lookup(byte))), Printable(std::string(b.Lookup(byte))))
            << "entry of byte " << i;
    }
}

// What one run of Show left behind: the exit status, the table bytes on standard output and the
// warnings. Status starts at -1, a value that no test here expects.
struct Shown {
    int status = -1;
    std::string out;
    std::string err;
};

// The table is data: it goes to standard output as bytes, as a translation
// does, not through the message channel.
std::string TableOut(const FakePlatform& platform) {
    // The fake keeps standard output as an entry in files. When there is no such entry the result
    // is empty, so a run that wrote no table compares equal to "".
    return platform.files.count(platform.standardOutputFile)
               ? platform.Contents(platform.standardOutputFile)
               : "";
}

// Takes contents through TakeTable and ShowTable, as the local file t.XL on a new platform. Both
// steps record their outcome in report, from which the status is read at the end.
Shown Show(const std::string& contents) {
    FakePlatform platform;
    platform.AddFile("t.XL", contents);
    // This table, like store and shipped below, lives on from call to call, so a run starts with
    // what the last one left. An entry that loading failed to replace would appear as a difference
    // from the new table of LoadBytes.
    static TranslationTable table;
    Shown shown;
    Reporter report(platform, true);
    // Warnings and read errors still reach err with quiet on, but the notice "Using local
    // translation file." does not, though t.XL is a local file. The expected err texts of the
    // callers depend on this.
    report.Quiet(true);
    RunNames names;
    names.base = "t";
    names.transfile = "t.XL";
    static NameStore store;
    static TableFiles shipped;
    TableTraps traps;
    // The table is shown only after it was taken; on failure report already holds the status and
    // ShowTable must not write a table that was not loaded.
    if (TakeTable(platform, report, names, {store, shipped}, table, traps)) {
        report.Take(ShowTable(platform, report, table));
    }
    shown.status = report.Status();
    shown.out = TableOut(platform);
    shown.err = platform.err;
    // The table must not go through the message channel, and each file opened on the way must be
    // closed again. Checking here covers each call of Show.
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.openHandles, 0);
    return shown;
}

TEST(RenderTableLine, WritesEachByteSoThatItLoadsBack) {
    struct Case {
        std::uint8_t source;
        std::string entry;
        std::string line;
    };
    // A control byte is written as a caret and the byte with 0x40 set: 0x0D gives 0x4D, "^M". For
    // 0x1F this would give "^_", but that pair stands for the caret itself, so 0x1F is written
    // raw, while 0x7F becomes "^?". An empty entry leaves just the source, without a separating
    // blank.
    const Case cases[] = {
        {'a', "a", ""},  // the byte itself needs no line
        {'a', "b", "a b\r\n"},
        {'a', "", "a\r\n"},
        {'a', "b c  ", "a b c  \r\n"},  // inner and trailing blanks stay
        {0x0D, "", "^M\r\n"},
        {0x0A, "\r\n", "^J ^M^J\r\n"},
        {0x1A, "\x1a", ""},
        {0x1A, "x\x1a", "^Z x^Z\r\n"},
        {0x00, std::string("\x1e\x1b\x00", 3), "^@ ^^^[^@\r\n"},
        {'^', "^^", "^_ ^_^_\r\n"},
        {'^', "", "^_\r\n"},
        {'q', "x^", "q x^_\r\n"},
        {'q', "^ ", "q ^_ \r\n"},
        {' ', "_", "  _\r\n"},
        {' ', "", " \r\n"},
        {0x1F, "\x7f\x1f", "\x1f ^?\x1f\r\n"},
        {0x7F, "\t", "^? ^I\r\n"},
        {0xEF, "\xbb\xbf", "\xef \xbb\xbf\r\n"},
        {'x', std::string(50, '\r'),
         "x " +
             [] {
                 std::string s;
                 // Fifty CRs are the longest entry the loader keeps, and each takes two
                 // characters. The line has 2 + 100 + 2 = 104 bytes, so a line buffer sized by the
                 // entry's bytes alone would be too short.
                 for (int i = 0; i < 50; ++i) s += "^M";
                 return s;
             }() +
             "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.line));
        TranslationTable table;
        // Starting from the identity, the single changed entry is the only one that can produce a
        // line, so RenderAll gives exactly that line or nothing.
        table.SetIdentity();
        table.SetEntry(c.source, c.entry);
        EXPECT_EQ(Printable(std::string(RenderTableLine(table, c.source).View())),
                  Printable(c.line));
        EXPECT_TRUE(CanWriteEntry(table, c.source));
        ExpectSameTable(LoadBytes(RenderAll(table)), table);
    }
}

// No table line gives an entry that begins with a blank; its line gives the
// entry without the blanks, and the writer says it cannot do better. The
// blank's own entry needs no line.
TEST(RenderTableLine, AnEntryBeginningWithABlankLosesTheBlank) {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry('a', "  x ");
    table.SetEntry('\t', " ");
    EXPECT_FALSE(CanWriteEntry(table, 'a'));
    EXPECT_FALSE(CanWriteEntry(table, '\t'));
    EXPECT_TRUE(CanWriteEntry(table, ' '));
    // Three blanks follow the a: the separator and the two that begin the entry. Loading skips
    // them together but keeps the trailing one, which leaves "x " below. The tab's entry is
    // nothing but a blank, so it loads as empty and the byte is removed.
    EXPECT_EQ(RenderTableLine(table, 'a').View(), "a   x \r\n");
    EXPECT_EQ(RenderTableLine(table, '\t').View(), "^I  \r\n");
    const TranslationTable loaded = LoadBytes(RenderAll(table));
    EXPECT_EQ(loaded.Lookup('a'), "x ");
    EXPECT_EQ(loaded.Lookup('\t'), "");
}

// Files that a hand-written table can be: each loads, is shown, and the
// shown table loads as the same table; showing that again changes nothing
// and warns of nothing.
TEST(ShowTable, RoundTripOverTraps) {
    // Every byte but "#" (a line for it is a trap) to 50 bytes that run
    // through all values.
    std::string every;
    for (int b = 0; b < 256; ++b) {
        // A line for "#" is accepted but warned about, and the second showing below must give no
        // warning.
        if (b == '#') continue;
        std::string entry;
        // The step 13 is odd, so the 50 bytes of an entry are distinct modulo 256; for b = 0 they
        // begin 1, 14, 27.
        for (int k = 0; k < 50; ++k) entry += static_cast<char>((b * 7 + k * 13 + 1) & 0xFF);
        // A leading blank would be lost on loading. It occurs for b = 41, where 41 * 7 + 1 = 288,
        // and 288 & 0xFF is 0x20.
        if (entry[0] == ' ') entry[0] = 'x';
        every += b == '^'   ? "^_"
                 : b < 0x20 ? std::string{'^', static_cast<char>(b | 0x40)}
                            : std::string(1, static_cast<char>(b));
        every += ' ';
        for (const char c : entry) {
            const auto u = static_cast<unsigned char>(c);
            every += u == '^'   ? "^_"
                     : u < 0x20 ? std::string{'^', static_cast<char>(u | 0x40)}
                                : std::string(1, c);
        }
        every += "\r\n";
    }
    // Some of these collapse when shown. In "the byte itself, then another" the last line for b
    // maps it to itself, so the output is empty; in "the same byte thrice" the last line has no
    // entry, so "a" alone remains.
    const std::vector<std::pair<std::string, std::string>> traps = {
        {"empty", ""},
        {"LF line ends", "a b\nc d\n"},
        {"CR line ends", "a b\rc d\r"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "a b\r\n"},
        {"carets", "^ x\r\n^^ ^^\r\n^_ ^ ^_^\r\nq x^\r\n^M\r\n^J ^M^J\r\n^Z ^z\r\n"},
        {"blanks",
         " xyz\r\n"
         "a   b c  \r\n"
         "b\r\n"
         "c   \r\n"},
        {"the byte itself, then another", "a a\r\nb c\r\nb b\r\n"},
        {"long line", "a " + std::string(300, 'y') + "\r\nb c\r\n"},
        {"cut after caret pairs", "a " + std::string(60, '^') + "\r\n"},
        {"0x1A inside",
         "a b\r\nc d\x1a"
         "e f\r\n"},
        {"empty lines and a caret alone", "\r\n\r\n^\r\n\r\r\na b\r\n"},
        {"the same byte thrice", "a 1\r\na 2\r\na\r\n"},
        {"every byte, 50 bytes each", every},
        {"a tab, 0x1F and 0x7F", "\t x\x7f\r\n\x1f \x1f\r\n\x7f \t\r\n"},
    };
    for (const auto& [name, contents] : traps) {
        SCOPED_TRACE(name);
        const Shown shown = Show(contents);
        EXPECT_EQ(shown.status, 0);
        ExpectSameTable(LoadBytes(shown.out), LoadBytes(contents));
        // The first run's warnings are not checked, since a trap such as the 300 byte entry earns
        // one. Its output is fed back in: the text must come out unchanged and without a warning,
        // so the written form is a fixed point.
        const Shown again = Show(shown.out);
        EXPECT_EQ(Printable(again.out), Printable(shown.out));
        EXPECT_EQ(again.err, "");
    }
}

TEST(ShowTable, RoundTripOverTheShippedTables) {
    int tables = 0;
    for (const std::string& name : testing::ShippedTables()) {
        SCOPED_TRACE(name);
        const std::string contents = testing::ReadFile(testing::kTables / name);
        const Shown shown = Show(contents);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.err, "");
        // Equal tables do not imply equal text, so this check is the weaker one; if it passes and
        // the next fails, only order or notation differs.
        ExpectSameTable(LoadBytes(shown.out), LoadBytes(contents));
        // The shipped tables are written in the same normal form.
        EXPECT_EQ(Printable(shown.out), Printable(contents));
        ++tables;
    }
    // Without this an empty list of shipped tables would skip the loop and pass.
    EXPECT_GT(tables, 0);
}

// Each kind of mistake gives one warning, which names the first line concerned and adds a count if
// there are more. Different kinds are told separately, even about one byte: a line of blanks is
// reported although a later line replaces it.
TEST(ShowTable, WarnsOfEachMistakeOnce) {
    const std::string w = "Warning: t.XL ";
    struct Case {
        std::string name;
        std::string contents;
        std::string err;
    };
    const Case cases[] = {
        {"clean", "a b\r\n^M\r\n", ""},
        {"LF line ends, no CR", "a b\nc d\n", ""},
        {"an LF inside a CR LF file", "a b\nc\r\n",
         w + "mixes CR LF and LF line ends: an LF without a CR before it is read as a byte of "
             "its line." EOL},
        {"blanks only, twice", "a    \r\nb c\r\n^M  \r\n",
         w + "line 1 maps byte 0x61 to blanks only, which are trimmed: the byte is removed (2 such "
             "lines in all)." EOL},
        {"a line given twice and LF line ends, each told", "a  \r\na b\r\nc d\n",
         w +
             "mixes CR LF and LF line ends: an LF without a CR before it is read as a byte of "
             "its line." EOL +
             w + "gives byte 0x61 on line 1 and again on line 2: the later line wins." EOL + w +
             "line 1 maps byte 0x61 to blanks only, which are trimmed: the byte is removed." EOL},
        {"byte order mark",
         "\xef\xbb\xbf"
         "a b\r\n",
         w + "starts with a UTF-8 byte order mark: its first line maps byte 0xEF." EOL},
        // Not on the first line, it is a line for 0xEF without its blank.
        {"byte order mark, not on the first line",
         "x y\r\n\xef\xbb\xbf"
         "a b\r\n",
         w + "line 2 maps byte 0xEF to what follows its first blank, not to the bytes right after "
             "it (a line without a blank removes its byte)." EOL},
        {"a tab after the source", "a\tb\r\n",
         w + "line 1 maps byte 0x61 with a tab after it, but only a blank separates: the tab and "
             "what follows up to a blank are ignored." EOL},
        {"a # line", "# note\r\n",
         w + "line 1 begins with #, which is no comment: the line maps byte 0x23." EOL},
        {"a caret before a digit", "a ^1\r\n",
         w + "line 1 has a caret before byte 0x31, which no caret pair names: the pair is read as "
             "that byte AND 0x1F." EOL},
        {"line of 256 bytes", "x y\r\na" + std::string(205, ' ') + std::string(50, 'z') + "\r\n",
         w + "line 2 is longer than 255 bytes: the rest of the line is ignored." EOL},
        {"line of 255 bytes", "a" + std::string(204, ' ') + std::string(50, 'z') + "\r\n", ""},
        {"entry of 51 bytes", "a " + std::string(51, 'b') + "\r\n",
         w + "line 1 gives byte 0x61 more than 50 bytes: the entry keeps the first 50." EOL},
        {"entry of 50 bytes", "a " + std::string(50, 'b') + "\r\n", ""},
        {"50 caret pairs",
         "a " +
             [] {
                 std::string s;
                 // The limit of 50 applies to the entry after its pairs are read: 100 characters
                 // here, but 50 bytes, so no warning.
                 for (int i = 0; i < 50; ++i) s += "^M";
                 return s;
             }() +
             "\r\n",
         ""},
        {"byte given thrice", "a 1\r\nb 2\r\n^a 3\r\na 4\r\n\r\na\r\n^A\r\n",
         w + "gives byte 0x61 on line 1 and again on line 4: the later line wins (3 such lines in "
             "all)." EOL},
        {"0x1A before the end",
         "a b\r\n\x1a"
         "c d\r\n",
         "Warning: A 0x1A ends t.XL before its last bytes: what follows it is ignored." EOL},
        {"0x1A inside a line", "a b\x1a\r\n",
         "Warning: A 0x1A ends t.XL before its last bytes: what follows it is ignored." EOL},
        {"0x1A last", "a b\r\n\x1a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = Show(c.contents);
        // A mistake in the file is no failure: the status stays 0 and the table is written as
        // loaded.
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.err, c.err);
        ExpectSameTable(LoadBytes(shown.out), LoadBytes(c.contents));
    }
}

TEST(ShowTable, WritesTheTableInByteOrder) {
    // The lines are given out of order, and "b b" maps a byte to itself, so it has no line in the
    // output. The rest follow by source byte: 0x0A, 0x0D, 0x61, 0x7A, 0xE9.
    const Shown shown = Show(
        "z y\r\n^M\r\n\xe9 \xc3\xa9\r\n"
        "a b\r\n^J ^M^J\r\nb b\r\n");
    EXPECT_EQ(Printable(shown.out), Printable("^J ^M^J\r\n^M\r\na b\r\nz y\r\n\xe9 \xc3\xa9\r\n"));
}

TEST(ShowTable, AFileThatCannotBeReadEndsWithStatusOne) {
    FakePlatform platform;
    platform.AddFile("t.XL", "a b\r\n");
    // Show has no way to make a call fail, so this test sets up the same run by hand. The file
    // exists but reading it gives EIO, which tells a read error apart from a missing table.
    platform.Fail(Call::Read, 1, EIO);
    TranslationTable table;
    Reporter report(platform, true);
    report.Quiet(true);
    RunNames names;
    names.base = "t";
    names.transfile = "t.XL";
    NameStore store;
    TableFiles shipped;
    TableTraps traps;
    EXPECT_FALSE(TakeTable(platform, report, names, {store, shipped}, table, traps));
    EXPECT_EQ(report.Status(), 1);
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, "Read error in file: t.XL (Input/output error)" EOL);
    // The file was open when the read failed, so it has to be closed on the error path too.
    EXPECT_EQ(platform.openHandles, 0);
}

// mirvo --show [@transfile]: the table found as a run finds it, nothing but
// the table on standard output.
TEST(ShowTable, FromTheCommandLine) {
    struct Case {
        std::string name;
        std::vector<std::string_view> words;
        int status;
        std::string out;
        std::string err;
    };
    // The name after @ gets .XL added, so "@p.XL" looks for p.XL.XL and earns the hint. Without a
    // name the default MIRVO.XL is taken. A table from the current directory is announced on err,
    // one from beside the program is not.
    const Case cases[] = {
        {"local table", {"--show", "@t"}, 0, "a b\r\n", "Using local translation file.\r\n"},
        {"beside the program", {"--show", "@p"}, 0, "p q\r\n", ""},
        {"the default table", {"--show"}, 0, "m n\r\n", ""},
        {"no such table",
         {"--show", "@none"},
         1,
         "",
         "No translation file found! Program aborted.\r\nLooked for none.XL in the current "
         "directory and in /opt/mirvo/ (beside the program); mirvo --list shows the tables." EOL},
        {"a shipped table's name in capitals", {"--show", "@P"}, 0, "p q\r\n", ""},
        {"a near miss",
         {"--show", "@p.XL"},
         1,
         "",
         "No translation file found! Program aborted.\r\nLooked for p.XL.XL in the current "
         "directory and in /opt/mirvo/ (beside the program): did you mean @p?" EOL},
        {"a word too many", {"--show", "@t", "x"}, 1, "Too many arguments: x" EOL, ""},
        {"no @ before the name", {"--show", "t"}, 1, "Too many arguments: t" EOL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.programPath = "/opt/mirvo/mirvo";
        platform.directories.insert("/opt/mirvo/");
        // The three tables differ in content, so the output alone shows which one the run found.
        platform.AddFile("t.XL", "a b\r\n");
        platform.AddFile("/opt/mirvo/p.XL", "p q\r\n");
        platform.AddFile("/opt/mirvo/MIRVO.XL", "m n\r\n");
        static RunState state;
        // The state is static and shared by the cases; without the reset one case would start with
        // the names and table of the last.
        state = RunState{};
        EXPECT_EQ(RunProgram(platform, state, c.words), c.status);
        // Argument errors arrive on the message channel and the table in the standard output file.
        // Joined, they fit one expected text, and a stray message before a table would make the
        // case fail.
        EXPECT_EQ(platform.out + TableOut(platform), c.out);
        EXPECT_EQ(platform.err, c.err);
    }
}

}  // namespace
}  // namespace mirvo
