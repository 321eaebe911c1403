// Translating files into themselves over the fake platform: what is refused
// and why, that every failure leaves the file exactly as it was and no
// replacement behind, the options at the front of the command line, and the
// fixed room of the files a run has made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeInPlace.h"
#include "FakeRun.h"
#include "LineEnd.h"
#include "run/HelpText.h"
#include "run/Options.h"
#include "run/Run.h"
#include "run/inplace/Driver.h"
#include "run/inplace/MadeFiles.h"
#include "run/inplace/Replacement.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;
using testing::kLocal;
using testing::kUnix2pc;
using testing::Replacements;
using testing::RunMirvo;
using testing::WithTable;

// The empty file counts as a success like the others: there is no byte to change, so it stays
// empty and the status is still 0. Standard error is compared whole, so one line beyond the note
// about the local table would fail the test.
TEST(InPlace, TranslatesEveryFileIntoItselfAndWritesNothingToStandardOutput) {
    FakePlatform platform = WithTable();
    platform.AddFile("a.txt", "one\ntwo\n");
    platform.AddFile("sub/b.txt", "\n");
    platform.AddFile("empty", "");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a.txt", "sub/b.txt", "empty"}), 0);
    EXPECT_EQ(platform.Contents("a.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(platform.Contents("sub/b.txt"), "\r\n");
    EXPECT_EQ(platform.Contents("empty"), "");
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, kLocal);
    EXPECT_TRUE(Replacements(platform).empty());
    EXPECT_EQ(platform.openHandles, 0);
    // The table is read once: one open for it, one for each file.
    EXPECT_EQ(platform.calls[Call::OpenForReading], 4);
}

// The refused words stand before last.txt on the command line, so last.txt coming out translated
// proves that a refusal skips one file and not the rest of the run. The status is 1 all the same,
// even though the other files were translated.
TEST(InPlace, RefusesWhatCannotBeReplacedAndGoesOnWithTheNext) {
    struct Case {
        const char* what;
        std::vector<std::string_view> files;
        std::string err;
    };
    // The expected line for a missing name ends in a literal \r\n, the others in EOL; the two
    // endings are part of what is compared and must not be made alike. A repeat is told in two
    // ways: the same word again is "given twice", while another name that leads to the same file
    // is "translated already in this run, under another name".
    const Case cases[] = {
        {"a name that does not exist", {"gone"}, "File not found: gone\r\n"},
        {"standard input", {"-"}, "Not translated: - (standard input is no file to replace)" EOL},
        {"a directory", {"dir"}, "Not translated: dir (Is a directory)" EOL},
        {"a device", {"tty"}, "Not translated: tty (not a regular file)" EOL},
        {"a file with another hard link",
         {"linked"},
         "Not translated: linked (it has other names, which would keep the old bytes)" EOL},
        {"the table itself",
         {"unix2pc.XL"},
         "Not translated: unix2pc.XL (it is the translation table)" EOL},
        {"the table through a link",
         {"table-link"},
         "Not translated: table-link (it is the translation table)" EOL},
        {"a file given twice", {"b.txt", "b.txt"}, "Not translated: b.txt (given twice)" EOL},
        {"a file given again under a link",
         {"b.txt", "b-link"},
         "Not translated: b-link (translated already in this run, under another name)" EOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.directories.insert("dir");
        platform.AddFile("tty", "");
        platform.devices.insert("tty");
        platform.AddFile("linked", "x\n");
        // An entry in links alone is a second hard link to the file. Entered in symlinks as well,
        // as table-link and b-link are below, the name is a symbolic link. The difference decides
        // the outcome: a second hard link refuses the file, a symbolic link is followed.
        platform.links["other-name"] = "linked";
        platform.links["table-link"] = "unix2pc.XL";
        platform.symlinks.insert("table-link");
        platform.AddFile("b.txt", "b\n");
        platform.links["b-link"] = "b.txt";
        platform.symlinks.insert("b-link");
        platform.AddFile("last.txt", "last\n");
        const auto before = platform.files;
        std::vector<std::string_view> words = {"-i", "@unix2pc"};
        words.insert(words.end(), c.files.begin(), c.files.end());
        // Placed after the words of the case, so that it is reached only if the run goes on past
        // the refusal.
        words.push_back("last.txt");
        EXPECT_EQ(RunMirvo(platform, words), 1);
        EXPECT_EQ(platform.err, kLocal + c.err);
        EXPECT_EQ(platform.out, "");
        EXPECT_EQ(platform.Contents("last.txt"), "last\r\n");
        // The hard-linked file and the table are checked in every case, not just in those that
        // name them, so a run that touched a file it was not given would be caught here too.
        EXPECT_EQ(platform.Contents("linked"), "x\n");
        EXPECT_EQ(platform.Contents("unix2pc.XL"), kUnix2pc);
        // A file given twice is translated once.
        EXPECT_EQ(platform.Contents("b.txt"), c.files[0] == "b.txt" ? "b\r\n" : "b\n");
        EXPECT_TRUE(Replacements(platform).empty());
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// The rename has to happen in real/, over a.txt, and not over the name given. A replacement moved
// over a-link would turn the link into a plain file and leave real/a.txt with its old bytes; the
// two checks at the end tell these apart.
TEST(InPlace, ALinkStaysAndTheFileItLeadsToIsTranslated) {
    FakePlatform platform = WithTable();
    platform.AddFile("real/a.txt", "a\n");
    platform.links["a-link"] = "real/a.txt";
    platform.symlinks.insert("a-link");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a-link"}), 0);
    EXPECT_EQ(platform.Contents("real/a.txt"), "a\r\n");
    EXPECT_EQ(platform.links.at("a-link"), "real/a.txt");
    EXPECT_FALSE(platform.files.count("a-link"));
}

// Every failure on the way leaves the file byte for byte as it was, removes
// the replacement and says what failed; the next file is still translated.
TEST(InPlace, AFailureLeavesTheFileAsItWasAndNoReplacement) {
    // A failure is given as the call, which occurrence of it fails, and the error it fails with.
    // The occurrences are counted over the whole run, the table's own calls included, so a change
    // in how the table is read shifts the numbers below.
    struct Case {
        const char* what;
        testing::Failure failure;
        std::string err;
    };
    // The fake's random numbers count from 1.
    const std::string partial = "big.mirvo-partial-0000000000001";
    // With one open and two reads spent on the table, OpenForReading 2 is the open of big, Read 3
    // its first read and Read 4 its second. A failed SetMode or CopyTimes still leaves big as it
    // was because both act on the replacement before the rename; that is also why the line about
    // the times names the partial file and not big.
    const Case cases[] = {
        {"the file cannot be opened",
         {Call::OpenForReading, 2, EACCES},
         "Cannot open file: big (Permission denied)" EOL},
        {"the first read fails",
         {Call::Read, 3, EIO},
         "Read error in file: big (Input/output error)" EOL},
        {"a read midway fails",
         {Call::Read, 4, EIO},
         "Read error in file: big (Input/output error)" EOL},
        {"the disk is full midway",
         {Call::Write, 2, ENOSPC, 100},
         "Write error in file: big (No space left on device)" EOL},
        {"the last write fails",
         {Call::Write, 3, ENOSPC},
         "Write error in file: big (No space left on device)" EOL},
        {"closing the replacement fails",
         {Call::Close, 2, EIO},
         "Cannot close file: big (Input/output error)" EOL},
        {"the replacement cannot be made",
         {Call::CreateReplacement, 1, EACCES},
         "Not translated: big (cannot create " + partial + ": Permission denied)" EOL},
        {"its directory cannot be opened",
         {Call::OpenDirectory, 1, EACCES},
         "Cannot open file: big (Permission denied)" EOL},
        {"the set-id bits cannot be given",
         {Call::SetMode, 1, EPERM},
         "Not translated: big (cannot keep its permission bits)" EOL},
        {"the replacement cannot take the file's place",
         {Call::MoveOver, 1, EXDEV},
         "Cannot replace file: big (Invalid cross-device link)" EOL},
        {"the times cannot be kept",
         {Call::CopyTimes, 1, EPERM},
         "Cannot set the times of file: " + partial + " (Operation not permitted)" EOL},
    };
    // Three blocks in, each line end doubled: three writes out. The table
    // takes the first open and the first two reads.
    std::string input;
    while (input.size() < 20000) input += "line of text\n";
    // The input is made of lines of 13 bytes, added until 20000 is reached: 1539 lines, 20007
    // bytes. With a \r added to each line the translation has 21546 bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new platform for each case starts the call counts and the random numbers afresh. The
        // occurrence numbers in the table and the name held in partial both depend on that.
        FakePlatform platform = WithTable();
        platform.AddFile("big", input);
        FileFacts& big = platform.facts["big"];
        // The set-group-ID bit goes with the case in which the set-id bits cannot be given. Owner
        // and group 1000 are ones the default run can keep, so no refusal over ownership comes
        // before the failure under test.
        big.mode = 02755;
        big.owner = big.group = 1000;
        platform.AddFile("next", "n\n");
        platform.failures.push_back(c.failure);
        // The k is needed for the last case: without --keep-date the replacement keeps the times
        // of its own making, and there would be no copying of times to fail.
        EXPECT_EQ(RunMirvo(platform, {"-ik", "@unix2pc", "big", "next"}), 1);
        EXPECT_EQ(platform.Contents("big"), input);
        EXPECT_EQ(platform.err, kLocal + c.err);
        // Checked along with the file's bytes because the two can go wrong apart: a run could
        // leave big whole and still forget its partial file beside it.
        EXPECT_TRUE(Replacements(platform).empty());
        EXPECT_EQ(platform.openHandles, 0);
        if (c.failure.call != Call::MoveOver && c.failure.call != Call::OpenDirectory) {
            EXPECT_EQ(platform.Contents("next"), "n\r\n");
        }
    }
}

// A replacement the system left no way to undo (Windows): the file is no
// longer under its name, so its translation is the one copy under any name
// the run knows, and stays.
TEST(InPlace, AReplacementThatCannotBeUndoneStays) {
    FakePlatform platform = WithTable();
    platform.AddFile("a", "a\n");
    // kFileSetAside is the error that means the old file has already left its name. It is treated
    // unlike EXDEV in the test above, where big is still in place and the replacement is removed:
    // removing it here would destroy the translation as well.
    platform.Fail(Call::MoveOver, 1, kFileSetAside);
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 1);
    // The reason is asked of the platform instead of being spelled out, so the test does not
    // depend on the wording for this code.
    EXPECT_EQ(platform.err, kLocal + "Cannot replace file: a (" +
                                std::string(platform.Reason(kFileSetAside)) + ")" EOL);
    const std::vector<std::string> left = Replacements(platform);
    // This has to be an ASSERT: with an empty list the next line would index past the end of the
    // vector.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(platform.Contents(left[0]), "a\r\n");
}

// A failed close of infile loses nothing; a failed last write loses bytes:
// that is the one told, in place and to an outfile alike.
TEST(InPlace, TheLastWriteFailingIsToldBeforeInfilesCloseFailing) {
    // Both failures are set in the same run and the expected text holds one line. A line about the
    // close, whether before the write error or after it, would fail the comparison.
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "to an outfile");
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        // The table's close is the first; infile's the second.
        platform.Fail(Call::Close, 2, EIO);
        // The translation of this small file goes out in a single write, so the first write is
        // also the last.
        platform.Fail(Call::Write, 1, ENOSPC);
        const std::vector<std::string_view> words =
            inPlace ? std::vector<std::string_view>{"-i", "@unix2pc", "a"}
                    : std::vector<std::string_view>{"@unix2pc", "a", "out"};
        EXPECT_EQ(RunMirvo(platform, words), 1);
        const std::string told = std::string("Write error in file: ") + (inPlace ? "a" : "out") +
                                 " (No space left on device)" EOL;
        // In place, messages go to standard error; with an outfile and no -q they go to standard
        // output. The file named differs too: the outfile when there is one, otherwise the file
        // being translated, though the bytes were lost in its replacement.
        EXPECT_EQ(inPlace ? platform.err : platform.out, kLocal + told);
        // True in both forms for different reasons: in place the replacement never took the name,
        // and with an outfile the infile is only read.
        EXPECT_EQ(platform.Contents("a"), "a\n");
    }
}

