// The text helpers against their tables of cases: AfterFirst, the trims,
// SplitPath, and the bounded string's assignment rules.
#include <gtest/gtest.h>

#include <string>

#include "text/TextOps.h"
#include "text/Utf8.h"

namespace mirvo {
namespace {

// Input over the capacity is cut without an error; shorter input is kept whole.
TEST(BoundedString, FirstBytesOfKeepsTheFirstBytes) {
    EXPECT_EQ(BoundedString<4>::FirstBytesOf("abcdef").View(), "abcd");
    EXPECT_EQ(BoundedString<4>::FirstBytesOf("ab").View(), "ab");
    // The explicit length of 10 carries the view past the NUL inside it. The first 8 bytes are
    // kept, NUL and 0xFF included, so the cut goes by length and not by a terminator.
    const auto t =
        BoundedString<8>::FirstBytesOf(std::string_view("abc\0d\xff"
                                                        "efgh",
                                                        10));
    EXPECT_EQ(t.View(), std::string_view("abc\0d\xff"
                                         "ef",
                                         8));
    // The terminator sits after the 8 bytes of a full string, so the storage has one byte more
    // than the capacity.
    EXPECT_EQ(t.CStr()[8], '\0');
}

TEST(AfterFirst, Cases) {
    struct Case {
        std::string s, pattern, result;
    };
    // No match and a match at the very end both give an empty result, so "tex" and "abc@" cannot
    // be told apart by it. An empty pattern matches at the front and returns the whole string.
    // Letter case counts.
    const Case cases[] = {
        {"@tex", "@", "tex"}, {"x@y@z", "@", "y@z"},   {"tex", "@", ""},
        {"abc@", "@", ""},    {"", "@", ""},           {"abc", "", "abc"},
        {"", "", ""},         {"abcabc", "bc", "abc"}, {"aXb", "x", ""},
        {"ab", "abc", ""},    {"a  xyz", " ", " xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s + " / " + c.pattern);
        EXPECT_EQ(AfterFirst(Text::FirstBytesOf(c.s), Text::FirstBytesOf(c.pattern)).View(),
                  c.result);
    }
}

TEST(Trim, OnlyBlanksAreRemoved) {
    struct Case {
        std::string s, leading;
    };
    // Blanks at the end stay, and a tab is no blank: it stops the trim even at the front.
    const Case cases[] = {
        {"", ""},         {" ", ""},       {std::string(255, ' '), ""}, {"  a b  ", "a b  "},
        {"\tx ", "\tx "}, {" x\t", "x\t"},
    };
    for (const Case& c : cases) {
        // The brackets make leading and trailing blanks visible in a failure message.
        SCOPED_TRACE("[" + c.s + "]");
        EXPECT_EQ(TrimLeading(Text::FirstBytesOf(c.s)).View(), c.leading);
    }
}

TEST(SplitPath, Cases) {
    struct Case {
        std::string path, directory, name, extension;
    };
    // Long enough to show that a part is not cut at 255 bytes.
    const std::string longDirectory = std::string(300, 'd') + "/";
    // The directory runs through the last backslash, slash or colon. The name then ends at the
    // first dot, not the last, and the extension keeps that dot: "X.Y.Z" gives "X" and ".Y.Z".
    // Dots in the directory do not count. Joined again, the three parts give the path back.
    const Case cases[] = {
        {"D:\\DIR\\FILE.TXT", "D:\\DIR\\", "FILE", ".TXT"},
        {"D:FILE.TXT", "D:", "FILE", ".TXT"},
        {"D:", "D:", "", ""},
        {"D:\\DIR\\", "D:\\DIR\\", "", ""},
        {"D:\\MY.DIR\\FILE", "D:\\MY.DIR\\", "FILE", ""},
        {"..\\FILE.TXT", "..\\", "FILE", ".TXT"},
        {"X.Y.Z", "", "X", ".Y.Z"},
        {"ARCHIVE.TAR.GZ", "", "ARCHIVE", ".TAR.GZ"},
        // The parts are whole: the 8-byte name of a derived outfile is the
        // command line's cut, not this one's.
        {"VERYLONGNAME.TXT", "", "VERYLONGNAME", ".TXT"},
        {".PROFILE", "", "", ".PROFILE"},
        {"FILE.", "", "FILE", "."},
        {"", "", "", ""},
        // The slash ends a directory part as well.
        {"DIR/FILE.TXT", "DIR/", "FILE", ".TXT"},
        {"../docs/model.pas", "../docs/", "model", ".pas"},
        {"/usr/libexec/mirvo/mirvo", "/usr/libexec/mirvo/", "mirvo", ""},
        {"a/b\\c:d.e", "a/b\\c:", "d", ".e"},
        {"./.hidden/x", "./.hidden/", "x", ""},
        {longDirectory + "file.txt", longDirectory, "file", ".txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.extension, c.extension);
    }
}

TEST(BoundedString, TryAssignStoresAllOrNothing) {
    BoundedString<6> s;
    // The pieces are joined in order: 2 + 0 + 4 bytes fill the capacity of 6 exactly, and an empty
    // piece does no harm.
    EXPECT_TRUE(s.TryAssign({"ab", "", "cdef"}));
    EXPECT_EQ(s.View(), "abcdef");
    // 3 + 4 bytes are one too many. Nothing of the new pieces is stored, and the old "abcdef" is
    // gone as well, so a caller cannot fall back on the former value.
    EXPECT_FALSE(s.TryAssign({"abc", "defg"}));
    EXPECT_EQ(s.View(), "");
    EXPECT_EQ(s.CStr()[0], '\0');
}

TEST(Utf8, CharacterLengthAtTheLimitsOfEachForm) {
    struct Case {
        std::string bytes;
        std::size_t length;
    };
    // A length of 0 means that no whole, valid character starts the bytes, and empty input gives
    // it too. The invalid cases lie just past a limit: E0 9F BF would be U+07FF, which fits in two
    // bytes, ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000.
    const Case cases[] = {
        {"", 0},
        {"a", 1},
        {"\x7f", 1},
        {"\x80", 0},      // a continuation byte alone
        {"\xc1\xbf", 0},  // overlong two-byte form
        {"\xc2\x80", 2},
        {"\xdf\xbf", 2},
        {"\xc2", 0},          // cut short
        {"\xc2\xc0", 0},      // no continuation
        {"\xe0\x9f\xbf", 0},  // overlong three-byte form
        {"\xe0\xa0\x80", 3},
        {"\xed\x9f\xbf", 3},  // the last before the surrogates
        {"\xed\xa0\x80", 0},  // a surrogate
        {"\xef\xbf\xbf", 3},
        {"\xe2\x82", 0},
        {"\xf0\x8f\xbf\xbf", 0},  // overlong four-byte form
        {"\xf0\x90\x80\x80", 4},
        {"\xf4\x8f\xbf\xbf", 4},  // U+10FFFF
        {"\xf4\x90\x80\x80", 0},  // past U+10FFFF
        {"\xf5\x80\x80\x80", 0},
        {"\xf0\x90\x80x", 0},
    };
    for (const Case& c : cases) {
        // Prints the bytes escaped, since many of them are not valid text.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Utf8CharacterLength(c.bytes), c.length);
    }
}

TEST(Utf8, CutKeepsWholeCharactersOfUtf8AndBytesOfAnythingElse) {
    struct Case {
        std::string bytes;
        std::size_t max;
        std::string kept;
    };
    // The limit is in bytes: two 3-byte characters take 6 of 8, and a third would end at 9, so it
    // is dropped whole. Whether the input is UTF-8 is judged on all of it, beyond the limit too:
    // one 0xFF at the end turns "abcdefg" into "abcdefg\xe6".
    const Case cases[] = {
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefghi", 8, "abcdefgh"},
        {"日本語のファイル", 8, "日本"},
        {"ab日本", 8, "ab日本"},  // a character ends at the limit
        {"abc日本", 8, "abc日"},  // one past: the character is left out
        {"a\U0001F600\U0001F600", 8, "a\U0001F600"},
        {"\U0001F600", 3, ""},
        {"abcdefg\xe6\x97\xa5", 8, "abcdefg"},
        // Not UTF-8 as a whole: cut at the byte, as any bytes are.
        {"abcdefg\xe6\x97\xa5\xff", 8, "abcdefg\xe6"},
        {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7", 8, "\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(FirstBytesWholeCharacters(c.bytes, c.max), c.kept);
    }
}

TEST(Utf8, FirstCharactersCountsLettersOfUtf8AndBytesOfAnythingElse) {
    struct Case {
        std::string bytes;
        std::string kept;
    };
    // With a limit of 3, characters are counted whatever their size: "a" and two 4-byte characters
    // keep 9 bytes. In the first invalid case the leading two bytes are a good character, but the
    // stray 0xE0 makes the whole input count as bytes, so three bytes stay.
    const Case cases[] = {
        {"", ""},
        {"ab", "ab"},
        {"abcd", "abc"},
        {"таблица", "таб"},
        {"a\U0001F600\U0001F600b", "a\U0001F600\U0001F600"},
        {"日本", "日本"},
        // Not UTF-8 as a whole: bytes.
        {"\xd1\x82\xe0x", "\xd1\x82\xe0"},
        {"\xff\xfe\xfd\xfc", "\xff\xfe\xfd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(FirstCharacters(c.bytes, 3), c.kept);
    }
}

}  // namespace
}  // namespace mirvo
