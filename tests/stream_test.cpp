// The translating pass over the fake platform: block and buffer boundaries,
// write sizes, devices, and every file failure with what outfile keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "stream/PassHooks.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

// Sends made-up input through OpenFiles, TranslateStream and CloseFiles and checks the output
// bytes, the size of each write, the number of reads and the recorded failure. Pass makes the
// three calls in that order over one StreamState; a new Pass for each case keeps call counts,
// armed failures and write sizes from adding up. AllBytes gives input in which misplaced blocks
// show, and Identity a table that tests alter entry by entry. The last test does without Pass and
// draws bytes with NextByte between open and close.
std::string AllBytes(std::size_t size) {
    std::string s(size, '\0');
    // Seven is odd, so each run of 256 bytes holds every value once; i / 256 shifts the next run
    // by one, so bytes 0, 256 and 8192 are 0, 1 and 32 and swapped blocks differ. A byte depends
    // on its index alone, which makes a shorter AllBytes a prefix of a longer one.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

TranslationTable Identity() {
    TranslationTable table;
    table.SetIdentity();
    return table;
}

struct Pass {
    FakePlatform platform;
    StreamState state;
    OpenOutcome opened;
    // The first failure of the open, the pass or the close.
    std::optional<IoFailure> failure;

    // The names outlive the pass, as the run's names do.
    std::string infile, outfile;

    void Run(const TranslationTable& table, const std::string& in = "in", const std::string& out = "out") {
        infile = in;
        outfile = out;
        opened = OpenFiles(platform, state, {infile}, {outfile});
        failure = opened.failure;
        // CloseFiles is not reached after a failed open, so OpenFiles itself has to close an
        // infile it had already opened.
        if (!opened.Opened()) return;
        failure = TranslateStream(platform, state, table);
        // Runs after a failed pass too: closing writes out what is still buffered and gives back
        // the handles. Its own failure counts only if the pass had none.
        const std::optional<IoFailure> closing = CloseFiles(platform, state);
        if (!failure) failure = closing;
    }
};

TEST(Stream, IdentityCopiesEveryByteInFullBlocks) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> writes;
        // One read for each block with data and one more that finds the end: 8193 bytes arrive as
        // 8192, 1 and 0, so three.
        int reads;
    };
    const Case cases[] = {
        {0, {}, 1},
        {1, {1}, 2},
        {8191, {8191}, 2},
        {8192, {8192}, 2},
        {8193, {8192, 1}, 3},
        {3 * 8192 + 5, {8192, 8192, 8192, 5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Pass pass;
        const std::string input = AllBytes(c.size);
        pass.platform.AddFile("in", input);
        pass.Run(Identity());
        ASSERT_TRUE(pass.opened.Opened());
        EXPECT_EQ(pass.platform.Contents("out"), input);
        EXPECT_EQ(pass.platform.writeSizes["out"], c.writes);
        EXPECT_EQ(pass.platform.calls[Call::Read], c.reads);
        EXPECT_FALSE(pass.failure.has_value());
        EXPECT_EQ(pass.platform.openHandles, 0);
    }
}

TEST(Stream, FiftyByteEntriesFillFiftyBlocks) {
    TranslationTable table = Identity();
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        table.SetEntry(static_cast<std::uint8_t>(b), std::string(50, static_cast<char>(b ^ 0x55)));
    }
    Pass pass;
    const std::string input = AllBytes(8192);
    for (const char c : input) expected += std::string(50, static_cast<char>(c ^ 0x55));
    pass.platform.AddFile("in", input);
    pass.Run(table);
    EXPECT_EQ(pass.platform.Contents("out"), expected);
    // 8192 bytes times 50 is 409600, exactly 50 blocks, so no short write may follow.
    EXPECT_EQ(pass.platform.writeSizes["out"], std::vector<std::size_t>(50, 8192));
}