// Files of one directory share its handle, in whatever order they come;
// more directories than there is room for are held in turn.
TEST(InPlace, EachDirectoryIsOpenedOnceWhileThereIsRoom) {
    // Three directories fit in the room for held handles, 300 do not. Both counts are run so that
    // the sharing of a handle and its release are each exercised.
    for (const int directories : {3, 300}) {
        SCOPED_TRACE(directories);
        FakePlatform platform = WithTable();
        std::vector<std::string> names;
        // The rounds make the order d0/f0, d1/f0 and so on, and only then d0/f1, so a directory
        // comes back after all the others have been used. With its two files side by side, one
        // held handle would be enough and the number of opens would not show how many are kept.
        for (int round = 0; round < 2; ++round) {
            for (int d = 0; d < directories; ++d) {
                names.push_back("d" + std::to_string(d) + "/f" + std::to_string(round));
                platform.AddFile(names.back(), "x\n");
            }
        }
        // The words are views into the strings of names, so they are taken only once names is
        // complete. A later push_back could move the strings and leave the views dangling.
        std::vector<std::string_view> words = {"-i", "@unix2pc"};
        words.insert(words.end(), names.begin(), names.end());
        EXPECT_EQ(RunMirvo(platform, words), 0);
        EXPECT_EQ(platform.Contents(names.back()), "x\r\n");
        // With 3 directories the second round finds the handles still held: 3 opens for 6 files.
        // With 300, each one has been let go by the time its second file comes, so it is opened
        // again: 600 opens for 600 files.
        EXPECT_EQ(platform.calls[Call::OpenDirectory], directories == 3 ? 3 : 2 * directories);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// Two failures in a row: the write, then the removal of the partial file that should clean up
// after it. Both are told, in that order, and the second line gives the partial file's own name,
// since that is what stays on the disk.
TEST(InPlace, AReplacementThatCannotBeRemovedIsNamed) {
    FakePlatform platform = WithTable();
    platform.AddFile("a", "a\n");
    platform.Fail(Call::Write, 1, ENOSPC);
    platform.Fail(Call::RemoveFile, 1, EBUSY);
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 1);
    EXPECT_EQ(platform.Contents("a"), "a\n");
    EXPECT_EQ(
        platform.err,
        kLocal + "Write error in file: a (No space left on device)" EOL
                 "Cannot remove file: a.mirvo-partial-0000000000001 (Device or resource busy)" EOL);
}

// The planted file has the name formed from the fake's first random number, 1. Making the
// replacement must fail on a name that exists and go on with another number; opening the existing
// file instead would overwrite "planted", and renaming it would put those bytes in a.
TEST(InPlace, ANameTakenByAnEarlierReplacementIsPassedBy) {
    FakePlatform platform = WithTable();
    platform.AddFile("a", "a\n");
    platform.AddFile("a.mirvo-partial-0000000000001", "planted");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 0);
    EXPECT_EQ(platform.Contents("a"), "a\r\n");
    EXPECT_EQ(platform.Contents("a.mirvo-partial-0000000000001"), "planted");
}

