// The whole run over the fake platform: its last line, where its messages go
// and its exit status, for success, the command's own stops and each kind of
// file failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "run/Run.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

// Runs RunProgram on in-memory files and compares its return value, the text in platform.out and
// platform.err, and the files left behind. RunMirvo holds a single static RunState and assigns a
// fresh one before each run, so nothing carries over between cases, but two runs must not overlap.
// A test fills a FakePlatform with the files it needs, may arm a failure with Fail, then runs and
// inspects that same platform.
int RunMirvo(FakePlatform& platform, const std::vector<std::string_view>& words) {
    static RunState state;
    state = RunState{};
    return RunProgram(platform, state, words);
}

TEST(Run, TranslatesAndReportsSuccess) {
    FakePlatform platform;
    platform.AddFile("unix2pc.XL", "^J ^M^J\r\n");
    platform.AddFile("a.txt", "one\ntwo\n");
    // With no outfile word the output lands in a.uni: infile's name with its extension replaced by
    // the first three letters of unix2pc.
    EXPECT_EQ(RunMirvo(platform, {"@unix2pc", "a.txt"}), 0);
    EXPECT_EQ(platform.Contents("a.uni"), "one\r\ntwo\r\n");
    EXPECT_EQ(platform.out, "Using local translation file.\r\nTranslation succesful!\r\n");
}