TEST(Stream, EntriesCrossingTheBufferEndAreSplit) {
    // 3-byte entries: the 2731st entry crosses the end of the first block.
    TranslationTable table = Identity();
    table.SetEntry('x', "abc");
    table.SetEntry('y', "");
    Pass pass;
    // 2730 entries fill 8190 bytes, so the next puts ab in the first block and c in the second.
    // The y's add nothing; 2730 more entries and the \xff bring the second block to 1 + 8190 + 1 =
    // 8192, with no empty write after it.
    pass.platform.AddFile("in", std::string(2731, 'x') + "yyy" + std::string(2730, 'x') + "\xff");
    pass.Run(table);
    std::string expected;
    for (int i = 0; i < 2731 + 2730; ++i) expected += "abc";
    expected += "\xff";
    EXPECT_EQ(pass.platform.Contents("out"), expected);
    EXPECT_EQ(pass.platform.writeSizes["out"], (std::vector<std::size_t>{8192, 8192}));
}

TEST(Stream, ShortReadsDoNotEndTheInput) {
    Pass pass;
    const std::string input = AllBytes(20000);
    pass.platform.AddFile("in", input);
    pass.platform.readLimit = 1000;
    pass.Run(Identity());
    EXPECT_EQ(pass.platform.Contents("out"), input);
    // Reads of 1000 are gathered into full blocks: 20000 - 2 * 8192 = 3616 is left for the last
    // write.
    EXPECT_EQ(pass.platform.writeSizes["out"], (std::vector<std::size_t>{8192, 8192, 3616}));
}

TEST(Stream, ADeviceGetsWhatEachReadTranslatedToBeforeTheNextRead) {
    TranslationTable table = Identity();
    table.SetEntry('\n', "\r\n");
    table.SetEntry('-', "");
    Pass pass;
    // Lines as a terminal delivers them, one a read.
    pass.platform.AddFile("in", "ab-\ncd\n");
    pass.platform.readLimit = 4;
    pass.platform.AddFile("/dev/tty", "");
    pass.platform.devices.insert("/dev/tty");
    pass.Run(table, "in", "/dev/tty");
    EXPECT_EQ(pass.platform.Contents("/dev/tty"), "ab\r\ncd\r\n");
    // ab-\n becomes ab\r\n and cd\n becomes cd\r\n, four bytes each; the third read only finds the
    // end.
    EXPECT_EQ(pass.platform.writeSizes["/dev/tty"], (std::vector<std::size_t>{4, 4}));
    EXPECT_EQ(pass.platform.calls[Call::Read], 3);

    // The same reads into a file wait for a full block.
    Pass file;
    file.platform.AddFile("in", "ab-\ncd\n");
    file.platform.readLimit = 4;
    file.Run(table);
    EXPECT_EQ(file.platform.writeSizes["out"], (std::vector<std::size_t>{8}));
}

TEST(Stream, AnExistingOutfileIsReplaced) {
    Pass pass;
    pass.platform.AddFile("in", "new");
    pass.platform.AddFile("out", "much older content");
    pass.Run(Identity());
    // Without emptying outfile first, the shorter text would leave "newh older content".
    EXPECT_EQ(pass.platform.Contents("out"), "new");
}

TEST(Stream, InfileThatCannotBeOpenedLeavesOutfileAlone) {
    Pass pass;
    pass.platform.AddFile("out", "keep");
    pass.platform.unreadable.insert("in");
    pass.platform.AddFile("in", "x");
    pass.Run(Identity());
    EXPECT_TRUE(pass.opened.failure.has_value());
    EXPECT_EQ(pass.platform.Contents("out"), "keep");
    ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Open);
    EXPECT_EQ(pass.failure->file, "in");
    EXPECT_EQ(pass.failure->error, EACCES);
}

TEST(Stream, OutfileThatCannotBeCreatedClosesInfile) {
    Pass pass;
    pass.platform.AddFile("in", "x");
    pass.platform.Fail(Call::CreateOrEmpty, 1, EROFS);
    pass.Run(Identity());
    EXPECT_TRUE(pass.opened.failure.has_value());
    ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Create);
    EXPECT_EQ(pass.failure->file, "out");
    EXPECT_EQ(pass.platform.openHandles, 0);
}