TEST(InPlace, KeepsTheModeAndOwnerAndWithKeepDateTheTimes) {
    for (const bool keepDate : {false, true}) {
        SCOPED_TRACE(keepDate ? "--keep-date" : "without --keep-date");
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        FileFacts& facts = platform.facts["a"];
        facts.mode = 0640;
        facts.owner = 7;
        facts.group = 8;
        facts.accessed = {500, 1};
        facts.modified = {600, 2};
        // The clock is set well away from both of the file's times, so a time that was kept (500
        // or 600) cannot be mistaken for one newly given (2000).
        platform.now = {2000, 0};
        // Only a privileged run gives a file to its owner.
        platform.user = 0;
        // Where --keep-date is left out, -q takes its place; it has no effect on the times, and
        // the number of words stays the same. The long form --in-place is used here, where most
        // tests use -i.
        EXPECT_EQ(
            RunMirvo(platform, {keepDate ? "--keep-date" : "-q", "--in-place", "@unix2pc", "a"}),
            0);
        // The facts are looked up anew because the file under this name is now the replacement,
        // with facts of its own. Using at() makes a missing entry an error, where [] would quietly
        // create a blank one.
        const FileFacts& now = platform.facts.at("a");
        EXPECT_EQ(now.mode, 0640U);
        EXPECT_EQ(now.owner, 7U);
        EXPECT_EQ(now.group, 8U);
        // Both fields of each time are compared, so a copy that kept 500 but dropped the 1 beside
        // it would fail.
        const FileTime accessed = keepDate ? FileTime{500, 1} : FileTime{2000, 0};
        const FileTime modified = keepDate ? FileTime{600, 2} : FileTime{2000, 0};
        EXPECT_TRUE(now.accessed == accessed);
        EXPECT_TRUE(now.modified == modified);
    }
}

