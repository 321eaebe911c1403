// The traps of a table file, found while it loads: line ends, a replacement
// of blanks only, long lines and entries, a byte given twice, separators
// that do not separate, "#" lines, unknown caret pairs, a byte order mark, a
// 0x1A before the end. The table itself loads as it always did.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FakePlatform.h"
#include "table/TableLoader.h"
#include "table/TableTraps.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

// Held by value, so the traps and the table outlive the platform and the detector, which are local
// to Load.
struct Loaded {
    TableTraps traps;
    TranslationTable table;
};

// Serves the contents as t.XL from a fake platform and loads them with a detector attached. EXPECT
// is used because the fatal ASSERT macros cannot stand in a function that returns a value, so a
// failed load is recorded and the caller's checks still run.
Loaded Load(const std::string& contents) {
    FakePlatform platform;
    platform.AddFile("t.XL", contents);
    Loaded loaded;
    TrapDetector detector;
    EXPECT_FALSE(
        LoadTable(platform, "t.XL", testing::TableFileRoom(), loaded.table, &detector).has_value());
    loaded.traps = detector.Traps();
    return loaded;
}

TEST(TableTraps, LineEnds) {
    struct Case {
        std::string name;
        std::string contents;
        bool mixed;
    };
    // A CR LF split between two reads is still one line end.
    const std::string crAt128 = "a " + std::string(125, 'b') + "\r\nc d\r\n";
    // Where the file has a CR, the CR ends a line and a bare LF is the odd one out. Only a file
    // with no CR before its 0x1A may use LF throughout without being mixed.
    const Case cases[] = {
        {"CR LF", "a b\r\nc d\r\n", false},
        {"CR alone", "a b\rc d\r", false},
        {"LF, no CR: LF is the line end", "a b\nc d\n", false},
        {"one LF, no line end after it", "a b\nc d", false},
        {"a line appended with echo", "a b\r\nc d\n", true},
        {"an LF in a CR-only file", "a b\rc d\n", true},
        {"an LF before the first CR LF", "a\nb\r\n", true},
        {"an LF after a CR LF starts the next line", "a b\r\n\nc\r\n", true},
        {"no line end at all", "a b", false},
        {"empty", "", false},
        {"CR LF split between two reads", crAt128, false},
        {"LF after the 0x1A is not read",
         "a b\r\n\x1a"
         "c d\n",
         false},
    };
    // Guards the split case: "a " and 125 b's fill indexes 0 to 126, so the CR is the last of the
    // first 128 bytes and its LF opens the next 128. A changed literal would quietly stop testing
    // the split.
    ASSERT_EQ(crAt128.find('\r'), 127U);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.contents);
        EXPECT_EQ(loaded.traps.mixedLineEnds, c.mixed);
        EXPECT_EQ(loaded.traps.Of(LineTrap::BlanksOnly).lines, 0U);
    }
}

TEST(TableTraps, ReplacementOfBlanksOnly) {
    struct Case {
        std::string name;
        std::string contents;
        // How many lines show the trap, and the number of the first, counted from 1. Both are 0
        // where no line does.
        std::size_t lines, first;
        std::uint8_t source;
    };
    // The blank after the source is the separator, and only what follows it is the replacement: "x
    // " has none and removes x on purpose, while "x  " has one blank and is a trap. At the limit,
    // x, 253 blanks and y make 255 bytes, so y is kept; with 254 blanks y is the 256th and is
    // lost.
    const Case cases[] = {
        {"blanks after the separator", "a b\r\nx   \r\n", 1, 2, 'x'},
        {"one blank after the separator", "x  \r\n", 1, 1, 'x'},
        {"the separator alone removes on purpose", "x \r\n", 0, 0, 0},
        {"no blank removes on purpose", "x\r\n^M\r\n", 0, 0, 0},
        {"a blank as source", "   \r\n", 1, 1, ' '},
        {"a caret and a blank as source", "^   \r\n", 1, 1, '^'},
        {"bytes before the separator", "xyz   \r\n", 1, 1, 'x'},
        {"a tab is no blank", "x \t\r\n", 0, 0, 0},
        {"blanks inside a replacement", "x  a  \r\n", 0, 0, 0},
        {"counted, the first one named", "a  \r\nb c\r\n^M   \r\nd  \r\n", 3, 1, 'a'},
        // A line keeps its first 255 bytes: blanks up to there remove the
        // byte whatever follows them.
        {"255 bytes, the last one not a blank", "x" + std::string(253, ' ') + "y\r\n", 0, 0, 0},
        {"256 bytes, the 256th cut", "x" + std::string(254, ' ') + "y\r\n", 1, 1, 'x'},
        {"in an LF file", "a b\nx  \n", 1, 2, 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.contents);
        const LineTrapSeen& seen = loaded.traps.Of(LineTrap::BlanksOnly);
        EXPECT_EQ(seen.lines, c.lines);
        EXPECT_EQ(seen.first, c.first);
        EXPECT_EQ(seen.source, c.source);
        // Without a trap the expected source is a mere 0, so there is no byte to look up.
        if (c.lines > 0) {
            EXPECT_TRUE(loaded.table.Lookup(c.source).empty()) << "the byte is removed";
        }
    }
}

