// Translating files into themselves over the fake platform: what is refused
// and why, that every failure leaves the file exactly as it was and no
// replacement behind, the options at the front of the command line, and the
// fixed room of the files a run has made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "run/HelpText.h"
#include "run/InPlace.h"
#include "run/Options.h"
#include "run/Run.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

// The bytes of a table file with a single entry: LF becomes CR LF. The other bytes used in these
// tests pass through unchanged, which lets the expected contents be written out by hand.
constexpr std::string_view kUnix2pc = "^J ^M^J\r\n";

// Runs the whole program on the fake platform and returns its exit status. The state is static and
// so outlives the call; it is reset first, so that a run starts as a new process would and sees
// nothing of the run before.
int RunMirvo(FakePlatform& platform, const std::vector<std::string_view>& words) {
    static RunState state;
    state = RunState{};
    return RunProgram(platform, state, words);
}

// The names of replacements the fake holds: none may be left after a run.
std::vector<std::string> Replacements(const FakePlatform& platform) {
    // Looks for the fixed middle part of the name, whatever numbers follow it, so a replacement
    // left under any count is found.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : platform.files) {
        if (name.find(".mirvo-partial-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// The file is called unix2pc.XL, while the command lines below say @unix2pc: the program adds the
// ending. Each test gets a platform of its own.
FakePlatform WithTable() {
    FakePlatform platform;
    platform.AddFile("unix2pc.XL", std::string(kUnix2pc));
    return platform;
}

TEST(InPlace, TranslatesEveryFileIntoItselfAndWritesNothingToStandardOutput) {
    FakePlatform platform = WithTable();
    platform.AddFile("a.txt", "one\ntwo\n");
    platform.AddFile("sub/b.txt", "\n");
    platform.AddFile("empty", "");
    // The empty file counts as translated like the others, so the status is 0.
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a.txt", "sub/b.txt", "empty"}), 0);
    EXPECT_EQ(platform.Contents("a.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(platform.Contents("sub/b.txt"), "\r\n");
    EXPECT_EQ(platform.Contents("empty"), "");
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, "");
    EXPECT_TRUE(Replacements(platform).empty());
    // Both the files read and their replacements must have been closed by the end of the run.
    EXPECT_EQ(platform.openHandles, 0);
    // The table is read once: one open for it, one for each file.
    EXPECT_EQ(platform.calls[Call::OpenForReading], 4);
}

TEST(InPlace, RefusesWhatCannotBeReplacedAndGoesOnWithTheNext) {
    // The files are named on the command line just before last.txt, and err must be the whole of
    // standard error, so any extra message fails the case.
    struct Case {
        const char* what;
        std::vector<std::string_view> files;
        std::string err;
    };
    const Case cases[] = {
        {"a name that does not exist", {"gone"}, "File not found: gone\r\n"},
        {"standard input", {"-"}, "Not translated: - (standard input is no file to replace)\r\n"},
        {"a directory", {"dir"}, "Not translated: dir (Is a directory)\r\n"},
        {"a device", {"tty"}, "Not translated: tty (not a regular file)\r\n"},
        {"a file with another hard link",
         {"linked"},
         "Not translated: linked (it has other names, which would keep the old bytes)\r\n"},
        {"the table itself",
         {"unix2pc.XL"},
         "Not translated: unix2pc.XL (it is the translation table)\r\n"},
        {"the table through a link",
         {"table-link"},
         "Not translated: table-link (it is the translation table)\r\n"},
        {"a file given twice",
         {"b.txt", "b.txt"},
         "Not translated: b.txt (translated already in this run, under another name)\r\n"},
        {"a file given again under a link",
         {"b.txt", "b-link"},
         "Not translated: b-link (translated already in this run, under another name)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.directories.insert("dir");
        // The name is entered as a file and then marked as a device as well.
        platform.AddFile("tty", "");
        platform.devices.insert("tty");
        platform.AddFile("linked", "x\n");
        // A name in links alone is another hard link. The names put into symlinks as well are
        // symbolic links, which do not count as other names: b.txt has one and is still
        // translated.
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
        // Put last, so that its translation shows that the run went on after the refusal.
        words.push_back("last.txt");
        // One refused file is enough for status 1, even though the others were translated.
        EXPECT_EQ(RunMirvo(platform, words), 1);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_EQ(platform.out, "");
        EXPECT_EQ(platform.Contents("last.txt"), "last\r\n");
        EXPECT_EQ(platform.Contents("linked"), "x\n");
        EXPECT_EQ(platform.Contents("unix2pc.XL"), kUnix2pc);
        // A file given twice is translated once.
        EXPECT_EQ(platform.Contents("b.txt"), c.files[0] == "b.txt" ? "b\r\n" : "b\n");
        EXPECT_TRUE(Replacements(platform).empty());
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(InPlace, ALinkStaysAndTheFileItLeadsToIsTranslated) {
    FakePlatform platform = WithTable();
    platform.AddFile("real/a.txt", "a\n");
    platform.links["a-link"] = "real/a.txt";
    platform.symlinks.insert("a-link");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a-link"}), 0);
    EXPECT_EQ(platform.Contents("real/a.txt"), "a\r\n");
    // The replacement has to go over the file the link leads to. Moved over the link's own name,
    // it would leave a regular file called a-link, with real/a.txt unchanged.
    EXPECT_EQ(platform.links.at("a-link"), "real/a.txt");
    EXPECT_FALSE(platform.files.count("a-link"));
}

// Every failure on the way leaves the file byte for byte as it was, removes
// the replacement and says what failed; the next file is still translated.
TEST(InPlace, AFailureLeavesTheFileAsItWasAndNoReplacement) {
    // The failure is planted as it stands: which call, the how many-th of that kind, the error,
    // and for the write midway how much of it is stored.
    struct Case {
        const char* what;
        testing::Failure failure;
        std::string err;
    };
    // The name ends in two numbers in base 36: 39u is 3 * 1296 + 9 * 36 + 30 = 4242.
    const std::string partial = "big.mirvo-partial-39u-0";
    // The numbers count calls over the whole run, the table's included, so big is the second file
    // opened and its first read is the third. It has 1539 lines of 13 bytes, 20007 bytes in all,
    // and grows to 21546: two writes of 8192 and a last one of 5162. A change in how the table is
    // read or in the block size shifts these numbers.
    const Case cases[] = {
        {"the file cannot be opened",
         {Call::OpenForReading, 2, EACCES},
         "Cannot open file: big (Permission denied)\r\n"},
        {"the first read fails",
         {Call::Read, 3, EIO},
         "Read error in file: big (Input/output error)\r\n"},
        {"a read midway fails",
         {Call::Read, 4, EIO},
         "Read error in file: big (Input/output error)\r\n"},
        {"the disk is full midway",
         {Call::Write, 2, ENOSPC, 100},
         "Write error in file: big (No space left on device)\r\n"},
        {"the last write fails",
         {Call::Write, 3, ENOSPC},
         "Write error in file: big (No space left on device)\r\n"},
        {"closing the replacement fails",
         {Call::Close, 2, EIO},
         "Cannot close file: big (Input/output error)\r\n"},
        {"the replacement cannot be made",
         {Call::CreateReplacement, 1, EACCES},
         "Cannot create file: " + partial + " (Permission denied)\r\n"},
        {"the replacement cannot take the file's place",
         {Call::MoveOver, 1, EXDEV},
         "Cannot replace file: big (Invalid cross-device link)\r\n"},
        {"the times cannot be kept",
         {Call::CopyTimes, 1, EPERM},
         "Cannot set the times of file: " + partial + " (Operation not permitted)\r\n"},
    };
    // Three blocks in, each line end doubled: three writes out. The table
    // takes the first open and the first two reads.
    std::string input;
    while (input.size() < 20000) input += "line of text\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("big", input);
        platform.AddFile("next", "n\n");
        platform.failures.push_back(c.failure);
        // The k in -ik asks for the times to be kept, so that the step the last case makes fail is
        // part of the run.
        EXPECT_EQ(RunMirvo(platform, {"-ik", "@unix2pc", "big", "next"}), 1);
        // Holds even when the failure comes after all bytes are written, since the file itself is
        // not touched before the replacement moves over it.
        EXPECT_EQ(platform.Contents("big"), input);
        EXPECT_EQ(platform.err, c.err);
        EXPECT_TRUE(Replacements(platform).empty());
        EXPECT_EQ(platform.openHandles, 0);
        if (c.failure.call != Call::MoveOver) {
            EXPECT_EQ(platform.Contents("next"), "n\r\n");
        }
    }
}

TEST(InPlace, AReplacementThatCannotBeRemovedIsNamed) {
    FakePlatform platform = WithTable();
    platform.AddFile("a", "a\n");
    // Reading the table makes no writes, so the first write is the one into the replacement. The
    // removal that should clean up after it fails as well.
    platform.Fail(Call::Write, 1, ENOSPC);
    platform.Fail(Call::RemoveFile, 1, EBUSY);
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 1);
    EXPECT_EQ(platform.Contents("a"), "a\n");
    // The cause comes first, then the full name of what was left behind, so that it can be found
    // and removed by hand.
    EXPECT_EQ(platform.err,
              "Write error in file: a (No space left on device)\r\n"
              "Cannot remove file: a.mirvo-partial-39u-0 (Device or resource busy)\r\n");
}

TEST(InPlace, ANameTakenByAnEarlierReplacementIsPassedBy) {
    FakePlatform platform = WithTable();
    platform.AddFile("a", "a\n");
    // This is the first name the run would take for a, as the failure messages above show.
    platform.AddFile("a.mirvo-partial-39u-0", "left from before");
    // A taken name is no failure: the run goes on to another one. The old file keeps its bytes, so
    // a replacement must be created without overwriting what is there.
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 0);
    EXPECT_EQ(platform.Contents("a"), "a\r\n");
    EXPECT_EQ(platform.Contents("a.mirvo-partial-39u-0"), "left from before");
}

TEST(InPlace, KeepsTheModeAndOwnerAndWithKeepDateTheTimes) {
    for (const bool keepDate : {false, true}) {
        SCOPED_TRACE(keepDate ? "--keep-date" : "without --keep-date");
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        // The second number of each time is set as well, so that keeping just the whole seconds
        // would fail.
        FileFacts& facts = platform.facts["a"];
        facts.mode = 0640;
        facts.owner = 7;
        facts.group = 8;
        facts.accessed = {500, 1};
        facts.modified = {600, 2};
        // The clock of the fake: without --keep-date the file comes out with this as both its
        // times.
        platform.now = {2000, 0};
        // Without --keep-date, -q takes its place, so both runs have the same number of words.
        EXPECT_EQ(
            RunMirvo(platform, {keepDate ? "--keep-date" : "-q", "--in-place", "@unix2pc", "a"}),
            0);
        // Looked up again, since the file was replaced and its entry need not be the one that
        // facts refers to. Mode and owner must be kept with and without --keep-date.
        const FileFacts& now = platform.facts.at("a");
        EXPECT_EQ(now.mode, 0640U);
        EXPECT_EQ(now.owner, 7U);
        EXPECT_EQ(now.group, 8U);
        const FileTime accessed = keepDate ? FileTime{500, 1} : FileTime{2000, 0};
        const FileTime modified = keepDate ? FileTime{600, 2} : FileTime{2000, 0};
        EXPECT_TRUE(now.accessed == accessed);
        EXPECT_TRUE(now.modified == modified);
    }
}

TEST(InPlace, ASmallFileIsReadOnce) {
    // Reads of the table (its bytes, then its end), then of the file.
    struct Case {
        std::size_t size;
        int fileReads;
    };
    // A read that gives less than a block is taken as the end of the file. A file of exactly one
    // block fills its first read, so a second one, which gives nothing, is needed to find the end;
    // one byte more also takes two, the second giving that byte.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {kBlockSize - 1, 1},
                          {kBlockSize, 2},
                          {kBlockSize + 1, 2},
                          {2 * kBlockSize, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakePlatform platform = WithTable();
        platform.AddFile("a", std::string(c.size, 'x'));
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 0);
        // The table leaves 'x' alone, so the contents stay the same whatever the size.
        EXPECT_EQ(platform.Contents("a"), std::string(c.size, 'x'));
        // The 2 stands for the two reads of the table.
        EXPECT_EQ(platform.calls[Call::Read], 2 + c.fileReads);
    }
}

TEST(InPlace, WithoutFilesOrTableTheRunStopsOnStandardError) {
    struct Case {
        std::vector<std::string_view> words;
        std::string err;
    };
    // First neither table nor file, then a table without a file, then a table name with no file
    // behind it. Each must stop the run before anything is translated, so a keeps its bytes.
    const Case cases[] = {
        {{"-i"}, "No file to translate!\r\n"},
        {{"-i", "@unix2pc"}, "No file to translate!\r\n"},
        {{"-i", "@none", "a"}, "No translation file found! Program aborted.\r\n"},
    };
    for (const Case& c : cases) {
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        EXPECT_EQ(RunMirvo(platform, c.words), 1);
        EXPECT_EQ(platform.err, c.err);
        // In place, messages go to standard error even without -q.
        EXPECT_EQ(platform.out, "");
        EXPECT_EQ(platform.Contents("a"), "a\n");
    }
}

TEST(MadeFiles, HoldsEveryFileUpToItsRoomAndSaysWhenItNoLongerDoes) {
    // Static, so it keeps its contents between uses; Clear makes the test start from an empty
    // list.
    static MadeFiles made;
    made.Clear();
    FileFacts file;
    file.device = 3;
    // Device and inode together identify a file, so counting the inode up on one device gives
    // kRoom different files.
    for (std::uint64_t i = 1; i <= MadeFiles::kRoom; ++i) {
        file.inode = i;
        made.Add(file);
    }
    // Filled to the last place it is still complete; the first file beyond that changes the
    // answer.
    EXPECT_TRUE(made.Complete());
    for (std::uint64_t i = 1; i <= MadeFiles::kRoom; ++i) {
        file.inode = i;
        ASSERT_TRUE(made.Holds(file)) << i;
    }
    file.inode = MadeFiles::kRoom + 1;
    EXPECT_FALSE(made.Holds(file));
    // An inode that is held, but on another device, is another file.
    file.device = 4;
    file.inode = 1;
    EXPECT_FALSE(made.Holds(file));
    file.inode = MadeFiles::kRoom + 1;
    // There is no room for this one, so it is not stored and Holds denies it. Once Complete is
    // false, a no from Holds therefore does not prove that the run did not make the file, and the
    // caller needs another sign.
    made.Add(file);
    EXPECT_FALSE(made.Complete());
    EXPECT_FALSE(made.Holds(file));
}

// Calls TranslateInPlace directly, as the list has to be overfilled before the first file is
// translated.
TEST(MadeFiles, OnceFullAFileChangedSinceTheRunBeganIsRefused) {
    FakePlatform platform = WithTable();
    platform.now = {5000, 0};
    TranslationTable table;
    table.SetIdentity();
    // The parts are the table, the facts by which the table's own file is recognised, the moment
    // the run began, and whether to keep the dates.
    const InPlaceRun run{table, platform.LookAt("unix2pc.XL"), {5000, 0}, false};
    static StreamState stream;
    static InPlaceStore store;
    store.made.Clear();
    FileFacts other;
    other.device = 9;
    // One file more than there is room for, so that the list is no longer complete and the times
    // of change decide.
    for (std::uint64_t i = 1; i <= MadeFiles::kRoom + 1; ++i) {
        other.inode = i;
        store.made.Add(other);
    }
    platform.AddFile("old", "o");
    // The last moment before the run began, one step of the second number below {5000, 0}.
    platform.facts["old"].changed = {4999, 999999999};
    // Changed at the very moment the run began: before it, as far as the
    // clock can tell.
    platform.AddFile("then", "t");
    platform.facts["then"].changed = {5000, 0};
    platform.AddFile("new", "n");
    platform.facts["new"].changed = {5000, 1};
    EXPECT_EQ(TranslateInPlace(platform, run, stream, store, "old").stop, InPlaceStop::Done);
    EXPECT_EQ(TranslateInPlace(platform, run, stream, store, "then").stop, InPlaceStop::Done);
    // This run did not make the file new, but with the list full that can no longer be told. A
    // change later than the start, by even the smallest step, is enough to refuse it; a file
    // translated twice would be worse than one left out.
    EXPECT_EQ(TranslateInPlace(platform, run, stream, store, "new").stop,
              InPlaceStop::ChangedDuringRun);
}

TEST(ReplacementName, StandsBesideTheFileAndFitsOneDirectoryEntry) {
    FormedName name;
    // Shows the digits of base 36: 36 is written 10, and 35 is the single digit z.
    ASSERT_TRUE(FormReplacementName("dir/sub/a.txt", 36, 35, name));
    EXPECT_EQ(name.View(), "dir/sub/a.txt.mirvo-partial-10-z");
    // 255 bytes in one entry at most: the name is cut to leave room.
    const std::size_t room = 255 - std::string_view(".mirvo-partial-1-0").size();
    // The ending has 18 bytes, which leaves 237 for the name. Lengths 236 and 237 are kept whole,
    // while 238 and 255 are both cut to 237. The directory part "d/" does not count, as the limit
    // holds for one entry.
    for (const std::size_t length : {room - 1, room, room + 1, std::size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string entry(length, 'n');
        ASSERT_TRUE(FormReplacementName("d/" + entry, 1, 0, name));
        EXPECT_EQ(name.View(),
                  "d/" + entry.substr(0, std::min(length, room)) + ".mirvo-partial-1-0");
    }
}

TEST(Options, AreTheKnownWordsAtTheFront) {
    // The count is how many words the options take up, the closing -- included, so the rest of the
    // command line begins at that index. ended tells whether -- was met.
    struct Case {
        std::vector<std::string_view> words;
        bool inPlace, keepDate, quiet, ended;
        std::size_t count;
    };
    // Parsing stops at the first word that is no option, so in "-q -k a -i" the -i stays an
    // ordinary word. A second -- after the first is ordinary too. For "-qx" quiet must stay false
    // although q is known: no letter may take effect before the whole word has been checked.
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
        // The case without words has no first word to show.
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
    // Both runs share one platform, so its count of writes goes on from this run into the next.
    EXPECT_EQ(RunMirvo(platform, {"-q", "@unix2pc", "a.txt", "b.txt"}), 0);
    EXPECT_EQ(platform.Contents("b.txt"), "a\r\n");
    EXPECT_EQ(platform.out, "");
    // The first run wrote once.
    platform.Fail(Call::Write, 2, ENOSPC);
    EXPECT_EQ(RunMirvo(platform, {"--quiet", "@unix2pc", "a.txt", "c.txt"}), 1);
    // On standard error, so that standard output holds only data.
    EXPECT_EQ(platform.out, "");
    EXPECT_EQ(platform.err, "Write error in file: c.txt (No space left on device)\r\n");
}

// A word that starts with a dash but is no known option is taken as a file name. The hint is added
// when that file does not exist.
TEST(Options, AnUnknownOptionThatNamesNoFilePointsToHelp) {
    struct Case {
        const char* what;
        std::vector<std::string_view> words;
        std::string out;
        std::string err;
        int status;
    };
    const std::string hint = "No such option: -x (mirvo --help lists the options)\r\n";
    // The note that the file was not found goes to standard output, or to standard error with -q
    // or -i. The hint goes to standard error either way. It is left out after --, where a word
    // cannot be meant as an option, and for a name without a dash.
    const Case cases[] = {
        {"an unknown option", {"-x", "a.txt"}, "File not found: -x\r\n", hint, 1},
        {"after other options", {"-q", "-x"}, "", "File not found: -x\r\n" + hint, 1},
        {"in place", {"-i", "@unix2pc", "-x"}, "", "File not found: -x\r\n" + hint, 1},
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
        // Most cases name no table with an @ word; this empty one is there for them.
        platform.AddFile("MIRVO.XL", "");
        EXPECT_EQ(RunMirvo(platform, c.words), c.status);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.err, c.err);
    }
}

// After -- the words keep their plain meaning: @unix2pc is still the table, the name is the input
// even where it spells a command such as --help, and out is the output.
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
    // Neither -q nor -i is given here, so the message goes to standard output.
    EXPECT_EQ(platform.out,
              "-k (--keep-date) needs -i (--in-place): it keeps the dates of files translated "
              "in place.\r\n");
    // The run stops before it translates anything, so no output file is made.
    EXPECT_FALSE(platform.files.count("b.txt"));
}

TEST(Options, TheHelpTextNamesEachOfThem) {
    std::string help;
    // The lines are joined with line ends between them, so an option and its long form must stand
    // on the same line to be found.
    for (const std::string_view line : HelpLines()) help += std::string(line) + "\n";
    // The -- is looked for with a space on both sides, since otherwise any long option would match
    // it.
    for (const char* option :
         {"-i, --in-place", "-k, --keep-date", "-q, --quiet", "-f, --force", "--check", " -- "}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace mirvo
