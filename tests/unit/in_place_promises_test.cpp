// What in place promises beyond a translation, over the fake platform: the
// data of each replacement durable before its rename and each directory
// after its last, a file written to meanwhile or in which nothing changes
// left as it is, every link on the way judged, descriptors let go and tried
// again, files made known by an identity that lasts, what a write drops
// given after the data, and what --check foretells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeInPlace.h"
#include "FakePlatform.h"
#include "FakeRun.h"
#include "LineEnd.h"
#include "run/Run.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;
using testing::kLocal;
using testing::kUnix2pc;
using testing::Replacements;
using testing::RunMirvo;
using testing::WithTable;

std::string Partial(const std::string& name, int nth) {
    std::string digits = std::to_string(nth);
    return name + ".mirvo-partial-" + std::string(13 - digits.size(), '0') + digits;
}

// Two wait at a time: the data of both is sent out, then waited for, then
// both are renamed; the third goes alone at the end; each directory is
// synced once, after its last rename.
TEST(Durable, DataIsSyncedBeforeTheRenameAndEachDirectoryAfterItsLast) {
    FakePlatform platform = WithTable();
    platform.atOnce = 2;
    platform.AddFile("a", "a\n");
    platform.AddFile("sub/b", "b\n");
    platform.AddFile("c", "c\n");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a", "sub/b", "c"}), 0);
    EXPECT_EQ(platform.err, kLocal);
    const std::vector<std::string> expected = {
        "begin " + Partial("a", 1),
        "begin " + Partial("sub/b", 2),
        "data " + Partial("a", 1),
        "data " + Partial("sub/b", 2),
        "rename a",
        "rename sub/b",
        "begin " + Partial("c", 3),
        "data " + Partial("c", 3),
        "rename c",
        "dir ",
        "dir sub/",
    };
    EXPECT_EQ(platform.synced, expected);
    EXPECT_EQ(platform.Contents("c"), "c\r\n");
    EXPECT_EQ(platform.openHandles, 0);
}

// Where the file system's journal carries them, each is written out and one
// sync makes the whole group durable; a failure of it fails the group.
TEST(Durable, OneSyncForAGroupWhereTheJournalCarriesIt) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        FakePlatform platform = WithTable();
        platform.journal = true;
        platform.AddFile("a", "a\n");
        platform.AddFile("b", "b\n");
        if (failing) platform.Fail(Call::SyncEntry, 1, EIO);
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a", "b"}), failing ? 1 : 0);
        std::vector<std::string> expected = {
            "begin " + Partial("a", 1),
            "begin " + Partial("b", 2),
            "written " + Partial("a", 1),
            "written " + Partial("b", 2),
        };
        if (!failing) {
            expected.insert(expected.end(),
                            {"data " + Partial("b", 2), "rename a", "rename b", "dir "});
        }
        EXPECT_EQ(platform.synced, expected);
        EXPECT_EQ(platform.err, kLocal + (failing ? "Cannot sync file: a (Input/output error)" EOL
                                                    "Cannot sync file: b (Input/output error)" EOL
                                                  : ""));
        EXPECT_EQ(platform.Contents("a"), failing ? "a\n" : "a\r\n");
        EXPECT_TRUE(Replacements(platform).empty());
    }
}

// A file system in memory keeps nothing over a power cut: no sync is made.
TEST(Durable, NothingIsSyncedInMemory) {
    FakePlatform platform = WithTable();
    platform.memory = true;
    platform.AddFile("a", "a\n");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a"}), 0);
    EXPECT_EQ(platform.synced, (std::vector<std::string>{"rename a", "dir "}));
    EXPECT_EQ(platform.Contents("a"), "a\r\n");
}

