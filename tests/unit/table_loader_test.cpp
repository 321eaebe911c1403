// The transfile format: single lines and their entries, line ends, 0x1A,
// long lines, later lines winning, and files that cannot be read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FakePlatform.h"
#include "table/LoadObserver.h"
#include "table/TableLoader.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

// Checks how the text of a table file becomes the 256 entries of a TranslationTable. The tests go
// from the inside out: CaretCode decodes the byte after a caret, ParseTableLine turns one line
// into a source byte and its replacement, and LoadTable reads a whole file, splits it into lines
// and applies them in order. Load puts a string into a fake file and returns the resulting table,
// and Entry reads one entry back. A byte that no line names keeps itself as its entry, which is
// how the tests see that a line had no effect.
std::string Entry(const TranslationTable& table, char b) {
    return std::string(table.Lookup(static_cast<std::uint8_t>(b)));
}

TranslationTable Load(const std::string& contents) {
    FakePlatform platform;
    platform.AddFile("t.XL", contents);
    TranslationTable table;
    // EXPECT is used here because the fatal ASSERT macros of GoogleTest work only in functions
    // that return void.
    EXPECT_FALSE(LoadTable(platform, "t.XL", testing::TableFileRoom(), table).has_value());
    EXPECT_EQ(platform.openHandles, 0);
    return table;
}

TEST(CaretCode, Table) {
    // Space and underscore both stand for the caret itself, so that a literal caret can be
    // written. The plain AND with 0x1F would give 0x00 and 0x1F for them.
    EXPECT_EQ(CaretCode(' '), 0x5E);
    EXPECT_EQ(CaretCode('_'), 0x5E);
    EXPECT_EQ(CaretCode('@'), 0x00);
    // Letters work in either case, because upper and lower case differ only in a bit that the mask
    // drops: 0x4D and 0x6D both give 0x0D.
    EXPECT_EQ(CaretCode('M'), 0x0D);
    EXPECT_EQ(CaretCode('m'), 0x0D);
    EXPECT_EQ(CaretCode('['), 0x1B);
    EXPECT_EQ(CaretCode('^'), 0x1E);
    EXPECT_EQ(CaretCode('z'), 0x1A);
    // DEL, written ^? as the messages and --show write it.
    EXPECT_EQ(CaretCode('?'), 0x7F);
    // Outside the table: the byte AND 0x1F.
    EXPECT_EQ(CaretCode('1'), 0x11);
    EXPECT_EQ(CaretCode('`'), 0x00);
    EXPECT_EQ(CaretCode(0xFF), 0x1F);
}

TEST(ParseTableLine, SingleLines) {
    struct Case {
        std::string line;
        std::uint8_t source;
        std::string replacement;
    };
    // The source is the first byte or caret pair; the replacement starts after the first run of
    // spaces, counted from the start of the line. So "ab c" drops the b, " xyz" uses its one space
    // as both source and separator, and "x\ty" has no replacement because a tab does not separate.
    // Spaces after the replacement has begun are kept. A caret with nothing after it stays a
    // caret, and a semicolon is a source like any other, not a comment.
    const Case cases[] = {
        {" xyz", ' ', "xyz"},
        {"  xyz", ' ', "xyz"},
        {"x", 'x', ""},
        {"x   ", 'x', ""},
        {"   ", ' ', ""},
        {"ab c", 'a', "c"},
        {"a  b c  ", 'a', "b c  "},
        {"x\ty", 'x', ""},
        {"^M ^M^J", 0x0D, "\r\n"},
        {"^J ^M^J", 0x0A, "\r\n"},
        {"^a x", 0x01, "x"},
        {"^A x", 0x01, "x"},
        {"^z x", 0x1A, "x"},
        {"^Z x", 0x1A, "x"},
        {"^@ x", 0x00, "x"},
        {"^_ x", '^', "x"},
        {"^ x", '^', "x"},
        {"q x^", 'q', "x^"},
        {"q ^^", 'q', "\x1e"},
        {"q ^_^A", 'q', "^\x01"},
        {"q ^ A", 'q', "^A"},
        {"; anything", ';', "anything"},
        {"\xe9 \xc3\xa9", 0xE9, "\xc3\xa9"},
        {"^1 ^9", 0x11, "\x19"},
        {"e \x7f\x1f", 'e', "\x7f\x1f"},
        {"^? ^?", 0x7F, "\x7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "]");
        const auto parsed = ParseTableLine(Text::FirstBytesOf(c.line));
        // A fatal check, since the lines below dereference the result.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->source, c.source);
        EXPECT_EQ(parsed->replacement.View(), c.replacement);
    }
}

