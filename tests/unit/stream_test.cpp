// The translating pass over the fake platform: block and buffer boundaries,
// write sizes, devices, and every file failure with what outfile keeps.
#include "stream/Stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PassRun.h"
#include "TestData.h"
#include "stream/Buffers.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;

using testing::AllByteValues;
using testing::PassOutcome;
using testing::RunPass;

// Runs translating passes over a fake platform and checks which bytes reach the output, how large
// each write is, how many reads were made and which handles stay open. Most tests add files to a
// FakePlatform, may tell it to fail the nth call of one kind, and let RunPass open, translate and
// close; its PassOutcome tells what went wrong. The last two tests take the steps by hand on a
// StreamState, so they have to close what they open. Sizes are chosen around 8192, the block in
// which output to a file is written.
TranslationTable Identity() {
    TranslationTable table;
    table.SetIdentity();
    return table;
}

TEST(Stream, IdentityCopiesEveryByteInFullBlocks) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> writes;
        int reads;
    };
    // Only a read of 0 bytes ends the input, so each read count is one more than the reads that
    // bring data: 8193 bytes take reads of 8192, 1 and 0, which makes 3. Exactly 8192 bytes give
    // one write with no empty write after it, and an empty infile gives no write at all.
    const Case cases[] = {
        {0, {}, 1},        {1, {1}, 2},          {8191, {8191}, 2},
        {8192, {8192}, 2}, {8193, {8192, 1}, 3}, {3 * 8192 + 5, {8192, 8192, 8192, 5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakePlatform platform;
        const std::string input = AllByteValues(c.size);
        platform.AddFile("in", input);
        const PassOutcome pass = RunPass(platform, Identity());
        ASSERT_TRUE(pass.opened);
        EXPECT_EQ(platform.Contents("out"), input);
        EXPECT_EQ(platform.writeSizes["out"], c.writes);
        EXPECT_EQ(platform.calls[Call::Read], c.reads);
        EXPECT_FALSE(pass.failure.has_value());
        EXPECT_EQ(platform.openHandles, 0);
    }
}

// Each of the 8192 input bytes grows to 50, so 409600 bytes leave as 50 full writes with no
// remainder. One block of input fills the output buffer many times over, so writes have to happen
// in the middle of translating it.
TEST(Stream, FiftyByteEntriesFillFiftyBlocks) {
    TranslationTable table = Identity();
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        // XOR with 0x55 gives every byte a different replacement that is never the byte itself, so
        // an entry taken from the wrong place or left at identity shows in the output.
        table.SetEntry(static_cast<std::uint8_t>(b), std::string(50, static_cast<char>(b ^ 0x55)));
    }
    FakePlatform platform;
    const std::string input = AllByteValues(8192);
    for (const char c : input) expected += std::string(50, static_cast<char>(c ^ 0x55));
    platform.AddFile("in", input);
    const PassOutcome pass = RunPass(platform, table);
    EXPECT_EQ(platform.Contents("out"), expected);
    EXPECT_EQ(platform.writeSizes["out"], std::vector<std::size_t>(50, 8192));
}

TEST(Stream, EntriesCrossingTheBufferEndAreSplit) {
    // 3-byte entries: the 2731st entry crosses the end of the first block.
    TranslationTable table = Identity();
    // The first 2730 entries fill 8190 bytes, so the next "abc" puts "ab" at the end of the first
    // block and "c" at the start of the second.
    table.SetEntry('x', "abc");
    table.SetEntry('y', "");
    FakePlatform platform;
    // The three y bytes vanish. The 5461 x bytes become 16383 bytes and the final 0xFF makes it
    // 16384, so the second block is filled to its last byte and no third write may follow.
    platform.AddFile("in", std::string(2731, 'x') + "yyy" + std::string(2730, 'x') + "\xff");
    const PassOutcome pass = RunPass(platform, table);
    std::string expected;
    for (int i = 0; i < 2731 + 2730; ++i) expected += "abc";
    expected += "\xff";
    EXPECT_EQ(platform.Contents("out"), expected);
    EXPECT_EQ(platform.writeSizes["out"], (std::vector<std::size_t>{8192, 8192}));
}

TEST(Stream, ShortReadsDoNotEndTheInput) {
    FakePlatform platform;
    const std::string input = AllByteValues(20000);
    platform.AddFile("in", input);
    // Each read now gives at most 1000 bytes, and the pass must go on until one gives 0. Writes do
    // not follow the size of the reads: 20000 bytes still leave as 8192, 8192 and 3616.
    platform.readLimit = 1000;
    const PassOutcome pass = RunPass(platform, Identity());
    EXPECT_EQ(platform.Contents("out"), input);
    EXPECT_EQ(platform.writeSizes["out"], (std::vector<std::size_t>{8192, 8192, 3616}));
}