// A replacement whose data cannot be made durable never takes the file's
// place; a directory that cannot be synced is told.
TEST(Durable, AFailedSyncIsToldAndTheFileStaysAsItWas) {
    struct Case {
        const char* what;
        testing::Failure failure;
        std::string err;
        std::string a;
    };
    const Case cases[] = {
        {"the data",
         {Call::SyncEntry, 1, EIO},
         "Cannot sync file: a (Input/output error)" EOL,
         "a\n"},
        {"the directory",
         {Call::SyncDirectory, 1, EIO},
         "Cannot sync file: . (Input/output error)" EOL,
         "a\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        platform.AddFile("b", "b\n");
        platform.failures.push_back(c.failure);
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a", "b"}), 1);
        EXPECT_EQ(platform.err, kLocal + c.err);
        EXPECT_EQ(platform.Contents("a"), c.a);
        EXPECT_EQ(platform.Contents("b"), "b\r\n");
        EXPECT_TRUE(Replacements(platform).empty());
    }
}

// Looked at again just before its rename, a file written to, replaced or
// removed meanwhile is left as the writer left it.
TEST(ChangedMeanwhile, TheWritersBytesAreKept) {
    struct Case {
        const char* what;
        void (*write)(FakePlatform&);
        bool exists;
        std::string after;
    };
    const Case cases[] = {
        {"appended to", [](FakePlatform& p) { p.Append("log", "more\n"); }, true,
         "one\ntwo\nmore\n"},
        {"replaced", [](FakePlatform& p) { p.Replace("log", "new\n"); }, true, "new\n"},
        {"removed", [](FakePlatform& p) { p.files.erase("log"); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("log", "one\ntwo\n");
        platform.AddFile("next", "n\n");
        platform.duringSync = c.write;
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "log", "next"}), 1);
        EXPECT_EQ(platform.err,
                  kLocal + "Not translated: log (changed while it was translated)" EOL);
        ASSERT_EQ(platform.files.count("log") != 0, c.exists);
        if (c.exists) {
            EXPECT_EQ(platform.Contents("log"), c.after);
        }
        EXPECT_EQ(platform.Contents("next"), "n\r\n");
        EXPECT_TRUE(Replacements(platform).empty());
    }
}

// No byte the table changes: the file keeps its inode and times, and
// --check says the same of it.
TEST(NothingToChange, TheFileIsNotTouched) {
    FakePlatform platform = WithTable();
    platform.AddFile("same", "no line end");
    platform.Facts("same").modified = {77, 5};
    platform.AddFile("other", "x\n");
    const Result<FileFacts> before = platform.LookAt("same");
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "same", "other"}), 0);
    EXPECT_EQ(platform.err, kLocal);
    const Result<FileFacts> after = platform.LookAt("same");
    EXPECT_EQ(after.value.inode, before.value.inode);
    EXPECT_EQ(after.value.modified, (FileTime{77, 5}));
    EXPECT_EQ(platform.Contents("same"), "no line end");
    EXPECT_EQ(platform.calls[Call::MoveOver], 1);
    EXPECT_TRUE(Replacements(platform).empty());

    FakePlatform check = WithTable();
    check.AddFile("same", "no line end");
    EXPECT_EQ(RunMirvo(check, {"--check", "@unix2pc", "same"}), 0);
    EXPECT_EQ(check.out, "same: no byte would change" EOL);
}

