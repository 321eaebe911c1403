// mirvo --list over the fake platform: the tables of the current directory
// and then those beside the program, each with the file a run reads and,
// for a shipped one, what it does; a hidden one says so; one that -r can
// read back is marked (the utf437 here cannot: 0xC3 stays and begins its
// entry of 0x80).
#include <gtest/gtest.h>

#include <string>

#include "FakePlatform.h"
#include "LineEnd.h"
#include "run/ListTables.h"
#include "run/Run.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

// The first two names are one character shorter and one longer than utf437 and stand before it, so
// a search that accepted a mere prefix would show the wrong description.
constexpr std::string_view kDescriptions =
    "MIRVO the default table\r\n"
    "utf43 not this one\r\n"
    "utf437x nor this one\r\n"
    "utf437 code page 437 (DOS Latin US) to UTF-8\r\n";

struct Listed {
    int status;
    std::string out, err;
};

// Runs the program with --list alone and collects its status and both outputs. The state is static
// and outlives the call, so it is reset before each run; otherwise one listing would start from
// what the last one left.
Listed List(FakePlatform& platform) {
    static RunState state;
    state = RunState{};
    const int status = RunProgram(platform, state, std::vector<std::string_view>{"--list"});
    return {status, platform.out, platform.err};
}

// The directory is joined to the names as it stands, so it must end in a slash; an empty one puts
// the program in the current directory. The single line of utf437.XL turns 0x80 into the two bytes
// C3 87, and MIRVO.XL is empty.
FakePlatform WithProgramIn(const std::string& directory) {
    FakePlatform platform;
    platform.programPath = directory + "mirvo";
    platform.directories.insert(directory);
    platform.AddFile(directory + "mirvo", "");
    platform.AddFile(directory + "tables.lst", std::string(kDescriptions));
    platform.AddFile(directory + "utf437.XL", "\x80 \xc3\x87\r\n");
    platform.AddFile(directory + "MIRVO.XL", "");
    return platform;
}

TEST(ListTables, CurrentDirectoryFirstThenBesideTheProgramEachSorted) {
    FakePlatform platform = WithProgramIn("/prog/");
    platform.AddFile("zed.XL", "");
    platform.AddFile("mine.XL", "");
    platform.AddFile("notes.txt", "");
    platform.AddFile("lower.xl", "");  // a run appends ".XL" exactly
    platform.AddFile(".XL", "");       // no name to give after "@"
    // A directory with the right ending is no table, and neither is the unreadable file below.
    // Both are left out without a message, and the status stays 0.
    platform.directories.insert("dir.XL");
    platform.AddFile("locked.XL", "");
    platform.unreadable.insert("locked.XL");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    // Only the shipped tables carry descriptions, and the other names for utf437 follow its
    // description. Each column is its longest entry plus two spaces: "@utf437" has 7 characters,
    // so the file names start after 9.
    EXPECT_EQ(listed.out, "@mine    mine.XL          (reads back)" EOL
                          "@zed     zed.XL           (reads back)" EOL
                          "@MIRVO   /prog/MIRVO.XL   the default table (reads back)" EOL
                          "@utf437  /prog/utf437.XL  code page 437 (DOS Latin US) to UTF-8 (also "
                          "@cp437, @IBM437)" EOL);
    EXPECT_EQ(listed.err, "");
}