TEST(Stream, ADeviceGetsWhatEachReadTranslatedToBeforeTheNextRead) {
    TranslationTable table = Identity();
    table.SetEntry('\n', "\r\n");
    table.SetEntry('-', "");
    FakePlatform platform;
    // Lines as a terminal delivers them, one a read.
    platform.AddFile("in", "ab-\ncd\n");
    platform.readLimit = 4;
    platform.AddFile("/dev/tty", "");
    platform.devices.insert("/dev/tty");
    const PassOutcome pass = RunPass(platform, table, {"in", "/dev/tty"});
    EXPECT_EQ(platform.Contents("/dev/tty"), "ab\r\ncd\r\n");
    // The first read, "ab-\n", loses its hyphen and gains a CR, which makes 4 bytes; the second,
    // "cd\n", grows to 4. Two writes of 4 instead of one of 8 show that the buffer is emptied
    // after each read. Without that, a user at a terminal would not see a line's result until much
    // later.
    EXPECT_EQ(platform.writeSizes["/dev/tty"], (std::vector<std::size_t>{4, 4}));
    EXPECT_EQ(platform.calls[Call::Read], 3);

    // The same reads into a file wait for a full block.
    FakePlatform filePlatform;
    filePlatform.AddFile("in", "ab-\ncd\n");
    filePlatform.readLimit = 4;
    const PassOutcome file = RunPass(filePlatform, table);
    EXPECT_EQ(filePlatform.writeSizes["out"], (std::vector<std::size_t>{8}));
}

TEST(Stream, AnExistingOutfileIsReplaced) {
    FakePlatform platform;
    platform.AddFile("in", "new");
    // The old content is longer than the new, so a leftover tail would show if the outfile were
    // overwritten without being emptied first.
    platform.AddFile("out", "much older content");
    const PassOutcome pass = RunPass(platform, Identity());
    EXPECT_EQ(platform.Contents("out"), "new");
}

// The infile has to be opened before the outfile is emptied. In the other order, a wrong infile
// name would cost the user the old output.
TEST(Stream, InfileThatCannotBeOpenedLeavesOutfileAlone) {
    FakePlatform platform;
    platform.AddFile("out", "keep");
    platform.unreadable.insert("in");
    platform.AddFile("in", "x");
    const PassOutcome pass = RunPass(platform, Identity());
    EXPECT_FALSE(pass.opened);
    EXPECT_EQ(platform.Contents("out"), "keep");
    ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Open);
    EXPECT_EQ(pass.failure->file, "in");
    EXPECT_EQ(pass.failure->error, EACCES);
}

TEST(Stream, OutfileThatCannotBeCreatedClosesInfile) {
    FakePlatform platform;
    platform.AddFile("in", "x");
    platform.Fail(Call::CreateOrEmpty, 1, EROFS);
    const PassOutcome pass = RunPass(platform, Identity());
    EXPECT_FALSE(pass.opened);
    ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Create);
    EXPECT_EQ(pass.failure->file, "out");
    // The infile is already open when creating the outfile fails, so this path has a handle to
    // give back.
    EXPECT_EQ(platform.openHandles, 0);
}