// The link rule holds for every link of a name, those of its directories
// too, each judged against the file the name finally leads to. The run is
// root's (0); 2000 and 3000 are other users.
TEST(EveryLink, IsJudgedAgainstTheFileItLeadsTo) {
    struct Link {
        std::string name;
        std::string target;
        std::uint32_t owner;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        std::string file;  // where the name leads
        std::uint32_t fileOwner;
        std::string name;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link to a directory of root's",
         {{"proj/sub", "../rootonly", 2000}},
         "rootonly/passwd",
         0,
         "proj/sub/passwd",
         false},
        {"the file owner's link to a directory",
         {{"proj/sub", "../theirs", 2000}},
         "theirs/notes",
         2000,
         "proj/sub/notes",
         true},
        {"root's own link to a directory",
         {{"proj/sub", "../rootonly", 0}},
         "rootonly/passwd",
         0,
         "proj/sub/passwd",
         true},
        {"root's link to the owner's link to the owner's file",
         {{"a", "b", 0}, {"b", "bobs", 2000}},
         "bobs",
         2000,
         "a",
         true},
        {"one user's link through another's link to the other's file",
         {{"a", "b", 3000}, {"b", "nobodys", 2000}},
         "nobodys",
         2000,
         "a",
         false},
        {"a directory link through a file link of two other users",
         {{"d", "real", 3000}, {"real/f", "g", 2000}},
         "real/g",
         2000,
         "d/f",
         false},
        {"an absolute target in a subdirectory, taken from the root",
         {{"sub/abs", "/top/f", 0}},
         "/top/f",
         0,
         "sub/abs",
         true},
        {"an absolute directory target in a subdirectory",
         {{"sub/d", "/top", 0}},
         "/top/f",
         0,
         "sub/d/f",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.user = 0;
        for (const Link& link : c.links) {
            platform.links[link.name] = link.target;
            platform.symlinks.insert(link.name);
            platform.linkOwners[link.name] = link.owner;
        }
        platform.AddFile(c.file, "x\n");
        platform.Facts(c.file).owner = platform.Facts(c.file).group = c.fileOwner;
        // What a relative reading of an absolute target would find instead.
        platform.AddFile("sub/top/f", "decoy\n");
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", c.name}), c.followed ? 0 : 1);
        EXPECT_EQ(platform.err, kLocal + (c.followed ? ""
                                                     : "Not translated: " + c.name +
                                                           " (a link of another user)" EOL));
        EXPECT_EQ(platform.Contents(c.file), c.followed ? "x\r\n" : "x\n");
        EXPECT_EQ(platform.Contents("sub/top/f"), "decoy\n");
        for (const Link& link : c.links) EXPECT_EQ(platform.links.at(link.name), link.target);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// The directories held are as many as the descriptors allow; an open that
// finds none left lets every one go and is tried once more.
TEST(Descriptors, AreLetGoAndTheOpenTriedOnceMore) {
    FakePlatform sized = WithTable();
    sized.descriptorRoom = 12;  // room for 4 directories
    std::vector<std::string> names;
    for (int d = 0; d < 6; ++d) {
        names.push_back("d" + std::to_string(d) + "/f");
        sized.AddFile(names.back(), "x\n");
    }
    std::vector<std::string_view> words = {"-i", "@unix2pc"};
    words.insert(words.end(), names.begin(), names.end());
    EXPECT_EQ(RunMirvo(sized, words), 0);
    for (const std::string& name : names) EXPECT_EQ(sized.Contents(name), "x\r\n");
    // Held four at a time: a directory sync each time the four are let go.
    EXPECT_EQ(std::count(sized.synced.begin(), sized.synced.end(), "dir d0/"), 1);
    EXPECT_EQ(std::count(sized.synced.begin(), sized.synced.end(), "dir d5/"), 1);

    struct Case {
        const char* what;
        std::vector<testing::Failure> failures;
        int status;
        std::string err;
    };
    // The table takes the first open.
    const Case cases[] = {
        {"the file's open, once", {{Call::OpenForReading, 2, EMFILE}}, 0, ""},
        {"the replacement's, once", {{Call::CreateReplacement, 1, ENFILE}}, 0, ""},
        {"a directory's, once", {{Call::OpenSubdirectory, 1, EMFILE}}, 0, ""},
        {"the file's, twice",
         {{Call::OpenForReading, 2, EMFILE}, {Call::OpenForReading, 3, EMFILE}},
         1,
         "Cannot open file: sub/a (Too many open files)" EOL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.AddFile("sub/a", "a\n");
        platform.failures = c.failures;
        EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "sub/a"}), c.status);
        EXPECT_EQ(platform.err, kLocal + c.err);
        EXPECT_EQ(platform.Contents("sub/a"), c.status == 0 ? "a\r\n" : "a\n");
        EXPECT_TRUE(Replacements(platform).empty());
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// A file made in this run is known by more than its inode: another file that
// got the number once the first was replaced is translated, given once.
TEST(Repeats, AReusedInodeIsNoFileOfTheRun) {
    FakePlatform platform = WithTable();
    platform.atOnce = 1;
    platform.AddFile("a", "a\n");
    platform.AddFile("b", "b\n");
    platform.AddFile("c", "c\n");
    // While b is synced, another run replaces a, and c gets the number a's
    // replacement had.
    platform.duringSync = [](FakePlatform& p) {
        p.duringSync = [](FakePlatform& q) {
            const std::uint64_t freed = q.LookAt("a").value.inode;
            q.Replace("a", "a\r\n");
            q.SetInode("c", freed);
        };
    };
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a", "b", "c", "./b"}), 1);
    EXPECT_EQ(
        platform.err,
        kLocal + "Not translated: ./b (translated already in this run, under another name)" EOL);
    EXPECT_EQ(platform.Contents("c"), "c\r\n");
    EXPECT_EQ(platform.Contents("b"), "b\r\n");
}

// What a write drops goes on once the data is written, to the replacement
// made; any failure there, or a replacement swapped, refuses the file.
TEST(AfterTheData, SetIdBitsAndCapabilitiesGoOnLast) {
    FakePlatform platform = WithTable();
    platform.AddFile("tool", "t\n");
    platform.Facts("tool").mode = 04755;
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "tool"}), 0);
    EXPECT_EQ(platform.LookAt("tool").value.mode, 04755U);
    const std::vector<std::string> expected = {"after " + Partial("tool", 1),
                                               "begin " + Partial("tool", 1),
                                               "data " + Partial("tool", 1), "rename tool", "dir "};
    EXPECT_EQ(platform.synced, expected);

    FakePlatform failing = WithTable();
    failing.AddFile("tool", "t\n");
    failing.Facts("tool").mode = 04755;
    failing.Fail(Call::KeepAfterData, 1, EPERM);
    EXPECT_EQ(RunMirvo(failing, {"-i", "@unix2pc", "tool"}), 1);
    EXPECT_EQ(failing.err,
              kLocal + "Not translated: tool (cannot keep its extended attributes)" EOL);
    EXPECT_EQ(failing.Contents("tool"), "t\n");
    EXPECT_TRUE(Replacements(failing).empty());

    FakePlatform swapped = WithTable();
    swapped.AddFile("tool", "t\n");
    swapped.Facts("tool").mode = 04755;
    // The first open is the file's; the second, the replacement's again.
    swapped.beforeOpenToReplace = [](FakePlatform& p) {
        p.beforeOpenToReplace = [](FakePlatform& q) { q.Replace(Partial("tool", 1), "planted"); };
    };
    EXPECT_EQ(RunMirvo(swapped, {"-i", "@unix2pc", "tool"}), 1);
    EXPECT_EQ(swapped.err, kLocal + "Not translated: tool (cannot keep its permission bits)" EOL);
    EXPECT_EQ(swapped.Contents("tool"), "t\n");
}