TEST(Stream, TheSameFileIsNeverEmptied) {
    for (const std::string& outfile : {std::string("in"), std::string("./in")}) {
        SCOPED_TRACE(outfile);
        Pass pass;
        pass.platform.AddFile("in", "data");
        // The second name leads to the same file, so comparing the names as text would miss it.
        pass.platform.links["./in"] = "in";
        pass.Run(Identity(), "in", outfile);
        EXPECT_EQ(pass.opened.sameness, Sameness::Same);
        EXPECT_EQ(pass.platform.Contents("in"), "data");
        // The comparison has to come before the create, which would already have emptied infile.
        EXPECT_EQ(pass.platform.calls[Call::CreateOrEmpty], 0);
        EXPECT_EQ(pass.platform.openHandles, 0);
    }
}

TEST(Stream, AFailedReadKeepsWhatCameBefore) {
    Pass pass;
    const std::string input = AllBytes(3 * 8192);
    pass.platform.AddFile("in", input);
    pass.platform.Fail(Call::Read, 3, EIO);
    pass.Run(Identity());
    EXPECT_EQ(pass.platform.Contents("out"), input.substr(0, 2 * 8192));
    ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Read);
    EXPECT_EQ(pass.failure->file, "in");

    // What waits in OutBuffer at the failure is still written at close.
    Pass partial;
    partial.platform.AddFile("in", AllBytes(9000));
    partial.platform.readLimit = 100;
    // 83 reads bring 8300 bytes; one block of 8192 goes out during the pass and the other 108 wait
    // for the close.
    partial.platform.Fail(Call::Read, 84, EIO);
    partial.Run(Identity());
    EXPECT_EQ(partial.platform.Contents("out"), AllBytes(8300));
    EXPECT_EQ(partial.platform.writeSizes["out"], (std::vector<std::size_t>{8192, 108}));
}

TEST(Stream, AFailedWriteKeepsWhatTheSystemAccepted) {
    struct Case {
        int nth;
        std::size_t stored;
        std::size_t kept;
    };
    // kept is the full blocks before the failing write plus what that write stored: for the
    // second, 8192 + 100 = 8292. The fourth write is the 500-byte rest, of which 50 get through.
    const Case cases[] = {{1, 0, 0}, {2, 100, 8292}, {3, 8191, 3 * 8192 - 1}, {4, 50, 3 * 8192 + 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        Pass pass;
        const std::string input = AllBytes(3 * 8192 + 500);
        pass.platform.AddFile("in", input);
        pass.platform.Fail(Call::Write, c.nth, ENOSPC, c.stored);
        pass.Run(Identity());
        EXPECT_EQ(pass.platform.Contents("out"), input.substr(0, c.kept));
        // The failing write is counted as well, and the close must not try again with the bytes
        // left over.
        EXPECT_EQ(pass.platform.writeSizes["out"].size(), static_cast<std::size_t>(c.nth));
        ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Write);
        EXPECT_EQ(pass.failure->file, "out");
        EXPECT_EQ(pass.failure->error, ENOSPC);
        EXPECT_EQ(pass.platform.openHandles, 0);
    }
}

TEST(Stream, AFailedCloseIsRecorded) {
    for (const int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        Pass pass;
        pass.platform.AddFile("in", "abc");
        pass.platform.Fail(Call::Close, nth, EIO);
        pass.Run(Identity());
        EXPECT_EQ(pass.platform.Contents("out"), "abc");
        ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Close);
        // Infile is closed first, and its failure must not keep outfile from getting abc.
        EXPECT_EQ(pass.failure->file, nth == 1 ? "in" : "out");
    }
}

TEST(Stream, NextByteHandsOutBytesThenEnds) {
    FakePlatform platform;
    platform.AddFile("in", AllBytes(8193));
    StreamState state;
    ASSERT_TRUE(OpenFiles(platform, state, {"in"}, {"out"}).Opened());
    std::string got;
    std::uint8_t b = 0;
    while (NextByte(platform, state, b)) got += static_cast<char>(b);
    EXPECT_EQ(got, AllBytes(8193));
    // Asking again after the end must give false again, not an old byte from the buffer.
    EXPECT_FALSE(NextByte(platform, state, b));
    EXPECT_FALSE(CloseFiles(platform, state).has_value());
}

}  // namespace
}  // namespace mirvo
