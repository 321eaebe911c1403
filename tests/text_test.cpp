// The text helpers against their tables of cases: AfterFirst, the trims,
// SplitPath with its cuts, and the bounded string's assignment rule.
#include <gtest/gtest.h>

#include <string>

#include "text/TextOps.h"

namespace mirvo {
namespace {

// A BoundedString<4> given "abcdef" holds "abcd", and an append to a full string changes nothing:
// the excess is dropped from the end and bytes already held stay.
TEST(BoundedString, AssignmentKeepsTheFirstBytes) {
    BoundedString<4> s("abcdef");
    EXPECT_EQ(s.View(), "abcd");
    s.Append("xyz");
    EXPECT_EQ(s.View(), "abcd");
    BoundedString<8> t("ab");
    // The length 8 is passed because the data holds a NUL. The literal is split after \xff since
    // the hex escape would otherwise take in the e and f that follow. Two bytes are held and six
    // more fit, so g and h are dropped.
    t.Append(std::string_view("c\0d\xff" "efgh", 8));
    EXPECT_EQ(t.View(), std::string_view("abc\0d\xff" "ef", 8));
}

TEST(AfterFirst, Cases) {
    struct Case {
        std::string s, pattern, result;
    };
    // The match is the first one and case counts. A missing pattern and a pattern at the very end
    // both give an empty result, so a caller cannot tell them apart; an empty pattern gives the
    // whole text back.
    const Case cases[] = {
        {"@tex", "@", "tex"}, {"x@y@z", "@", "y@z"}, {"tex", "@", ""},   {"abc@", "@", ""},
        {"", "@", ""},        {"abc", "", "abc"},    {"", "", ""},       {"abcabc", "bc", "abc"},
        {"aXb", "x", ""},     {"ab", "abc", ""},     {"a  xyz", " ", " xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s + " / " + c.pattern);
        EXPECT_EQ(AfterFirst(Text(c.s), Text(c.pattern)).View(), c.result);
    }
}

TEST(Trim, OnlyBlanksAreRemoved) {
    struct Case {
        std::string s, leading, trailing;
    };
    // Only the space counts as a blank. A tab stays, and it also shields the spaces behind it: "
    // x\t" keeps its tab when trimmed at the end.
    const Case cases[] = {
        {"", "", ""},
        {" ", "", ""},
        {std::string(255, ' '), "", ""},
        {"  a b  ", "a b  ", "  a b"},
        {"\tx ", "\tx ", "\tx"},
        {" x\t", "x\t", " x\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.s + "]");
        EXPECT_EQ(TrimLeading(Text(c.s)).View(), c.leading);
        EXPECT_EQ(TrimTrailing(Text(c.s)).View(), c.trailing);
    }
}

TEST(SplitPath, Cases) {
    struct Case {
        std::string path, directory, name, extension;
    };
    // The directory runs through the last backslash, slash or colon, so dots in it do not matter.
    // The name ends at the first dot after that and keeps 8 bytes; the extension starts at that
    // dot and keeps 4, dot included. ARCHIVE.TAR.GZ thus gives ARCHIVE and .TAR.
    const Case cases[] = {
        {"D:\\DIR\\FILE.TXT", "D:\\DIR\\", "FILE", ".TXT"},
        {"D:FILE.TXT", "D:", "FILE", ".TXT"},
        {"D:", "D:", "", ""},
        {"D:\\DIR\\", "D:\\DIR\\", "", ""},
        {"D:\\MY.DIR\\FILE", "D:\\MY.DIR\\", "FILE", ""},
        {"..\\FILE.TXT", "..\\", "FILE", ".TXT"},
        {"X.Y.Z", "", "X", ".Y.Z"},
        {"ARCHIVE.TAR.GZ", "", "ARCHIVE", ".TAR"},
        {"VERYLONGNAME.TXT", "", "VERYLONG", ".TXT"},
        {"ABCDEFGHIJ", "", "ABCDEFGH", ""},
        {".PROFILE", "", "", ".PRO"},
        {"FILE.", "", "FILE", "."},
        {"", "", "", ""},
        // The slash ends a directory part as well.
        {"DIR/FILE.TXT", "DIR/", "FILE", ".TXT"},
        {"../docs/model.pas", "../docs/", "model", ".pas"},
        {"/usr/libexec/mirvo/mirvo", "/usr/libexec/mirvo/", "mirvo", ""},
        {"a/b\\c:d.e", "a/b\\c:", "d", ".e"},
        {"./.hidden/x", "./.hidden/", "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The outputs start filled so that a part the path lacks must be overwritten with an empty
        // one, not left as it was.
        DirectoryPart directory("junk");
        NamePart name("junk");
        ExtensionPart extension("junk");
        SplitPath(c.path, directory, name, extension);
        EXPECT_EQ(directory.View(), c.directory);
        EXPECT_EQ(name.View(), c.name);
        EXPECT_EQ(extension.View(), c.extension);
    }
}

TEST(SplitPath, ALongDirectoryIsCutWithoutMovingTheName) {
    // The directory is 70 bytes and its part keeps 67, losing two d's and the slash. The name must
    // still be found from the slash in the full path.
    const std::string directory = std::string(69, 'd') + "/";
    DirectoryPart d;
    NamePart n;
    ExtensionPart e;
    SplitPath(directory + "file.txt", d, n, e);
    EXPECT_EQ(d.View(), directory.substr(0, 67));
    EXPECT_EQ(n.View(), "file");
    EXPECT_EQ(e.View(), ".txt");

    const std::string path = directory + "file.txt";
    // SplitPathParts gives the directory uncut, all 70 bytes of it.
    const PathParts parts = SplitPathParts(path);
    EXPECT_EQ(parts.directory, directory);
}

}  // namespace
}  // namespace mirvo