// Only a read of 0 bytes ends a file, however short the reads before it:
// a file system may deliver less than asked before the end.
TEST(InPlace, EveryByteIsReadHoweverShortTheReads) {
    // The last field is the number of reads the file itself takes, the final read of 0 bytes
    // included.
    struct Case {
        std::size_t size;
        std::size_t readLimit;
        int fileReads;
    };
    // An empty file takes the one read that finds its end. A file of exactly kBlockSize takes 2,
    // one for the block and one for the end; one byte more takes 3. In the last case reads are
    // held to 1000 bytes, so 100000 bytes take 100 reads and the end makes 101. Taking a short
    // read for the end would stop that file after its first 1000 bytes.
    const Case cases[] = {{0, SIZE_MAX, 1},
                          {1, SIZE_MAX, 2},
                          {kBlockSize - 1, SIZE_MAX, 2},
                          {kBlockSize, SIZE_MAX, 2},
                          {kBlockSize + 1, SIZE_MAX, 3},
                          {100000, 1000, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakePlatform platform = WithTable();
        std::string text;
        while (text.size() < c.size) text += "x\n";
        // Text is added two bytes at a time and can overshoot an odd size by one. For size 1 the
        // loop gives "x\n" and the cut leaves "x", a file without a line end.
        text.resize(c.size);
        platform.AddFile("a", text);
        // The table is read first, whole: its bytes, then its end.
        platform.readSizes = {SIZE_MAX, SIZE_MAX};
        // The two entries in readSizes cover the table's reads, so this limit bears on the file's
        // reads alone and the 2 in the expected count holds in every case.
        platform.readLimit = c.readLimit;
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 0);
        std::string expected;
        // The expected text is built byte by byte from the input, without the program's own tables
        // or blocks, so a byte lost or doubled where two blocks meet would show.
        for (const char ch : text)
            expected += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(platform.Contents("a"), expected);
        EXPECT_EQ(platform.calls[Call::Read], 2 + c.fileReads);
    }
}

TEST(InPlace, WithoutFilesOrTableTheRunStopsOnStandardError) {
    struct Case {
        std::vector<std::string_view> words;
        std::string err;
    };
    // Three times kMaxPath is well past the limit, whatever is added to the name on the way to a
    // file name.
    const std::string tooLong = "@" + std::string(3 * kMaxPath, 'n');
    // With no files the run stops before the table is used: the second case names a table that
    // exists, yet the note about a local table is not expected. The third case speaks of the
    // current directory only because no program path is set on this platform.
    const Case cases[] = {
        {{"-i"}, "No file to translate!\r\n"},
        {{"-i", "@unix2pc"}, "No file to translate!\r\n"},
        {{"-i", "@none", "a"},
         "No translation file found! Program aborted.\r\n"
         "Looked for none.XL in the current directory only: the program's own directory is not "
         "known." EOL},
        // A name too long for any file name is not named.
        {{"-i", tooLong, "a"}, "No translation file found! Program aborted.\r\n"},
    };
    for (const Case& c : cases) {
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        EXPECT_EQ(RunMirvo(platform, c.words), 1);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.out, "");
        EXPECT_EQ(platform.Contents("a"), "a\n");
    }
}

