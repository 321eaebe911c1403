// When no table is found: the line that names the file and the directories
// looked in, and the shipped table that a near miss most likely means.
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "LineEnd.h"
#include "run/TableHint.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

// Checks the help given when a table cannot be found, first the guess alone and then the whole
// printed line. Shipped sets up a platform with the program in /prog/ and empty table files beside
// it, as only their names matter here. LikelyTable compares a mistyped name with the names that
// TableFiles gathered, and WriteTableHint puts its guess, or a pointer to --list, into the
// message.
FakePlatform Shipped() {
    FakePlatform platform;
    platform.programPath = "/prog/mirvo";
    platform.directories.insert("/prog/");
    for (const char* name :
         {"utf437", "utf437g", "utf8859-1", "utf8859-10", "utf8859-16", "utf8859-2", "utf1252",
          "utf850", "utfkoi8r", "utfmac", "tex", "MIRVO"}) {
        platform.AddFile(std::string("/prog/") + name + ".XL", "");
    }
    return platform;
}

TEST(TableHint, NearMissesOfAShippedName) {
    struct Case {
        std::string base, likely;
    };
    // An empty likely means that no table is suggested. The number has to match whole: ISO-8859-10
    // gives utf8859-10, not utf8859-1. Latin numbers are not part numbers: latin10 is 8859-16 and
    // latin6 is 8859-10. A well-formed name such as windows-1253 gives nothing, because no utf1253
    // is among the shipped files.
    const Case cases[] = {
        {"UTF437", "utf437.XL"},
        {"Utf437G", "utf437g.XL"},
        {"437", "utf437.XL"},
        {"cp437", "utf437.XL"},
        {"CP437", "utf437.XL"},
        {"utf437.XL", "utf437.XL"},
        {"UTF437.xl", "utf437.XL"},
        {"cp437.XL", "utf437.XL"},
        {"8859-1", "utf8859-1.XL"},
        {"iso8859-1", "utf8859-1.XL"},
        {"ISO-8859-1", "utf8859-1.XL"},
        {"iso_8859-1", "utf8859-1.XL"},
        {"koi8r", "utfkoi8r.XL"},
        // The names the code pages go by elsewhere.
        {"latin1", "utf8859-1.XL"},
        {"L1", "utf8859-1.XL"},
        {"Latin-1", "utf8859-1.XL"},
        {"latin10", "utf8859-16.XL"},
        {"latin6", "utf8859-10.XL"},
        {"windows-1252", "utf1252.XL"},
        {"cp1252", "utf1252.XL"},
        {"IBM437", "utf437.XL"},
        {"ibm850", "utf850.XL"},
        {"koi8-r", "utfkoi8r.XL"},
        {"KOI8-R", "utfkoi8r.XL"},
        {"macroman", "utfmac.XL"},
        {"macintosh", "utfmac.XL"},
        {"ISO-8859-10", "utf8859-10.XL"},
        {"iso_8859-2", "utf8859-2.XL"},
        {"cp819", "utf8859-1.XL"},
        {"CSISOLATIN1", "utf8859-1.XL"},
        {"windows-1253", ""},
        {"latin11", ""},
        {"TEX", "tex.XL"},
        {"mirvo", "MIRVO.XL"},
        // The very name: the run looked for it and could not open it.
        {"tex", ""},
        // Nothing near enough.
        {"utf438", ""},
        {"43", ""},
        {"cp", ""},
        {"", ""},
        {"utf", ""},
        {"ex", ""},
        {"cptex", ""},
        {"utf437x", ""},
        // A name with a directory part is a table of one's own.
        {"dir/UTF437", ""},
        {"C:UTF437", ""},
    };
    FakePlatform platform = Shipped();
    static TableFiles shipped;
    // This must succeed before the loop: with no names gathered, the cases that expect an empty
    // answer would pass without testing anything.
    ASSERT_EQ(shipped.Gather(platform, "/prog/"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(LikelyTable(c.base, shipped), c.likely);
    }
}

TEST(TableHint, NamesTheFileAndTheDirectoriesLookedIn) {
    struct Case {
        std::string programPath, base, line;
    };
    const Case cases[] = {
        {"/prog/mirvo", "cp437",
         "Looked for cp437.XL in the current directory and in /prog/ (beside the program): did "
         "you mean @utf437?" EOL},
        {"/prog/mirvo", "mine",
         "Looked for mine.XL in the current directory and in /prog/ (beside the program); mirvo "
         "--list shows the tables." EOL},
        {"", "cp437",
         "Looked for cp437.XL in the current directory only: the program's own directory is not "
         "known." EOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakePlatform platform = Shipped();
        platform.programPath = c.programPath;
        // Being static, one TableFiles serves all three cases. The last case asks for cp437 again
        // without a program path and must not repeat the suggestion of the first.
        static TableFiles shipped;
        EXPECT_TRUE(
            WriteTableHint(platform, Messages(platform, true), c.base, c.base + ".XL", shipped));
        EXPECT_EQ(platform.err, c.line);
        // The hint belongs on the error stream, so that it does not mix with translated output.
        EXPECT_EQ(platform.out, "");
    }
}

}  // namespace
}  // namespace mirvo