// Without a random number no replacement is made: the line names the file
// and the cause, and the run stops there.
TEST(RandomSource, AFailureStopsTheRunNamingTheFile) {
    FakePlatform platform = WithTable();
    platform.AddFile("a", "a\n");
    platform.AddFile("b", "b\n");
    platform.Fail(Call::RandomNumber, 1, EIO);
    EXPECT_EQ(RunMirvo(platform, {"-i", "@unix2pc", "a", "b"}), 1);
    EXPECT_EQ(platform.err,
              kLocal + "No random name for the replacement of file: a (Input/output error)" EOL);
    EXPECT_EQ(platform.Contents("a"), "a\n");
    EXPECT_EQ(platform.Contents("b"), "b\n");
}

// --check tells what -i would be refused without writing anything.
TEST(Check, ForetellsRefusals) {
    struct Case {
        Foreseen foreseen;
        std::string why;
    };
    const Case cases[] = {
        {Foreseen::DirectoryUnwritable, "its directory may not be written to"},
        {Foreseen::ReadOnlyMount, "Read-only file system"},
        {Foreseen::Immutable, "it is immutable"},
        {Foreseen::AppendOnly, "it is append-only"},
        {Foreseen::Owner, "cannot keep its owner"},
        {Foreseen::Group, "cannot keep its group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FakePlatform platform = WithTable();
        platform.AddFile("a", "a\n");
        platform.AddFile("b", "b\n");
        platform.foreseen["a"] = c.foreseen;
        EXPECT_EQ(RunMirvo(platform, {"--check", "@unix2pc", "a", "b"}), 2);
        EXPECT_EQ(platform.out,
                  "a: would be left alone (" + c.why + ")" EOL "b: 1 of 2 bytes would change" EOL);
        EXPECT_EQ(platform.Contents("a"), "a\n");
        EXPECT_EQ(platform.calls[Call::CreateReplacement], 0);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// The counts come from the pass's own reads, over every block; what -i would
// refuse, or could not look at, gives 2 alone.
TEST(Check, CountsOverManyBlocksAndGivesTwoForEachRefusal) {
    FakePlatform counting = WithTable();
    std::string text;
    std::size_t lines = 0;
    while (text.size() < 3 * 8192 + 5) {
        text += "a line\n";
        ++lines;
    }
    counting.AddFile("big", text);
    // Reads shorter than a block on the way: the count is the same.
    counting.readSizes = {SIZE_MAX, SIZE_MAX, 8192, 100, 8192};
    EXPECT_EQ(RunMirvo(counting, {"--check", "@unix2pc", "big"}), 1);
    EXPECT_EQ(counting.out, "big: " + std::to_string(lines) + " of " + std::to_string(text.size()) +
                                " bytes would change" EOL);
    EXPECT_EQ(counting.openHandles, 0);

    struct Case {
        const char* what;
        std::vector<std::string_view> words;
        std::string out;
    };
    const Case cases[] = {
        {"a directory",
         {"--check", "@unix2pc", "dir"},
         "dir: would be left alone (Is a directory)" EOL},
        {"a device",
         {"--check", "@unix2pc", "tty"},
         "tty: would be left alone (not a regular file)" EOL},
        {"a hard-linked file",
         {"--check", "@unix2pc", "linked"},
         "linked: would be left alone (it has other names, which would keep the old bytes)" EOL},
        {"a missing table", {"--check", "@missing", "a"}, ""},
        {"a missing file", {"--check", "@unix2pc", "gone"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform platform = WithTable();
        platform.directories.insert("dir");
        platform.AddFile("tty", "");
        platform.devices.insert("tty");
        platform.AddFile("linked", "x\n");
        platform.links["other-name"] = "linked";
        platform.AddFile("a", "a\n");
        EXPECT_EQ(RunMirvo(platform, c.words), 2);
        EXPECT_EQ(platform.out, c.out);
    }

    FakePlatform lost = WithTable();
    lost.AddFile("a", "a\n");
    lost.standardErrorFails = true;
    EXPECT_EQ(RunMirvo(lost, {"--check", "@unix2pc", "a"}), 2);
}

// The smaller promises of the command line in place.
TEST(InPlaceWords, DoubleDashAfterTheTableAndAnEmptyName) {
    FakePlatform dash = WithTable();
    dash.AddFile("-q", "q\n");
    EXPECT_EQ(RunMirvo(dash, {"-i", "@unix2pc", "--", "-q"}), 0);
    EXPECT_EQ(dash.Contents("-q"), "q\r\n");
    FakePlatform checked = WithTable();
    checked.AddFile("-q", "q\n");
    EXPECT_EQ(RunMirvo(checked, {"--check", "@unix2pc", "--", "-q"}), 1);
    EXPECT_EQ(checked.out, "-q: 1 of 2 bytes would change" EOL);
    // Before the table, "--" ends them there, and a later one is a file.
    FakePlatform before = WithTable();
    before.AddFile("--", "d\n");
    EXPECT_EQ(RunMirvo(before, {"-i", "--", "@unix2pc", "--"}), 0);
    EXPECT_EQ(before.Contents("--"), "d\r\n");

    FakePlatform empty = WithTable();
    empty.AddFile("a", "a\n");
    EXPECT_EQ(RunMirvo(empty, {"-i", "@unix2pc", "", "a"}), 1);
    EXPECT_EQ(empty.err, kLocal + "File not found: \r\n");
    EXPECT_EQ(empty.Contents("a"), "a\r\n");
}

}  // namespace
}  // namespace mirvo