// What the replacement cannot be given, the file is not translated for: the
// file stays, the replacement goes, the next file is translated.
TEST(InPlace, AFileWhoseAccessCannotBeKeptIsNotTranslated) {
    // Each case has one thing that cannot be kept. In the first two it is the owner or the group
    // itself, with nothing else refused; in the last two both are 1000, which the run can give,
    // and the refusal is set through refused.
    struct Case {
        const char* what;
        std::uint32_t owner, group;
        Unkept refused;
        std::string why;
    };
    const Case cases[] = {
        {"another user's file", 7, 1000, Unkept::Nothing, "cannot keep its owner"},
        {"a group the user is not in", 1000, 8, Unkept::Nothing, "cannot keep its group"},
        {"a list the file system refuses", 1000, 1000, Unkept::AccessList,
         "cannot keep its access control list"},
        {"attributes the file system refuses", 1000, 1000, Unkept::Attributes,
         "cannot keep its extended attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        platform.facts["a"].mode = 0600;
        platform.facts["a"].owner = c.owner;
        platform.facts["a"].group = c.group;
        platform.refused = c.refused;
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 1);
        // The reason is the single line expected after the table's note. An access that cannot be
        // kept is a refusal ("Not translated"), not an error with a system message.
        EXPECT_EQ(platform.err, kLocal + "Not translated: a (" + c.why + ")" EOL);
        EXPECT_EQ(platform.Contents("a"), "a\n");
        EXPECT_TRUE(Replacements(platform).empty());
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// The name is a chain, first to second to real, and each link in it must belong to the user of the
// run or to the owner of real. One link that belongs to neither refuses the whole name.
TEST(InPlace, ALinkIsFollowedOnlyWhenItIsTheUsersOrTheFileOwners) {
    struct Case {
        const char* what;
        std::uint32_t user, linkOwner, secondOwner, fileOwner;
        bool followed;
    };
    // Traced: with user 1000 and a file of 5, links of 1000 or of 5 pass, and a link of 6 anywhere
    // in the chain refuses it, even when the other link would pass. Root gets no exemption: user 0
    // with links of 6 is refused as well.
    const Case cases[] = {
        {"the user's own link", 1000, 1000, 1000, 5, true},
        {"the file owner's link", 1000, 5, 5, 5, true},
        {"another user's link to the user's file", 1000, 6, 6, 1000, false},
        {"another user's link as root", 0, 6, 6, 0, false},
        {"a chain with another user's link in it", 1000, 1000, 6, 5, false},
        {"a chain of two other users", 1000, 5, 6, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.user = c.user;
        // The user is put in all the groups used here, and the file's group is 1000, so a refusal
        // can come from a link or from the owner but not from the group.
        platform.groups = {1000, 0, 5, 6};
        platform.AddFile("real", "r\n");
        platform.facts["real"].owner = c.fileOwner;
        platform.facts["real"].group = 1000;
        platform.facts["real"].mode = 0644;
        platform.links["first"] = "second";
        platform.links["second"] = "real";
        platform.symlinks = {"first", "second"};
        platform.linkOwners = {{"first", c.linkOwner}, {"second", c.secondOwner}};
        // Following a link and being able to translate what it leads to are separate questions.
        // For user 1000 and a file of owner 5 the link is followed, but the replacement cannot be
        // given to 5, so the message about the owner is the sign that the link was accepted.
        const bool mayGive = c.user == 0 || c.fileOwner == c.user;
        const int status = RunMirvo(platform, {"-i", "@unix2pc", "first"});
        if (!c.followed) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(platform.err, kLocal + "Not translated: first (a link of another user)" EOL);
            EXPECT_EQ(platform.Contents("real"), "r\n");
        } else if (mayGive) {
            EXPECT_EQ(status, 0) << platform.err;
            EXPECT_EQ(platform.Contents("real"), "r\r\n");
        } else {
            // Followed, and then refused for the owner it cannot keep.
            EXPECT_EQ(platform.err, kLocal + "Not translated: first (cannot keep its owner)" EOL);
        }
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// An unreadable link is told as a failure to open, with the system's reason, and not as a link of
// another user: its target is unknown, so there is nothing to judge it against. The line names the
// word given, l, and the file behind it is not touched.
TEST(InPlace, ALinkThatCannotBeReadIsAFailureNamingIt) {
    FakePlatform platform = WithTable();
    platform.AddFile("real", "r\n");
    platform.links["l"] = "real";
    platform.symlinks.insert("l");
    platform.Fail(Call::ReadLink, 1, EIO);
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "l"}), 1);
    EXPECT_EQ(platform.err, kLocal + "Cannot open file: l (Input/output error)" EOL);
    EXPECT_EQ(platform.Contents("real"), "r\n");
    EXPECT_EQ(platform.openHandles, 0);
}

// A path that goes through a plain file as if it were a directory is told in the same words as a
// name that does not exist.
TEST(InPlace, ANameUnderAFileIsNotFound) {
    FakePlatform platform = WithTable();
    platform.AddFile("file.txt", "f\n");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "file.txt/x"}), 1);
    EXPECT_EQ(platform.err, kLocal + "File not found: file.txt/x\r\n");
    EXPECT_EQ(platform.Contents("file.txt"), "f\n");
}