// Numbers sort as numbers; a column is as wide as its longest entry in
// characters, not bytes.
TEST(ListTables, NumbersSortAsNumbersAndColumnsCountCharacters) {
    FakePlatform platform = WithProgramIn("/prog/");
    // 010 and 10 are the same number, so this pair pins the order of equals: v010 comes first. The
    // é takes two bytes but one column: "@cafés" is 6 characters and gets 7 spaces to reach the 13
    // that "@utf8859-10" sets, where counting bytes would give one space too few.
    for (const char* name : {"utf8859-10.XL", "utf8859-2.XL", "utf8859-1.XL", "v010.XL", "v9.XL",
                             "v10.XL", "caf\xc3\xa9s.XL"}) {
        platform.AddFile(name, "");
    }
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "@caf\xc3\xa9s       caf\xc3\xa9s.XL         (reads back)" EOL
                          "@utf8859-1   utf8859-1.XL     (reads back)" EOL
                          "@utf8859-2   utf8859-2.XL     (reads back)" EOL
                          "@utf8859-10  utf8859-10.XL    (reads back)" EOL
                          "@v9          v9.XL            (reads back)" EOL
                          "@v010        v010.XL          (reads back)" EOL
                          "@v10         v10.XL           (reads back)" EOL
                          "@MIRVO       /prog/MIRVO.XL   the default table (reads back)" EOL
                          "@utf437      /prog/utf437.XL  code page 437 (DOS Latin US) to UTF-8 "
                          "(also @cp437, @IBM437)" EOL);
}

// A hidden table keeps its line and its description, but loses the list of other names, and the
// table that hides it doesn't take that list over. Hiding is no error, so the status is 0.
TEST(ListTables, ATableOfTheCurrentDirectoryHidesTheShippedOne) {
    FakePlatform platform = WithProgramIn("/prog/");
    platform.AddFile("utf437.XL", "a b\r\n");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "@utf437  utf437.XL        (reads back)" EOL
              "@MIRVO   /prog/MIRVO.XL   the default table (reads back)" EOL
              "@utf437  /prog/utf437.XL  code page 437 (DOS Latin US) to UTF-8 (hidden by the one "
              "in the current directory)" EOL);
}

// The order of the listing is also the order of precedence: current directory, the user's own, the
// program's. Here mine.XL of the user's directory loses to the first and utf437.XL wins over the
// last, so both notes about hiding appear.
TEST(ListTables, TheUsersOwnDirectoryComesBetweenAndHidesOrIsHidden) {
    FakePlatform platform = WithProgramIn("/prog/");
    platform.userTableDirectory = "/u/mirvo/";
    platform.directories.insert("/u/mirvo/");
    platform.AddFile("/u/mirvo/mine.XL", "a b\r\n");
    platform.AddFile("/u/mirvo/utf437.XL", "a b\r\n");
    platform.AddFile("mine.XL", "a b\r\n");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "@mine    mine.XL             (reads back)" EOL
              "@mine    /u/mirvo/mine.XL    (hidden by the one in the current directory) (reads "
              "back)" EOL "@utf437  /u/mirvo/utf437.XL  (reads back)" EOL
              "@MIRVO   /prog/MIRVO.XL      the default table (reads back)" EOL
              "@utf437  /prog/utf437.XL     code page 437 (DOS Latin US) to UTF-8 (hidden by the "
              "one in your own directory)" EOL);
    // None of one's own is no failure.
    FakePlatform none = WithProgramIn("/prog/");
    // The directory is named but not added to the platform's directories, so it doesn't exist.
    // That is accepted for the user's own directory, while a missing program directory gives
    // status 1 in a later test.
    none.userTableDirectory = "/u/mirvo/";
    EXPECT_EQ(List(none).status, 0);
    EXPECT_EQ(List(none).err, "");
}

// With an empty directory the program's path is plain "mirvo", and both places to look are the
// same. The tables must not appear twice or be marked as hidden by themselves, and they keep their
// descriptions.
TEST(ListTables, TheProgramsOwnDirectoryIsListedOnceAsShipped) {
    FakePlatform platform = WithProgramIn("");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(
        listed.out,
        "@MIRVO   MIRVO.XL   the default table (reads back)" EOL
        "@utf437  utf437.XL  code page 437 (DOS Latin US) to UTF-8 (also @cp437, @IBM437)" EOL);
}

// A tables.lst in the current directory describes nothing by itself: with no program path its text
// must not show up beside the table.
TEST(ListTables, WithoutTheProgramsPathOnlyTheCurrentDirectory) {
    FakePlatform platform;
    platform.AddFile("mine.XL", "");
    platform.AddFile("tables.lst", "mine what it is not\r\n");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "@mine  mine.XL  (reads back)" EOL);
}