TEST(Run, CommandStopsWriteTheirLineAndStatus) {
    struct Case {
        std::vector<std::string_view> words;
        std::string out;
        int status;
    };
    // In the third case the fourth word is one too many, after table, infile and outfile. Its ESC
    // byte comes out as the two characters ^[, so the message holds no raw control byte.
    const Case cases[] = {
        {{"--version"}, "mirvo " MIRVO_VERSION "\r\n", 0},
        {{"@t"}, "No file to translate!\r\n", 1},
        {{"@t", "a", "b", "c\x1b"}, "Too many arguments: c^[\r\n", 1},
        {{"a", "@t"}, "Only the first word can name a table: @t (a file of that name is ./@t)\r\n",
         1},
        {{"@t", "a", "@b"},
         "Only the first word can name a table: @b (a file of that name is ./@b)\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        FakePlatform platform;
        platform.AddFile("t.XL", "");
        platform.AddFile("a", "");
        EXPECT_EQ(RunMirvo(platform, c.words), c.status);
        EXPECT_EQ(platform.out, c.out);
        EXPECT_EQ(platform.files.size(), 2U) << "nothing created";
    }
    FakePlatform usage;
    EXPECT_EQ(RunMirvo(usage, {}), 0);
    EXPECT_TRUE(usage.out.starts_with("Mirvo - ")) << usage.out;
    for (const std::string_view word : {"--help", "-h"}) {
        SCOPED_TRACE(word);
        FakePlatform help;
        EXPECT_EQ(RunMirvo(help, {word}), 0);
        EXPECT_TRUE(help.out.starts_with("mirvo - ")) << help.out;
        EXPECT_NE(help.out.find("mirvo --list "), std::string::npos);
        EXPECT_TRUE(help.out.ends_with("See mirvo(1) for the table format, the messages and the "
                                       "exit status.\r\n"));
        EXPECT_EQ(help.err, "");
    }
    FakePlatform version;
    EXPECT_EQ(RunMirvo(version, {"-V"}), 0);
    EXPECT_EQ(version.out, "mirvo " MIRVO_VERSION "\r\n");
}

TEST(Run, FileFailuresEndWithTheirMessageAndStatusOne) {
    struct Case {
        Call call;
        // Counts calls of this kind from 1 over the whole run, the table's included: the first
        // open and the first close are t.XL's, the second are infile's, and the third close is
        // outfile's. A change in the order or number of calls moves these numbers.
        int nth;
        int error;
        std::string message;
        // False for failures up to and including the create; once outfile has been created, a
        // later failure leaves it in place.
        bool outfileExists;
    };
    const Case cases[] = {
        {Call::OpenForReading, 1, EACCES, "Cannot open file: t.XL (Permission denied)", false},
        {Call::Read, 1, EIO, "Read error in file: t.XL (Input/output error)", false},
        {Call::Close, 1, EIO, "Cannot close file: t.XL (Input/output error)", false},
        {Call::OpenForReading, 2, EACCES, "Cannot open file: in (Permission denied)", false},
        {Call::CreateOrEmpty, 1, ENOENT, "Cannot create file: out (No such file or directory)",
         false},
        {Call::CreateOrEmpty, 1, ENAMETOOLONG, "Cannot create file: out (File name too long)",
         false},
        {Call::Read, 3, EIO, "Read error in file: in (Input/output error)", true},
        {Call::Write, 1, ENOSPC, "Write error in file: out (No space left on device)", true},
        {Call::Write, 1, EFBIG, "Write error in file: out (File too large)", true},
        {Call::Close, 2, EIO, "Cannot close file: in (Input/output error)", true},
        {Call::Close, 3, EIO, "Cannot close file: out (Input/output error)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakePlatform platform;
        platform.AddFile("t.XL", "a A");
        platform.AddFile("in", "abc");
        platform.Fail(c.call, c.nth, c.error);
        EXPECT_EQ(RunMirvo(platform, {"@t", "in", "out"}), 1);
        // The line about the local table is expected even when opening t.XL fails, so it must not
        // wait until the table has been loaded.
        EXPECT_EQ(platform.out, "Using local translation file.\r\n" + c.message + "\r\n");
        EXPECT_EQ(platform.files.count("out") == 1, c.outfileExists);
        EXPECT_EQ(platform.Contents("in"), "abc");
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(Run, RefusesToWriteOverInfile) {
    FakePlatform platform;
    platform.AddFile("MIRVO.XL", "");
    platform.AddFile("a.XLT", "keep");
    // No word names a table, so MIRVO.XL is taken, and the derived outfile name gets the extension
    // XLT: a.XLT becomes its own outfile.
    EXPECT_EQ(RunMirvo(platform, {"a.XLT"}), 1);
    EXPECT_EQ(platform.out,
              "Using local translation file.\r\nInfile and outfile are the same file: a.XLT\r\n");
    EXPECT_EQ(platform.Contents("a.XLT"), "keep");
}

TEST(Run, StandardStreams) {
    // A filter: standard input to standard output, messages on standard error.
    FakePlatform filter;
    filter.AddFile("t.XL", "a A");
    filter.AddFile("<stdin>", "abc");
    EXPECT_EQ(RunMirvo(filter, {"@t", "-"}), 0);
    EXPECT_EQ(filter.Contents("<stdout>"), "Abc");
    // Standard output carries the translated bytes here, so a message there would end up in the
    // data.
    EXPECT_EQ(filter.out, "");
    EXPECT_EQ(filter.err, "Using local translation file.\r\nTranslation succesful!\r\n");

    // Standard output on infile itself (mirvo @t in /dev/stdout >> in): the
    // refusal goes to standard error and infile stays as it was.
    FakePlatform onInfile;
    onInfile.AddFile("t.XL", "a A");
    onInfile.AddFile("in", "abc");
    onInfile.standardOutputFile = "in";
    onInfile.links["/dev/stdout"] = "in";
    EXPECT_EQ(RunMirvo(onInfile, {"@t", "in", "/dev/stdout"}), 1);
    EXPECT_EQ(onInfile.out, "");
    EXPECT_EQ(onInfile.err,
              "Using local translation file.\r\n"
              "Infile and outfile are the same file: /dev/stdout\r\n");
    EXPECT_EQ(onInfile.Contents("in"), "abc");
    // Equal contents alone would not reveal a write of the same bytes. count looks without adding
    // an entry, as operator[] would.
    EXPECT_EQ(onInfile.writeSizes.count("in"), 0U);

    // A failed write to standard output is reported on standard error.
    FakePlatform full;
    full.AddFile("t.XL", "");
    full.AddFile("in", "abc");
    // The first counted write is that of the data: the message before it still arrives, so
    // messages do not use up the count.
    full.Fail(Call::Write, 1, ENOSPC);
    EXPECT_EQ(RunMirvo(full, {"@t", "in", "-"}), 1);
    EXPECT_EQ(full.err,
              "Using local translation file.\r\nWrite error in file: - (No space left on device)\r\n");
}

}  // namespace
}  // namespace mirvo