// A file put in the place of the one looked at, before it is opened, is not
// read: the file is untouched, nothing is left, every handle is closed.
TEST(InPlace, AFileSwappedBetweenTheLookAndTheOpenIsRefused) {
    // The swap runs after the file was looked at and before it is opened, so the run has to
    // compare what it opened with what it saw.
    struct Case {
        const char* what;
        std::function<void(FakePlatform&)> swap;
    };
    // The swaps change different facts: which file it is, how many names it has, what kind of file
    // it is, and whether the name is a link at all. The second link leaves the same file with the
    // same bytes, and it is still refused, because a rename would now leave the other name with
    // the old bytes.
    const Case cases[] = {
        {"another file", [](FakePlatform& p) { p.Replace("a", "other\n"); }},
        {"a second link", [](FakePlatform& p) { p.links["a2"] = "a"; }},
        {"a device", [](FakePlatform& p) { p.devices.insert("a"); }},
        {"a symbolic link",
         [](FakePlatform& p) {
             p.AddFile("elsewhere", "e\n");
             p.links["a"] = "elsewhere";
             p.symlinks.insert("a");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        platform.beforeOpenToReplace = c.swap;
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 1);
        EXPECT_EQ(
            platform.err,
            kLocal + "Not translated: a (replaced by another file while it was looked at)" EOL);
        // What the name holds depends on the swap, "other\n" in the first case, so the check is
        // that it is not the translation of the original.
        EXPECT_NE(platform.Contents("a"), "a\r\n");
        // Only the symbolic link case makes this file. It is the one that would be translated if
        // the link put in place were followed.
        if (platform.files.count("elsewhere")) {
            EXPECT_EQ(platform.Contents("elsewhere"), "e\n");
        }
        EXPECT_TRUE(Replacements(platform).empty());
        // The refusal comes before a replacement is made, so there was none to clean up.
        EXPECT_EQ(platform.calls[Call::CreateReplacement], 0);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// Every word is looked at before any file is touched.
TEST(InPlace, TheCommandLineIsCheckedBeforeAnyFileIsTouched) {
    struct Case {
        std::vector<std::string_view> words;
        std::string out, err;
        int status;
    };
    // A misplaced word stops the run instead of being taken for a file name, and the message gives
    // the spelling that would name such a file. Options take no value: --in-place=x is an unknown
    // option, not --in-place with something ignored.
    const Case cases[] = {
        {{"-i", "a", "@unix2pc"},
         "",
         "Only the first word can name a table: @unix2pc (a file of that name is ./@unix2pc)" EOL,
         1},
        {{"-i", "@unix2pc", "a", "-q"},
         "",
         "Options come first: -q (a file of that name is ./-q or follows --)" EOL,
         1},
        {{"-i", "@unix2pc", "--help"},
         "",
         "Options come first: --help (a file of that name is ./--help or follows --)" EOL,
         1},
        {{"--in-place=x", "a"},
         "",
         "No such option: --in-place=x (mirvo --help lists the options)" EOL,
         1},
        {{"-i", "--keep-date=no", "a"},
         "",
         "No such option: --keep-date=no (mirvo --help lists the options)" EOL,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        EXPECT_EQ(RunMirvo(platform, c.words), c.status);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.Contents("a"), "a\n");
        // Not even the table has been opened, which is also why the expected text lacks the note
        // about a local table.
        EXPECT_EQ(platform.calls[Call::OpenForReading], 0);
    }
    // After "--", words like options are files' names.
    FakePlatform platform = WithTable();
    platform.AddFile("-q", "q\n");
    // The "--" ends the options but not the search for a table: the first word after it still
    // names one, and -q is then a file.
    EXPECT_EQ(RunMirvo(platform, {"-i", "--", "@unix2pc", "-q"}), 0);
    EXPECT_EQ(platform.Contents("-q"), "q\r\n");
}

TEST(InPlace, HelpAmongTheOptionsIsTheHelp) {
    // Help wins over what the other words would mean. In the last case -k stands without -i, which
    // is refused when a translation is asked for.
    for (const std::vector<std::string_view>& words :
         {std::vector<std::string_view>{"-i", "--help"}, {"-qi", "-h", "x"}, {"-k", "--help"}}) {
        FakePlatform platform = WithTable();
        EXPECT_EQ(RunMirvo(platform, words), 0);
        // rfind with position 0 can match only at the very start, so this asks whether the output
        // begins with the first help line. It goes to standard output even with -i, where a
        // translation writes nothing there.
        EXPECT_EQ(platform.out.rfind(std::string(HelpLines()[0]), 0), 0U) << platform.out;
        EXPECT_EQ(platform.err, "");
    }
}

// Quiet or not: a table planted in a shared directory must not go
// unnoticed. One beside the program is not told.
TEST(InPlace, ATableInTheCurrentDirectoryIsToldOnStandardError) {
    // Without -i, -q does drop this note; in place it is kept.
    for (const std::string_view quiet : {"-i", "-qi"}) {
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        EXPECT_EQ(RunMirvo(platform, {quiet, "@unix2pc", "a"}), 0);
        // Spelled out here instead of using kLocal, so the text itself is pinned.
        EXPECT_EQ(platform.err, "Using local translation file.\r\n");
        EXPECT_EQ(platform.out, "");
    }
    // Made without WithTable, so the current directory has no unix2pc.XL, and the table is found
    // in the directory of programPath.
    FakePlatform platform;
    platform.programPath = "/opt/mirvo/mirvo";
    platform.AddFile("/opt/mirvo/unix2pc.XL", std::string(kUnix2pc));
    platform.AddFile("a", "a\n");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 0);
    EXPECT_EQ(platform.err, "");
    EXPECT_EQ(platform.Contents("a"), "a\r\n");
}

TEST(MadeFiles, HoldsEveryFileMadeHoweverMany) {
    // Reserved for some, given more: it grows and forgets none.
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{20000}}) {
        SCOPED_TRACE(reserved);
        MadeFiles made;
        made.Reserve(reserved);
        FileFacts file;
        file.device = 3;
        // The numbers are all added before the first is looked up, so entries lost while the store
        // grows from a reserve of 0 would show in the loop that follows.
        for (std::uint64_t i = 1; i <= 20000; ++i) {
            file.inode = i;
            made.Add(file);
        }
        for (std::uint64_t i = 1; i <= 20000; ++i) {
            file.inode = i;
            // ASSERT stops at the first number not found; EXPECT could print thousands of failures
            // for a single cause.
            ASSERT_TRUE(made.Holds(file)) << i;
        }
        // The two misses test the parts of the identity one at a time: inode 20001 was never added
        // under device 3, and inode 1 was, but device 4 was not. A store that compared the inode
        // alone would wrongly hold the second.
        file.inode = 20001;
        EXPECT_FALSE(made.Holds(file));
        file.device = 4;
        file.inode = 1;
        EXPECT_FALSE(made.Holds(file));
    }
}

