// The traps of a table file, found while it loads: LF line ends without a CR,
// mixed line ends, a replacement of blanks only. The table itself loads as
// it always did.
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "table/TableLoader.h"
#include "table/TableTraps.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

// What one load leaves behind, kept after the platform and the detector that Load uses are gone.
struct Loaded {
    TableTraps traps;
    TranslationTable table;
};

Loaded Load(const std::string& contents) {
    FakePlatform platform;
    platform.AddFile("t.XL", contents);
    Loaded loaded;
    TrapDetector detector;
    // An empty result means the load succeeded. EXPECT is used because ASSERT returns without a
    // value, which a function returning Loaded cannot do.
    EXPECT_FALSE(LoadTable(platform, "t.XL", loaded.table, &detector).has_value());
    // The traps are read after the whole load, since a later line can change the verdict: LF line
    // ends alone are lfOnly, but one CR further on makes them mixed.
    loaded.traps = detector.Traps();
    return loaded;
}

// An LF right after a CR belongs to that CR. lfOnly needs an LF and no CR at all, mixed needs a CR
// and an LF of its own, so the two flags are never expected together.
TEST(TableTraps, LineEnds) {
    struct Case {
        std::string name;
        std::string contents;
        bool lfOnly, mixed;
    };
    // The loader reads 128 bytes at a time: a CR LF split between two reads
    // is still one line end.
    const std::string crAt128 = "a " + std::string(125, 'b') + "\r\nc d\r\n";
    const Case cases[] = {
        {"CR LF", "a b\r\nc d\r\n", false, false},
        {"CR alone", "a b\rc d\r", false, false},
        {"LF", "a b\nc d\n", true, false},
        {"one LF, no line end after it", "a b\nc d", true, false},
        {"a line appended with echo", "a b\r\nc d\n", false, true},
        {"an LF in a CR-only file", "a b\rc d\n", false, true},
        {"an LF before the first CR LF", "a\nb\r\n", false, true},
        {"an LF after a CR LF starts the next line", "a b\r\n\nc\r\n", false, true},
        {"no line end at all", "a b", false, false},
        {"empty", "", false, false},
        {"CR LF split between two reads", crAt128, false, false},
        {"LF after the 0x1A is not read",
         "a b\r\n\x1a"
         "c d\n",
         false, false},
    };
    // Guards the row above: with the CR elsewhere it would still pass but no longer test the
    // split.
    ASSERT_EQ(crAt128.find('\r'), 127U);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.contents);
        EXPECT_EQ(loaded.traps.lfOnly, c.lfOnly);
        EXPECT_EQ(loaded.traps.mixedLineEnds, c.mixed);
        EXPECT_EQ(loaded.traps.blankLines, 0U);
    }
}

TEST(TableTraps, ReplacementOfBlanksOnly) {
    struct Case {
        std::string name;
        std::string contents;
        std::size_t lines, first;
        std::uint8_t source;
    };
    // The first blank after the source is the separator. A line counts when at least one more
    // blank follows and nothing else does, so "x  " counts and "x " does not. Line numbers start
    // at 1, and 0 stands for no such line.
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
        {"in an LF file", "a b\nx  \n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.contents);
        EXPECT_EQ(loaded.traps.blankLines, c.lines);
        EXPECT_EQ(loaded.traps.firstBlankLine, c.first);
        EXPECT_EQ(loaded.traps.firstBlankSource, c.source);
        // With no line counted, source is only a filler 0 and has no entry to check.
        if (c.lines > 0) {
            EXPECT_TRUE(loaded.table.Lookup(c.source).empty()) << "the byte is removed";
        }
    }
}

TEST(TableTraps, LeaveTheTableAsItLoads) {
    TranslationTable plain;
    FakePlatform platform;
    // Both traps are in this text, so the comparison covers a detector that has something to
    // report.
    const std::string contents = "a b\nc d\r\nx  \r\n";
    platform.AddFile("t.XL", contents);
    ASSERT_FALSE(LoadTable(platform, "t.XL", plain).has_value());
    const Loaded watched = Load(contents);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(watched.table.Lookup(byte), plain.Lookup(byte)) << b;
    }
    // As the file has a CR, the lone LF ends no line: it stays in the replacement for a, together
    // with the "c d" that looks like a line of its own.
    EXPECT_EQ(plain.Lookup('a'), "b\nc d");
    EXPECT_TRUE(watched.traps.mixedLineEnds);
    EXPECT_EQ(watched.traps.blankLines, 1U);
}

}  // namespace
}  // namespace mirvo