TEST(ListTables, ADescriptionsFileWithLfLineEndsServesToo) {
    FakePlatform platform = WithProgramIn("/prog/");
    // Takes the place of the CR LF file that WithProgramIn added under the same path. The last
    // line has no line end at all and must still be read.
    platform.AddFile("/prog/tables.lst", "utf437 one\nMIRVO two");
    EXPECT_EQ(List(platform).out, "@MIRVO   /prog/MIRVO.XL   two (reads back)" EOL
                                  "@utf437  /prog/utf437.XL  one (also @cp437, @IBM437)" EOL);
}

TEST(ListTables, ADirectoryThatCannotBeReadIsReportedWithStatusOne) {
    FakePlatform platform;
    // Nothing adds /gone/ to the directories, so reading it fails. The tables already found are
    // still listed, and the failure shows in the error text and the status.
    platform.programPath = "/gone/mirvo";
    platform.AddFile("mine.XL", "");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "@mine  mine.XL  (reads back)" EOL);
    EXPECT_EQ(listed.err, "Cannot read directory: /gone/ (No such file or directory)" EOL);
}

TEST(ListTables, NoTableAnywhereIsSaid) {
    FakePlatform platform;
    platform.programPath = "/prog/mirvo";
    // The directory has to exist, or the run would report that it can't be read and end with
    // status 1, as in the test above. An empty listing is a success: the message goes to the error
    // output and the normal output stays empty.
    platform.directories.insert("/prog/");
    const Listed listed = List(platform);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err,
              "No translation table in the current directory or beside the program." EOL);
}

TEST(TableFiles, KeepsAsManyNamesAsItHoldsAndSaysWhenMoreCame) {
    // Tries exactly the limit and then one more. Too many tables is not a failure of Gather, which
    // still returns 0 and keeps a full list, so a caller learns of the rest only by asking
    // Overflowed.
    for (const std::size_t count : {TableFiles::kMaxTables, TableFiles::kMaxTables + 1}) {
        SCOPED_TRACE(count);
        FakePlatform platform;
        for (std::size_t i = 0; i < count; ++i) platform.AddFile(std::to_string(i) + ".XL", "");
        static TableFiles files;
        EXPECT_EQ(files.Gather(platform, ""), 0);
        EXPECT_EQ(files.Names().size(), TableFiles::kMaxTables);
        EXPECT_EQ(files.Overflowed(), count > TableFiles::kMaxTables);
    }
}

TEST(TableFiles, KeepsNamesUpToItsPoolAndSaysWhenMoreCame) {
    // 128 names of 256 bytes fill the pool exactly.
    constexpr std::size_t kLength = 256;
    // Without this the names could not fill the pool to the last byte, and the round with no extra
    // file would no longer test the exact limit.
    static_assert(TableFiles::kPoolBytes % kLength == 0);
    constexpr std::size_t kFit = TableFiles::kPoolBytes / kLength;
    for (const std::size_t extra : {0U, 1U}) {
        SCOPED_TRACE(extra);
        FakePlatform platform;
        for (std::size_t i = 0; i < kFit; ++i) {
            // Starting at 1000 keeps the number at four digits for every i, so the names differ
            // but are equally long: 4 digits, 249 times n and 3 for ".XL" make 256.
            const std::string number = std::to_string(1000 + i);
            platform.AddFile(number + std::string(kLength - 7, 'n') + ".XL", "");
        }
        // One short name past the full pool is enough to set Overflowed, and the names that fitted
        // must all still be there.
        if (extra > 0) platform.AddFile("z.XL", "");
        static TableFiles files;
        EXPECT_EQ(files.Gather(platform, ""), 0);
        EXPECT_EQ(files.Names().size(), kFit);
        EXPECT_EQ(files.Overflowed(), extra > 0);
    }
}

}  // namespace
}  // namespace mirvo