// Loads the same bytes with and without a detector and compares all 256 entries, on contents that
// do show traps, so that the detector has something to report.
TEST(TableTraps, LeaveTheTableAsItLoads) {
    TranslationTable plain;
    FakePlatform platform;
    const std::string contents = "a b\nc d\r\nx  \r\n";
    platform.AddFile("t.XL", contents);
    ASSERT_FALSE(LoadTable(platform, "t.XL", testing::TableFileRoom(), plain).has_value());
    const Loaded watched = Load(contents);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(watched.table.Lookup(byte), plain.Lookup(byte)) << b;
    }
    // The loop above only shows that both tables agree; this pins what they should hold.
    EXPECT_EQ(plain.Lookup('a'), "b\nc d");
    EXPECT_TRUE(watched.traps.mixedLineEnds);
    EXPECT_EQ(watched.traps.Of(LineTrap::BlanksOnly).lines, 1U);
}

// Each trap a line can show, alone: the lines that show it, the first of
// them, and no other trap of a line.
TEST(TableTraps, EachTrapOfALine) {
    using enum LineTrap;
    struct Case {
        std::string name;
        std::string contents;
        LineTrap trap;
        std::size_t lines, first;
        std::uint8_t source;
        // A trap that the line shows as well.
        std::optional<LineTrap> also = std::nullopt;
    };
    // The 256-byte line is cut to 255, which leaves 253 z's after "a ", still over the 50 an entry
    // holds, so it shows LongEntry too. A caret before a digit still gives a source byte, 0x11 for
    // ^1: the trap reports the line but does not reject it.
    const Case cases[] = {
        {"entry of 51 bytes", "x y\r\na " + std::string(51, 'b') + "\r\n", LongEntry, 1, 2, 'a'},
        {"line of 256 bytes", "a " + std::string(254, 'z') + "\r\n", LongLine, 1, 1, 'a',
         LongEntry},
        {"a second byte that is no blank", "a b\r\nax\r\nbcd e\r\n", NoBlankAfterSource, 2, 2, 'a'},
        {"after a caret source", "^Mx\r\n", NoBlankAfterSource, 1, 1, '\r'},
        {"a tab as separator", "a\tb\r\n^M\t^M^J\r\n", TabSeparator, 2, 1, 'a'},
        {"a line beginning with #", "x y\r\n# note\r\n#note\r\n", CommentLike, 2, 2, '#'},
        {"a caret before a digit, as source", "^1 x\r\n", UnknownCaret, 1, 1, 0x11},
        {"a caret before a digit, in the replacement", "q a^1\r\nr ^!^!\r\n", UnknownCaret, 2, 1,
         'q'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.contents);
        // The index into lines is the enumerator's value, so the casts below rely on LineTrap
        // counting up from 0 to kLineTraps - 1.
        for (std::size_t i = 0; i < kLineTraps; ++i) {
            const LineTrapSeen& seen = loaded.traps.lines[i];
            // Must come before the check for other traps, which the second trap would fail. An
            // empty optional equals no trap, so nothing is skipped in the other cases.
            if (static_cast<LineTrap>(i) == c.also) continue;
            if (static_cast<LineTrap>(i) != c.trap) {
                EXPECT_EQ(seen.lines, 0U) << "trap " << i;
                continue;
            }
            EXPECT_EQ(seen.lines, c.lines);
            EXPECT_EQ(seen.first, c.first);
            EXPECT_EQ(seen.source, c.source);
        }
        EXPECT_TRUE(loaded.traps.Any());
    }
}

// Lines that are what they seem: no trap.
TEST(TableTraps, NoTrapInPlainLines) {
    // Near misses of the traps: a caret at the end of the line or before a blank, a blank as
    // source with text right behind it, and an entry of exactly 50 bytes, one less than the
    // LongEntry case above.
    const std::string lines[] = {
        "a b\r\n",         "x\r\n",
        "^M\r\n",          "^M ^M^J\r\n",
        " xyz\r\n",        "  xyz\r\n",
        "q x^\r\n",        "q ^^\r\n",
        "q ^_^A\r\n",      "q ^ A\r\n",
        "^? x\r\n",        "q ^?\r\n",
        "; any thing\r\n", "a " + std::string(50, 'b') + "\r\n",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(Load(line).traps.Any());
    }
}

// The traps of the file as a whole, and the byte given twice.
TEST(TableTraps, TrapsOfTheFile) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the a
    // would become part of \xbf. The other split literals here have the same reason.
    const Loaded mark = Load(
        "\xef\xbb\xbf"
        "a b\r\n");
    EXPECT_TRUE(mark.traps.byteOrderMark);
    EXPECT_FALSE(Load("x y\r\n\xef\xbb\xbf"
                      "a b\r\n")
                     .traps.byteOrderMark);

    EXPECT_TRUE(Load("a b\r\n\x1a"
                     "c d\r\n")
                    .traps.bytesAfterEndMark);
    // A 0x1A as the last byte is a plain end mark with nothing after it.
    EXPECT_FALSE(Load("a b\r\n\x1a").traps.Any());

    const Loaded twice = Load("a 1\r\nb 2\r\n^a 3\r\na 4\r\n\r\na\r\n^A\r\n");
    EXPECT_EQ(twice.traps.repeats, 3U);
    EXPECT_EQ(twice.traps.firstRepeat, 4U);
    EXPECT_EQ(twice.traps.repeatedEarlier, 1U);
    EXPECT_EQ(twice.traps.repeatedByte, 'a');
}

}  // namespace
}  // namespace mirvo