// By identity, not by time: the first of many files named again, under
// another name, after them all, with clocks that say nothing.
TEST(InPlace, AFileNamedAgainAfterManyOthersIsTranslatedOnce) {
    FakePlatform platform = WithTable();
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("f" + std::to_string(i));
        platform.AddFile(names.back(), "x\n");
    }
    platform.links["again"] = "f0";
    platform.symlinks.insert("again");
    std::vector<std::string_view> words = {"-i", "@unix2pc"};
    words.insert(words.end(), names.begin(), names.end());
    // Put last, so that 4999 other files are made between f0 and its second name.
    words.push_back("again");
    EXPECT_EQ(RunMirvo(platform, words), 1);
    EXPECT_EQ(platform.err,
              "Using local translation file.\r\n"
              "Not translated: again (translated already in this run, under another name)" EOL);
    // Translated a second time, f0 would hold "x\r\r\n", since the table puts a \r before each \n
    // whatever stands in front of it.
    EXPECT_EQ(platform.Contents("f0"), "x\r\n");
    EXPECT_EQ(platform.Contents("f4999"), "x\r\n");
}

TEST(ReplacementName, StandsBesideTheFileAndFitsOneDirectoryEntry) {
    BoundedString<kMaxEntryName> name;
    // The number is written in base 36 with 13 digits, zeros in front: 36 * 36 + 35 is 1, 0 and
    // 35, the digits 1, 0 and z.
    ASSERT_TRUE(FormReplacementName("a.txt", 36 * 36 + 35, name));
    EXPECT_EQ(name.View(), "a.txt.mirvo-partial-000000000010z");
    ASSERT_TRUE(FormReplacementName("a", UINT64_MAX, name));
    // The largest 64-bit number fills the 13 digits exactly, so the width is the same for any
    // number and the room left for the file's own name does not vary.
    EXPECT_EQ(name.View(), "a.mirvo-partial-3w5e11264sgsf");
    // An empty entry has nothing for a replacement to stand beside, so no name is formed and the
    // function says so by returning false.
    EXPECT_FALSE(FormReplacementName("", 1, name));
    // 255 bytes in one entry at most: the name is cut to leave room.
    const std::size_t room = 255 - std::string_view(".mirvo-partial-0000000000001").size();
    // The suffix is 15 characters and 13 digits, 28 bytes, which leaves room for 227. Names of 226
    // and 227 bytes are kept whole; those of 228 and 255 are cut to 227, which makes 255 bytes in
    // all.
    for (const std::size_t length : {room - 1, room, room + 1, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string entry(length, 'n');
        ASSERT_TRUE(FormReplacementName(entry, 1, name));
        EXPECT_EQ(name.View(),
                  entry.substr(0, std::min(length, room)) + ".mirvo-partial-0000000000001");
    }
    // A character that does not fit whole goes whole.
    ASSERT_TRUE(FormReplacementName(std::string(room - 1, 'n') + "\xC3\xA9", 1, name));
    // Here 226 letters are followed by a character of two bytes, 228 in all. A cut at 227 would
    // keep its first byte alone, which is not valid UTF-8, so both bytes go and the name comes to
    // 254.
    EXPECT_EQ(name.View(), std::string(room - 1, 'n') + ".mirvo-partial-0000000000001");
}

// count is how many words at the front were taken as options, "--" included, so the caller knows
// where the table and the files begin. ended tells whether a "--" was among them.
TEST(Options, AreTheKnownWordsAtTheFront) {
    struct Case {
        std::vector<std::string_view> words;
        bool inPlace, keepDate, quiet, ended;
        std::size_t count;
    };
    // Reading stops at the first word that is no option, so the -i after a is not seen. Letters
    // may share a word: -qik sets three options and counts as one. Of two "--" the first ends the
    // options and the second is left as a file name, hence a count of 2.
    const Case cases[] = {
        {{"@t", "a"}, false, false, false, false, 0},
        {{"-i", "@t", "a"}, true, false, false, false, 1},
        {{"--in-place", "--keep-date", "--quiet", "a"}, true, true, true, false, 3},
        {{"-qik", "a"}, true, true, true, false, 1},
        {{"-q", "-k", "a", "-i"}, false, true, true, false, 2},
        {{"--", "-i"}, false, false, false, true, 1},
        {{"-i", "--", "--", "a"}, true, false, false, true, 2},
        // An unknown letter makes the whole word no option.
        {{"-qx", "a"}, false, false, false, false, 0},
        {{"-", "a"}, false, false, false, false, 0},
        {{"--in-placex"}, false, false, false, false, 0},
        {{"-i"}, true, false, false, false, 1},
        {{}, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // The last case has no words at all, and words[0] on an empty vector would be undefined.
        SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
        const Options o = ParseOptions(c.words);
        EXPECT_EQ(o.inPlace, c.inPlace);
        EXPECT_EQ(o.keepDate, c.keepDate);
        EXPECT_EQ(o.quiet, c.quiet);
        EXPECT_EQ(o.ended, c.ended);
        EXPECT_EQ(o.count, c.count);
    }
}

TEST(Options, QuietDropsTheNotesAndKeepsTheFailures) {
    FakePlatform platform = WithTable();
    platform.AddFile("a.txt", "a\n");
    // This is the form with an infile and an outfile, where the notes go to standard output unless
    // -q is given. Both runs share one platform, so its call counts go on from the first to the
    // second.
    EXPECT_EQ(RunMirvo(platform, {"-q", "@unix2pc", "a.txt", "b.txt"}), 0);
    EXPECT_EQ(platform.Contents("b.txt"), "a\r\n");
    EXPECT_EQ(platform.out, "");
    // The first run wrote once.
    platform.Fail(Call::Write, 2, ENOSPC);
    EXPECT_EQ(RunMirvo(platform, {"--quiet", "@unix2pc", "a.txt", "c.txt"}), 1);
    // On standard error, so that standard output holds only data.
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, "Write error in file: c.txt (No space left on device)" EOL);
}

// The hint is added only when a word that looks like an option could not be read as a file. It
// goes to standard error, while "File not found" goes to standard output unless -q or -i moves it.
TEST(Options, AnUnknownOptionThatNamesNoFilePointsToHelp) {
    struct Case {
        const char* what;
        std::vector<std::string_view> words;
        std::string out;
        std::string err;
        int status;
    };
    const std::string hint = "No such option: -x (mirvo --help lists the options)" EOL;
    // The hint follows the ordinary message and does not replace it. A file really named -y is
    // translated without a hint, and so is a missing -x after "--" told without one, since there
    // it can only be a file name. A directory named -d exists but cannot be read as a file, so it
    // gets the reason and the hint.
    const Case cases[] = {
        {"an unknown option", {"-x", "a.txt"}, "File not found: -x\r\n", hint, 1},
        {"after other options", {"-q", "-x"}, "", "File not found: -x\r\n" + hint, 1},
        {"in place", {"-i", "@unix2pc", "-x"}, "", kLocal + "File not found: -x\r\n" + hint, 1},
        {"a directory named like one",
         {"-d"},
         "File not found: -d\r\n",
         "Cannot open file: -d (Is a directory)" EOL
         "No such option: -d (mirvo --help lists the options)" EOL,
         1},
        {"a file of that name",
         {"@unix2pc", "-y"},
         "Using local translation file.\r\nTranslation succesful!\r\n",
         "",
         0},
        {"after --", {"--", "-x"}, "File not found: -x\r\n", "", 1},
        {"a plain missing name", {"nothing"}, "File not found: nothing\r\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("a.txt", "a\n");
        platform.AddFile("-y", "y\n");
        platform.directories.insert("-d");
        platform.AddFile("MIRVO.XL", "");
        EXPECT_EQ(RunMirvo(platform, c.words), c.status);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
    }
}

// The words after "--" are still table, infile and outfile in that order; only their reading as
// options or commands is switched off. The names include --help and --show, which would otherwise
// ask for something other than a translation.
TEST(Options, DoubleDashLetsAFileBeNamedLikeAnOptionOrACommand) {
    for (const std::string_view name : {"-i", "--help", "--show", "-q"}) {
        SCOPED_TRACE(name);
        FakePlatform platform = WithTable();
        platform.AddFile(std::string(name), "a\n");
        EXPECT_EQ(RunMirvo(platform, {"--", "@unix2pc", name, "out"}), 0);
        EXPECT_EQ(platform.Contents("out"), "a\r\n");
    }
}

TEST(Options, KeepDateNeedsInPlace) {
    FakePlatform platform = WithTable();
    platform.AddFile("a.txt", "a\n");
    EXPECT_EQ(RunMirvo(platform, {"-k", "@unix2pc", "a.txt", "b.txt"}), 1);
    EXPECT_EQ(platform.out,
              "-k (--keep-date) needs -i (--in-place): it keeps the dates of files translated "
              "in place." EOL);
    // The refusal comes before the outfile is created, so no empty b.txt is left behind.
    EXPECT_FALSE(platform.files.count("b.txt"));
}

TEST(Options, TheHelpTextNamesEachOfThem) {
    std::string help;
    // The line breaks put back between the lines keep a match from running across two of them.
    for (const std::string_view line : HelpLines()) help += std::string(line) + "\n";
    for (const char* option :
         {"-i, --in-place", "-k, --keep-date", "-q, --quiet", "-f, --force", "--check", " -- "}) {
        // The short and long forms are looked for as a pair, so help that named only one would
        // fail. The spaces around "--" in the last entry keep it from being found inside --check
        // or another long option.
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace mirvo