// A caret needs a following byte to name a source, so alone it is treated like an empty line and
// not as the caret character.
TEST(ParseTableLine, EmptyLineAndLoneCaretNameNoSource) {
    EXPECT_FALSE(ParseTableLine(Text::FirstBytesOf("")).has_value());
    EXPECT_FALSE(ParseTableLine(Text::FirstBytesOf("^")).has_value());
}

TEST(LoadTable, LineEndsCrLfAndCrGiveTheSameTable) {
    for (const std::string& end : {std::string("\r\n"), std::string("\r")}) {
        SCOPED_TRACE(end.size());
        const TranslationTable table = Load("a A" + end + "b B" + end + "c" + end);
        EXPECT_EQ(Entry(table, 'a'), "A");
        EXPECT_EQ(Entry(table, 'b'), "B");
        EXPECT_EQ(Entry(table, 'c'), "");
        EXPECT_EQ(Entry(table, 'd'), "d");
        // The LF of a CR LF pair is part of the line end. Taken as the start of the next line,
        // "\nb B" would give LF the entry "B" and leave b unchanged.
        EXPECT_EQ(Entry(table, '\n'), "\n");
    }
}

TEST(LoadTable, LineEnds) {
    struct Case {
        std::string name, contents;
        std::string a, b, lf;  // the entries of a, b and LF
    };
    // Whether LF ends a line depends on the whole file up to the 0x1A. In "a A\r\nb B\nc C\r\n"
    // the CRs make the lone LF data, so b gets "B\nc C" and c gets no line of its own. A single CR
    // at the very end is enough: "a A\nb B\r" is one line, and b keeps itself.
    const Case cases[] = {
        {"CR LF", "a A\r\nb B\r\n", "A", "B", "\n"},
        {"CR alone", "a A\rb B\r", "A", "B", "\n"},
        {"LF alone, no CR anywhere: LF ends a line", "a A\nb B\n", "A", "B", "\n"},
        {"LF alone, the last line without one", "a A\nb B", "A", "B", "\n"},
        {"LF alone, an empty line", "a A\n\nb B\n", "A", "B", "\n"},
        {"LF alone, a CR only after the 0x1A", "a A\nb B\n\x1a\r\n", "A", "B", "\n"},
        // With one CR anywhere the format's rule holds: an LF that no CR
        // comes right before is a byte of its line.
        {"a line appended with LF", "a A\r\nb B\nc C\r\n", "A", "B\nc C", "\n"},
        {"LF lines and one CR at the end", "a A\nb B\r", "A\nb B", "b", "\n"},
        {"a second LF after CR LF starts the next line", "a A\r\n\nb B\r\n", "A", "b", "B"},
        // The one meaning that changes: a one-line table whose entry is a raw
        // LF is now a line that removes its byte.
        {"a raw LF as the only entry", "a \n", "", "b", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TranslationTable table = Load(c.contents);
        EXPECT_EQ(Entry(table, 'a'), c.a);
        EXPECT_EQ(Entry(table, 'b'), c.b);
        EXPECT_EQ(Entry(table, '\n'), c.lf);
    }
}

TEST(LoadTable, ReadsInLargeBlocksUpToTheEndMark) {
    struct Case {
        std::string name;
        std::size_t before;  // bytes before the 0x1A or the end
        bool mark;           // a 0x1A follows them
        std::size_t after;   // bytes after the 0x1A
        bool refused;
        int reads;  // at most
    };
    const std::size_t block = kTableReadBytes;
    const std::size_t limit = kMaxTableFileBytes;
    // The limit counts the bytes before the 0x1A, not the size of the file: a mark after 10 bytes
    // is accepted with four times the limit behind it, and in one read. One byte more than the
    // limit before any mark is refused, and the reading stops there instead of going through the
    // rest.
    const Case cases[] = {
        {"three blocks", 3 * block, false, 0, false, 4},
        {"a 0x1A early, much after it", 10, true, 4 * limit, false, 1},
        {"the limit", limit, false, 0, false, 18},
        {"the limit, then a 0x1A and more", limit, true, 100, false, 18},
        {"one byte past the limit", limit + 1, false, 0, true, 17},
        {"far past the limit", 8 * limit, false, 0, true, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first line is 5 bytes long, so the filler brings the part before the mark to exactly
        // c.before bytes.
        std::string contents = "x X\r\n" + std::string(c.before - 5, 'y');
        if (c.mark) contents += '\x1a' + std::string(c.after, 'z');
        FakePlatform platform;
        platform.AddFile("t.XL", contents);
        TranslationTable table;
        const std::optional<IoFailure> failure =
            LoadTable(platform, "t.XL", testing::TableFileRoom(), table);
        if (c.refused) {
            // The error field carries kTableTooLarge here, where other failures carry an errno
            // value.
            EXPECT_EQ(failure, (IoFailure{IoOperation::Read, "t.XL", kTableTooLarge}));
            // The first line of the file is valid and gives x the entry "X", yet a refused file
            // must not leave that entry in the table.
            EXPECT_EQ(Entry(table, 'x'), "x");
        } else {
            EXPECT_FALSE(failure.has_value());
            EXPECT_EQ(Entry(table, 'x'), "X");
        }
        // The counts are upper bounds, so a loader that needs fewer reads passes too.
        EXPECT_LE(platform.calls[Call::Read], c.reads);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(LoadTable, ControlZEndsTheFile) {
    struct Case {
        std::string contents;
        std::string a, b;
    };
    // The literals are split after \x1a because a hex escape takes in every hex digit that follows
    // it, and a, A and b are hex digits. A mark in the middle of a line ends that line but does
    // not cancel it: "a AA" before the mark still sets a to "AA".
    const Case cases[] = {
        {"\x1a"
         "a A\r\n",
         "a", "b"},
        {"a AA\x1a"
         "A\r\nb B\r\n",
         "AA", "b"},
        {"a A\r\n\x1a"
         "b B\r\n",
         "A", "b"},
        {"a A\r\x1a\nb B", "A", "b"},
        {"", "a", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents);
        const TranslationTable table = Load(c.contents);
        EXPECT_EQ(Entry(table, 'a'), c.a);
        EXPECT_EQ(Entry(table, 'b'), c.b);
    }
}

TEST(LoadTable, LongLinesAndLongEntries) {
    // 255 bytes are a line; beyond them the rest of the line is skipped.
    const std::string line255 = "a " + std::string(253, 'x');
    EXPECT_EQ(Entry(Load(line255 + "\r\nb B"), 'b'), "B");
    const std::string line300 = "a " + std::string(298, 'x');
    const TranslationTable table = Load(line300 + "\r\nb B\r\n");
    // Two limits apply in turn: the line is cut to 255 bytes, then its replacement to 50. The
    // skipped rest must not be read as a line of its own, and the next line must still count.
    EXPECT_EQ(Entry(table, 'a'), std::string(50, 'x'));
    EXPECT_EQ(Entry(table, 'b'), "B");
    // A caret beyond byte 255 is skipped with the rest of the line.
    EXPECT_EQ(Entry(Load(std::string(255, 'c') + "^Mq\r\nb B"), 'b'), "B");

    // 60 plain bytes are cut to 50; 60 characters with 10 caret pairs are 50.
    std::string plain = "p " + std::string(60, '0');
    for (int i = 0; i < 60; ++i) plain[2 + i] = static_cast<char>('0' + i % 10);
    EXPECT_EQ(Entry(Load(plain), 'p'), plain.substr(2, 50));
    std::string carets = "q ";
    std::string decoded;
    for (int i = 0; i < 10; ++i) {
        carets += "^M";
        carets += std::string(4, static_cast<char>('a' + i));
        decoded += "\r" + std::string(4, static_cast<char>('a' + i));
    }
    // The limit of 50 counts decoded bytes, not characters in the file: ten groups of "^M" and 4
    // letters are 60 characters but 50 bytes, so nothing is cut.
    EXPECT_EQ(Entry(Load(carets), 'q'), decoded);
}

TEST(LoadTable, ALaterLineWins) {
    EXPECT_EQ(Entry(Load("a long\r\na s\r\n"), 'a'), "s");
    // A later line without a replacement still wins: it removes the byte and does not fall back to
    // the earlier entry.
    EXPECT_EQ(Entry(Load("a long\r\na\r\n"), 'a'), "");
    EXPECT_EQ(Entry(Load("a\r\na back\r\n"), 'a'), "back");
}

TEST(LoadTable, EmptyLinesChangeNothing) {
    // The text holds empty lines ended by CR LF and by CR alone, and a line with only a caret,
    // around the one line that counts.
    const TranslationTable table = Load("\r\n\r\r\n^\r\na A\r\n\r\n");
    EXPECT_TRUE(Entry(table, 'a') == "A");
    for (int b = 0; b < 256; ++b) {
        if (b == 'a') continue;
        // Size 1 means that the byte was not removed, which is what an empty line taken for a
        // source without a replacement would do.
        ASSERT_EQ(table.Lookup(static_cast<std::uint8_t>(b)).size(), 1U) << b;
    }
}

TEST(LoadTable, HighBytesAreTakenUnchanged) {
    const TranslationTable table = Load("\x82 \xe9\xff\r\n\xff \x80");
    // Where char is signed, '\x82' is negative; the cast in Entry brings it back to 0x82 before
    // the lookup.
    EXPECT_EQ(Entry(table, '\x82'), "\xe9\xff");
    EXPECT_EQ(Entry(table, '\xff'), "\x80");
}

TEST(LoadTable, ReadsAcrossShortReads) {
    // Lines that straddle reads of 128 bytes, with CR and LF split apart.
    std::string contents;
    for (int i = 0; i < 40; ++i)
        contents += "a " + std::string(static_cast<std::size_t>(i), 'x') + "\r\n";
    contents += "b B";
    // All 40 lines name a, so the last one, with 39 x bytes, decides.
    EXPECT_EQ(Entry(Load(contents), 'a'), std::string(39, 'x'));
    EXPECT_EQ(Entry(Load(contents), 'b'), "B");
    FakePlatform platform;
    // 127 bytes and the CR fill the first read of 128 exactly, so the LF arrives with the next
    // one. The loader has to remember the CR across reads, or the LF would become the source of
    // the line "\nb B".
    platform.AddFile("t.XL", std::string(127, 'x') + "\r\nb B");
    platform.readLimit = 128;
    TranslationTable table;
    ASSERT_FALSE(LoadTable(platform, "t.XL", testing::TableFileRoom(), table).has_value());
    EXPECT_EQ(Entry(table, 'b'), "B");
    EXPECT_EQ(Entry(table, '\n'), "\n");
}

// Where the open tells the file's size, the bytes of that size end the
// file: a small table takes one read. A read that gives less than asked
// still is no end, and bytes after a 0x1A are known from the size.
TEST(LoadTable, AFileOfAKnownSizeEndsAtThatSize) {
    struct Case {
        std::string name;
        std::string contents;
        std::size_t readLimit;
        int reads;
        bool bytesAfterEndMark;
    };
    // The table "a A\r\nb B" is 8 bytes: in threes that is 3, 3 and 2, with no further read to
    // find the end. An empty file still takes one read. With a limit of 9, the first read stops
    // right on the 0x1A and the z behind it is left for later, yet it must still be reported.
    const Case cases[] = {
        {"a small table", "a A\r\nb B", SIZE_MAX, 1, false},
        {"an empty one", "", SIZE_MAX, 1, false},
        {"reads shorter than asked", "a A\r\nb B", 3, 3, false},
        {"a 0x1A last", "a A\r\nb B\x1a", SIZE_MAX, 1, false},
        {"a 0x1A last of a short read", "a A\r\nb B\x1az", 9, 2, true},
        {"bytes after a 0x1A", "a A\r\nb B\x1azz", SIZE_MAX, 1, true},
    };
    // Keeps only the note about the whole file; the notes on single lines are ignored.
    struct Notes final : LoadObserver {
        void Line(const LineNote&) override {}
        void File(const FileNote& note) override { afterMark = note.bytesAfterEndMark; }
        bool afterMark = false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        platform.tellsSizes = true;
        platform.readLimit = c.readLimit;
        platform.AddFile("t.XL", c.contents);
        TranslationTable table;
        Notes notes;
        ASSERT_FALSE(
            LoadTable(platform, "t.XL", testing::TableFileRoom(), table, &notes).has_value());
        EXPECT_EQ(platform.calls[Call::Read], c.reads);
        EXPECT_EQ(notes.afterMark, c.bytesAfterEndMark);
        EXPECT_EQ(Entry(table, 'b'), c.contents.empty() ? "b" : "B");
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(LoadTable, AFileThatCannotBeReadIsReported) {
    FakePlatform platform;
    TranslationTable table;
    EXPECT_EQ(LoadTable(platform, "missing.XL", testing::TableFileRoom(), table),
              (IoFailure{IoOperation::Open, "missing.XL", ENOENT}));

    FakePlatform failing;
    failing.AddFile("t.XL", std::string(300, 'x'));
    // The first read has already brought data when the second fails. The load must still report
    // the error and not take those bytes for the whole table.
    failing.Fail(Call::Read, 2, EIO);
    EXPECT_EQ(LoadTable(failing, "t.XL", testing::TableFileRoom(), table),
              (IoFailure{IoOperation::Read, "t.XL", EIO}));
    // The file was opened before the read failed, so the handle has to be closed on this path as
    // well.
    EXPECT_EQ(failing.openHandles, 0);
}

}  // namespace
}  // namespace mirvo