// Emptying the outfile would destroy the input before it is read, so the check has to come before
// CreateOrEmpty. Comparing names is not enough: "./in" is a different string that leads to the
// same file.
TEST(Stream, TheSameFileIsNeverEmptied) {
    for (const std::string& outfile : {std::string("in"), std::string("./in")}) {
        SCOPED_TRACE(outfile);
        FakePlatform platform;
        platform.AddFile("in", "data");
        platform.links["./in"] = "in";
        const PassOutcome pass = RunPass(platform, Identity(), {"in", outfile});
        EXPECT_TRUE(pass.sameFile);
        EXPECT_EQ(platform.Contents("in"), "data");
        EXPECT_EQ(platform.calls[Call::CreateOrEmpty], 0);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(Stream, AFailedReadKeepsWhatCameBefore) {
    FakePlatform platform;
    const std::string input = AllByteValues(3 * 8192);
    platform.AddFile("in", input);
    // Two reads succeed before this one, so two whole blocks must stay in the outfile.
    platform.Fail(Call::Read, 3, EIO);
    const PassOutcome pass = RunPass(platform, Identity());
    EXPECT_EQ(platform.Contents("out"), input.substr(0, 2 * 8192));
    ASSERT_TRUE(pass.failure.has_value());
    EXPECT_EQ(pass.failure->operation, IoOperation::Read);
    EXPECT_EQ(pass.failure->file, "in");

    // What waits in OutBuffer at the failure is still written at close.
    FakePlatform partialPlatform;
    partialPlatform.AddFile("in", AllByteValues(9000));
    partialPlatform.readLimit = 100;
    // The 83 reads before this one bring 8300 bytes: one full write of 8192, and 108 bytes still
    // buffered when the read fails.
    partialPlatform.Fail(Call::Read, 84, EIO);
    const PassOutcome partial = RunPass(partialPlatform, Identity());
    EXPECT_EQ(partialPlatform.Contents("out"), AllByteValues(8300));
    EXPECT_EQ(partialPlatform.writeSizes["out"], (std::vector<std::size_t>{8192, 108}));
}

TEST(Stream, AFailedWriteKeepsWhatTheSystemAccepted) {
    struct Case {
        int nth;
        std::size_t stored;
        std::size_t kept;
    };
    // The input makes four writes, three of 8192 bytes and one of 500. What is kept is the full
    // writes before the nth plus what the failing one stored: for the third write with 8191
    // stored, 2 * 8192 + 8191 is 3 * 8192 - 1.
    const Case cases[] = {
        {1, 0, 0}, {2, 100, 8292}, {3, 8191, 3 * 8192 - 1}, {4, 50, 3 * 8192 + 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        FakePlatform platform;
        const std::string input = AllByteValues(3 * 8192 + 500);
        platform.AddFile("in", input);
        platform.Fail(Call::Write, c.nth, ENOSPC, c.stored);
        const PassOutcome pass = RunPass(platform, Identity());
        EXPECT_EQ(platform.Contents("out"), input.substr(0, c.kept));
        // The failing write is counted too, so a count equal to nth means that no write was tried
        // after it, not even at close. Later bytes would otherwise land right behind the cut.
        EXPECT_EQ(platform.writeSizes["out"].size(), static_cast<std::size_t>(c.nth));
        ASSERT_TRUE(pass.failure.has_value());
        EXPECT_EQ(pass.failure->operation, IoOperation::Write);
        EXPECT_EQ(pass.failure->file, "out");
        EXPECT_EQ(pass.failure->error, ENOSPC);
        EXPECT_EQ(platform.openHandles, 0);
    }
}

TEST(Stream, AFailedCloseIsRecorded) {
    for (const int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        FakePlatform platform;
        platform.AddFile("in", "abc");
        platform.Fail(Call::Close, nth, EIO);
        const PassOutcome pass = RunPass(platform, Identity());
        // These 3 bytes are far less than a block, and they must reach the outfile even when
        // closing the infile fails.
        EXPECT_EQ(platform.Contents("out"), "abc");
        ASSERT_TRUE(pass.failure.has_value());
        EXPECT_EQ(pass.failure->operation, IoOperation::Close);
        // The infile is closed before the outfile, so the first close belongs to "in" and the
        // second to "out".
        EXPECT_EQ(pass.failure->file, nth == 1 ? "in" : "out");
    }
}

// A pass started on a state that a failed pass left behind (a failed
// write, bytes waiting, a read cut short) is a pass of its own; only a read
// of 0 bytes ends its infile.
TEST(Stream, StartPassLeavesNothingOfTheLastPass) {
    FakePlatform platform;
    platform.AddFile("first", AllByteValues(3 * 8192));
    platform.AddFile("second", AllByteValues(8192 + 100));
    // Writes are counted over the life of the platform, so the first pass meets this failure and
    // the second does not.
    platform.Fail(Call::Write, 1, EIO);
    // One state serves both rounds of the loop, so whatever the failed pass leaves in it is still
    // there when StartPass is called again.
    StreamState& state = testing::TheGuardedState().state;
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        const Opened in = platform.OpenForReading(name);
        const Opened out = platform.CreateOrEmptyLike(std::string(name) + ".out", kNoFile);
        ASSERT_NE(in.file, kNoFile);
        ASSERT_NE(out.file, kNoFile);
        const int readsBefore = platform.calls[Call::Read];
        StartPass(
            state,
            {.Infile = in.file, .Outfile = out.file, .InfileName = name, .OutfileName = name});
        const std::optional<IoFailure> failure = TranslateStream(platform, state, Identity());
        // This runs after the failed pass as well; otherwise its two handles would still be open
        // at the final check.
        const std::optional<IoFailure> closing = CloseFiles(platform, state);
        if (std::string(name) == "first") {
            ASSERT_TRUE(failure.has_value());
            continue;
        }
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(closing, std::nullopt);
        EXPECT_EQ(platform.Contents("second.out"), AllByteValues(8192 + 100));
        // 8292 bytes take reads of 8192, 100 and 0. The counter runs on across both passes, hence
        // the subtraction.
        EXPECT_EQ(platform.calls[Call::Read] - readsBefore, 3);
    }
    EXPECT_EQ(platform.openHandles, 0);
}

TEST(Stream, NextByteHandsOutBytesThenEnds) {
    FakePlatform platform;
    // One byte more than a block, so NextByte has to fetch again in the middle of the loop.
    platform.AddFile("in", AllByteValues(8193));
    StreamState& state = testing::TheGuardedState().state;
    ASSERT_TRUE(OpenFiles(platform, state, {"in"}, {"out"}).Opened());
    std::string got;
    std::uint8_t b = 0;
    while (NextByte(platform, state, b)) got += static_cast<char>(b);
    EXPECT_EQ(got, AllByteValues(8193));
    // The end is lasting: a further call after the first false gives false again.
    EXPECT_FALSE(NextByte(platform, state, b));
    EXPECT_FALSE(CloseFiles(platform, state).has_value());
}

}  // namespace
}  // namespace mirvo
