// The way back and the mend: every back kernel against BackPerByte at its
// window's limits, one before and one past them, at the end of a block and
// across short reads, for each instruction-set level the processor has; and
// what the pass gives: the bytes read back, where an unmatched byte stops it,
// an unmatched byte kept, the byte order mark, a table read back after
// forward, the mend of mixed files.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PassRun.h"
#include "TestData.h"
#include "stream/BackKernels.h"
#include "table/TableLoader.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

TranslationTable Shipped(const std::string& name) {
    FakePlatform platform;
    platform.AddFile(name, testing::ReadFile(testing::kTables / name));
    TranslationTable table;
    EXPECT_FALSE(LoadTable(platform, name, testing::TableFileRoom(), table).has_value()) << name;
    return table;
}

std::string Forward(const TranslationTable& table, const std::string& bytes) {
    std::string out;
    for (const char c : bytes) out += table.Lookup(static_cast<std::uint8_t>(c));
    return out;
}

struct BackSetup {
    BackMode mode = BackMode::Stop;
    bool dropMark = false;
    std::vector<std::size_t> readSizes{};
    std::size_t readLimit = SIZE_MAX;
};

struct BackOutcome {
    std::string out;
    std::vector<std::size_t> writes;
    bool unmatched = false;
    std::uint64_t at = 0;
    std::string bytes;  // the unmatched bytes the pass names
    bool markDropped = false;
    bool changed = false;
    bool failed = false;
    bool stayedInState = true;
    bool operator==(const BackOutcome&) const = default;
};

void PrintTo(const BackOutcome& o, std::ostream* os) {
    *os << o.out.size() << " bytes out in " << o.writes.size() << " writes"
        << (o.unmatched ? ", unmatched at " + std::to_string(o.at) : "")
        << (o.markDropped ? ", mark dropped" : "") << (o.changed ? ", changed" : "")
        << (o.failed ? ", failed" : "");
}

BackOutcome RunBack(const TranslationTable& table, BackKernel kernel, const std::string& input,
                    const BackSetup& setup = {}) {
    FakePlatform platform;
    platform.AddFile("in", input);
    platform.readSizes = setup.readSizes;
    platform.readLimit = setup.readLimit;
    testing::GuardedState& guarded = testing::TheGuardedState();
    guarded.guard.fill(testing::GuardedState::kGuard);
    StreamState& state = guarded.state;
    const OpenOutcome opened = OpenFiles(platform, state, {"in"}, {"out"});
    EXPECT_TRUE(opened.Opened());
    BackTable back;
    back.Build(table);
    BackPass pass{.mode = setup.mode, .dropMark = setup.dropMark};
    ReadBackWith({back, platform, state, pass}, kernel);
    BackOutcome outcome;
    outcome.failed = state.Failure.has_value();
    outcome.failed = CloseFiles(platform, state).has_value() || outcome.failed;
    outcome.out = platform.Contents("out");
    outcome.writes = platform.writeSizes["out"];
    outcome.unmatched = pass.unmatched;
    outcome.at = pass.unmatchedAt;
    outcome.bytes.assign(reinterpret_cast<const char*>(pass.unmatchedBytes.data()),
                         pass.unmatched ? pass.unmatchedLength : 0);
    outcome.markDropped = pass.markDropped;
    outcome.changed = pass.changed;
    for (const std::uint8_t b : guarded.guard) {
        outcome.stayedInState = outcome.stayedInState && b == testing::GuardedState::kGuard;
    }
    return outcome;
}

const char* LevelName(Cpu cpu) {
    return CpuName(cpu);
}

class BackLevels : public ::testing::TestWithParam<Cpu> {
   protected:
    void SetUp() override {
        if (GetParam() > ProcessorCpu()) {
            GTEST_SKIP() << "this processor (level " << CpuName(ProcessorCpu())
                         << ") cannot run the " << CpuName(GetParam()) << " back kernels";
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, BackLevels,
                         ::testing::Values(Cpu::Portable, Cpu::Sse2, Cpu::Ssse3, Cpu::Avx2,
                                           Cpu::Avx512),
                         [](const ::testing::TestParamInfo<Cpu>& info) {
                             return std::string(LevelName(info.param));
                         });

std::vector<BackKernel> BackKernelsOf(Cpu level) {
    std::vector<BackKernel> kernels;
    for (const BackKernel kernel : kBackKernels) {
        if (kernel != BackKernel::BackPerByte && InfoOf(kernel).needs.cpu == level &&
            Available(kernel, level)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

// A table whose one long entry is 50 bytes: 0x01 writes 0x02 and 49 bytes
// of text, and 0x02 writes 0x03, so that 0x02 begins that entry alone.
TranslationTable LongEntryTable() {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry(0x01, "\x02" + std::string(49, 'q'));
    table.SetEntry(0x02, "\x03");
    return table;
}

// Every byte to the one 255 less: every entry one byte, none itself.
TranslationTable ReversedBytes() {
    TranslationTable table;
    for (int b = 0; b < 256; ++b) {
        table.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(255 - b)));
    }
    return table;
}

struct NamedTable {
    std::string name;
    TranslationTable table;
    std::string entry;      // a long entry of the table, read back as one byte
    std::string unmatched;  // bytes no entry matches
    char filler;            // a byte that reads back as itself
};

std::vector<NamedTable> Tables() {
    std::vector<NamedTable> tables;
    tables.push_back({"utf437", Shipped("utf437.XL"), "\xE2\x96\x88", "\xE2\x82\xAC", 'a'});
    tables.push_back({"unix2pc", Shipped("unix2pc.XL"), "\r\n", "\n", 'a'});
    tables.push_back(
        {"a 50-byte entry", LongEntryTable(), "\x02" + std::string(49, 'q'), "\x02q", 'a'});
    tables.push_back({"reversed bytes", ReversedBytes(), "\x01", "", '\x9E'});
    return tables;
}

// The places the tests put an entry or an unmatched byte at: each window's
// edges, where the windows stop before the end of a block, the end of a
// block, one before and one past each.
std::vector<std::size_t> Places() {
    std::set<std::size_t> places = {0, 1, 2};
    for (const BackKernel kernel : kBackKernels) {
        const std::size_t w = InfoOf(kernel).limits.window;
        if (w == 0) continue;
        for (const std::size_t edge :
             {w, 2 * w, kBlockSize - 2 * w - TranslationTable::kMaxEntry, kBlockSize - w}) {
            places.insert({edge - 1, edge, edge + 1});
        }
    }
    places.insert({kBlockSize - 3, kBlockSize - 2, kBlockSize - 1, kBlockSize, kBlockSize + 1});
    return {places.begin(), places.end()};
}

TEST_P(BackLevels, EveryKernelReadsBackAsBackPerByte) {
    const std::vector<std::vector<std::size_t>> readings = {
        {}, {kBlockSize - 1, 2, 1, 1}, {3, 1, 1, 1, 1, 1, 100}};
    std::set<BackKernel> tried;
    for (const NamedTable& t : Tables()) {
        const std::string filler(2 * kBlockSize + 500, t.filler);
        for (const std::size_t place : Places()) {
            for (const bool unmatched : {false, true}) {
                if (unmatched && t.unmatched.empty()) continue;
                std::string input = filler;
                input.insert(place, unmatched ? t.unmatched : t.entry);
                input.insert(place + 200, t.entry + t.entry);
                for (const BackMode mode : {BackMode::Stop, BackMode::Keep, BackMode::Mend}) {
                    for (const std::vector<std::size_t>& reads : readings) {
                        const BackSetup setup{.mode = mode, .readSizes = reads};
                        const BackOutcome plain =
                            RunBack(t.table, BackKernel::BackPerByte, input, setup);
                        EXPECT_TRUE(plain.stayedInState);
                        for (const BackKernel kernel : BackKernelsOf(GetParam())) {
                            BackTable back;
                            back.Build(t.table);
                            if (!Fits(kernel, back, GetParam())) continue;
                            tried.insert(kernel);
                            SCOPED_TRACE(t.name + ", " + KernelName(kernel) + " at " +
                                         std::to_string(place) + (unmatched ? " unmatched" : "") +
                                         " mode " + std::to_string(static_cast<int>(mode)) +
                                         " reads " + std::to_string(reads.size()));
                            ASSERT_EQ(RunBack(t.table, kernel, input, setup), plain);
                        }
                    }
                }
            }
        }
    }
    for (const BackKernel kernel : BackKernelsOf(GetParam())) {
        EXPECT_TRUE(tried.count(kernel)) << KernelName(kernel);
    }
}

TEST_P(BackLevels, TheChoiceFitsAndIsOfTheLevel) {
    for (const NamedTable& t : Tables()) {
        BackTable back;
        back.Build(t.table);
        const BackKernel chosen = ChooseBackKernel(back, GetParam());
        EXPECT_TRUE(Fits(chosen, back, GetParam())) << t.name;
        EXPECT_LE(InfoOf(chosen).needs.cpu, GetParam()) << t.name;
    }
}

// utf437 with two bytes more that write one character: 0x9B, 0x9D and 0xBE
// all write the cent sign, which reads back under the mend only.
TranslationTable SharedCharacter() {
    TranslationTable table = Shipped("utf437.XL");
    table.SetEntry(0x9D, "\xC2\xA2");
    table.SetEntry(0xBE, "\xC2\xA2");
    return table;
}

// Each byte from 0x80 up a character of two bytes under a lead byte of its
// own (0x80 + 4 * n, with lead byte 0xC2 + n / 16), and the last 16 of three
// bytes under three lead bytes: more pages than the vector look-up of a
// window holds, which then gathers the characters' values.
TranslationTable SpreadCharacters() {
    TranslationTable table;
    table.SetIdentity();
    for (int n = 0; n < 112; ++n) {
        const int point = 0x80 + 4 * n + (n / 16) * 0x40;
        table.SetEntry(static_cast<std::uint8_t>(0x80 + n),
                       std::string{static_cast<char>(0xC0 | point >> 6),
                                   static_cast<char>(0x80 | (point & 0x3F))});
    }
    for (int n = 0; n < 16; ++n) {
        table.SetEntry(static_cast<std::uint8_t>(0xF0 + n),
                       std::string{static_cast<char>(0xE3 + n % 3), static_cast<char>(0x80 + n),
                                   static_cast<char>(0x80 + 2 * n)});
    }
    return table;
}

// Windows dense with characters: the code page's characters of two bytes
// alone, with one of three bytes now and then, and with ASCII between; and
// at each of the places of the windows' and the blocks' limits one piece
// that a window does not read back whole, or that cuts a character at the
// window's end. Every kernel that fits gives what BackPerByte gives.
TEST_P(BackLevels, WindowsOfCharactersReadBackAsBackPerByte) {
    struct DenseTable {
        std::string name;
        TranslationTable table;
        bool paged;  // whether the vector look-up holds its pages
    };
    const std::vector<DenseTable> tables = {{"utf437", Shipped("utf437.XL"), true},
                                            {"a shared character", SharedCharacter(), true},
                                            {"spread characters", SpreadCharacters(), false}};
    const std::vector<std::string> pieces = {
        "\xE2\x82\xAC",  // a character no byte writes
        "\xC2\xA2",      // written by several bytes under the shared table
        "\x9B",          // a byte that is no character
        "\xF0\x9F\x98\x80",
        "\xC3",  // a lead byte without its continuation
        "\xE2\x96",
        "\xE2\x96\x88",  // a whole character among raw bytes
        "x"};
    for (const DenseTable& t : tables) {
        BackTable back;
        back.Build(t.table);
        EXPECT_EQ(back.Pages() != nullptr, t.paged) << t.name;
        std::vector<std::string> twos;
        std::vector<std::string> threes;
        for (int b = 0x80; b < 256; ++b) {
            const std::string entry = Forward(t.table, std::string(1, static_cast<char>(b)));
            (entry.size() == 2 ? twos : threes).push_back(entry);
        }
        // Two-byte characters alone, one of three bytes in every 16, 30%
        // characters among ASCII, and 30% raw bytes from 0x80 up among ASCII
        // (the mend translates them).
        for (const int text : {0, 1, 2, 3}) {
            std::string dense;
            std::uint32_t seed = 12345;
            while (dense.size() < 2 * kBlockSize + 600) {
                seed = seed * 1103515245 + 12345;
                const std::uint32_t r = seed >> 8;
                if (text == 3) {
                    dense += static_cast<char>(r % 10 < 3 ? 0x80 + (r >> 4) % 128 : 'a' + r % 26);
                } else if (text == 2 && r % 10 >= 3) {
                    dense += static_cast<char>('a' + r % 26);
                } else if (text > 0 && r % 16 == 0 && !threes.empty()) {
                    dense += threes[(r >> 4) % threes.size()];
                } else {
                    dense += twos[(r >> 4) % twos.size()];
                }
            }
            for (const std::size_t place : Places()) {
                for (const std::string& piece : pieces) {
                    std::string input = dense;
                    input.insert(std::min(place, input.size()), piece);
                    for (const BackMode mode : {BackMode::Stop, BackMode::Keep, BackMode::Mend}) {
                        const BackSetup setup{.mode = mode};
                        const BackOutcome plain =
                            RunBack(t.table, BackKernel::BackPerByte, input, setup);
                        for (const BackKernel kernel : BackKernelsOf(GetParam())) {
                            if (!Fits(kernel, back, GetParam())) continue;
                            SCOPED_TRACE(t.name + ", " + KernelName(kernel) + ", text " +
                                         std::to_string(text) + " at " + std::to_string(place) +
                                         " piece " + std::to_string(piece.size()) + " mode " +
                                         std::to_string(static_cast<int>(mode)));
                            ASSERT_EQ(RunBack(t.table, kernel, input, setup), plain);
                        }
                    }
                }
            }
        }
    }
}

// The kernel the program chooses on this processor, for the tests of what
// the pass gives.
BackOutcome Back(const TranslationTable& table, const std::string& input,
                 const BackSetup& setup = {}) {
    BackTable back;
    back.Build(table);
    return RunBack(table, ChooseBackKernel(back, ProcessorCpu()), input, setup);
}

TEST(ReadBack, AnUnmatchedByteStopsThePassWhereItStands) {
    const TranslationTable utf437 = Shipped("utf437.XL");
    for (const std::size_t at : {std::size_t{0}, kBlockSize - 1, kBlockSize, kBlockSize + 1}) {
        for (const std::vector<std::size_t>& reads :
             {std::vector<std::size_t>{}, std::vector<std::size_t>{kBlockSize - 2, 1, 1, 1, 1}}) {
            SCOPED_TRACE(std::to_string(at) + " reads " + std::to_string(reads.size()));
            const std::string head = std::string(at, 'a');
            const BackOutcome o =
                Back(utf437, head + "\xE2\x82\xAC" + "\xC3\xBC", {.readSizes = reads});
            EXPECT_TRUE(o.unmatched);
            EXPECT_EQ(o.at, at);
            EXPECT_EQ(o.bytes, "\xE2\x82\xAC");
            // Everything read back before it, and nothing after.
            EXPECT_EQ(o.out, head);
        }
    }
}

TEST(ReadBack, EntriesAcrossBlocksAndShortReads) {
    const TranslationTable utf437 = Shipped("utf437.XL");
    const std::string text = std::string(kBlockSize - 1, 'a') + "\xE2\x96\x88" + "\xC3\xBC" + "z";
    const std::string expected = std::string(kBlockSize - 1, 'a') + "\xDB\x81z";
    for (const std::vector<std::size_t>& reads :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{kBlockSize, 1, 1, 1, 1},
          std::vector<std::size_t>{kBlockSize - 1, 1, 1, 1}, std::vector<std::size_t>{1, 1, 1}}) {
        SCOPED_TRACE(reads.size());
        const BackOutcome o = Back(utf437, text, {.readSizes = reads});
        EXPECT_FALSE(o.unmatched);
        EXPECT_EQ(o.out, expected);
    }
}

TEST(ReadBack, WhatStopsAndWhatIsKept) {
    const TranslationTable utf437 = Shipped("utf437.XL");
    const TranslationTable unix2pc = Shipped("unix2pc.XL");
    const TranslationTable longEntry = LongEntryTable();
    struct Case {
        const char* name;
        const TranslationTable& table;
        std::string in;
        BackMode mode;
        std::string out;
        bool unmatched;
        std::uint64_t at;
        std::string bytes;
    };
    const Case cases[] = {
        {"an entry cut by the end", utf437, "abc\xE2\x96", BackMode::Stop, "abc", true, 3, "\xE2"},
        {"a stray continuation byte", utf437, "ab\x96", BackMode::Stop, "ab", true, 2, "\x96"},
        {"a byte the table changes", utf437, "a\xFC", BackMode::Stop, "a", true, 1, "\xFC"},
        {"CR LF back to LF, a CR alone stays", unix2pc, "a\r\nb\rc\r", BackMode::Stop, "a\nb\rc\r",
         false, 0, ""},
        {"an LF alone stops", unix2pc, "a\r\nb\nc", BackMode::Stop, "a\nb", true, 4, "\n"},
        {"an LF alone kept", unix2pc, "a\r\nb\nc\r\n\n", BackMode::Keep, "a\nb\nc\n\n", false, 0,
         ""},
        {"an unmatched character kept", utf437, "\xE2\x82\xAC\xC3\xBC", BackMode::Keep,
         "\xE2\x82\xAC\x81", false, 0, ""},
        {"the 50-byte entry cut by the end", longEntry, "a\x02" + std::string(48, 'q'),
         BackMode::Stop, "a", true, 1, "\x02"},
        {"the 50-byte entry whole", longEntry, "a\x02" + std::string(49, 'q') + "q", BackMode::Stop,
         "a\x01q", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::size_t>& reads :
             {std::vector<std::size_t>{}, std::vector<std::size_t>(64, 1)}) {
            const BackOutcome o = Back(c.table, c.in, {.mode = c.mode, .readSizes = reads});
            EXPECT_EQ(o.out, c.out);
            EXPECT_EQ(o.unmatched, c.unmatched);
            if (c.unmatched) {
                EXPECT_EQ(o.at, c.at);
                EXPECT_EQ(o.bytes, c.bytes);
            }
        }
    }
}

TEST(ReadBack, AByteOrderMarkAtTheStartIsDropped) {
    const TranslationTable utf437 = Shipped("utf437.XL");
    struct Case {
        const char* name;
        std::string in;
        bool drop;
        std::string out;
        bool dropped;
    };
    const Case cases[] = {
        {"at the start",
         "\xEF\xBB\xBF"
         "a\xC3\xBC",
         true, "a\x81", true},
        {"alone", "\xEF\xBB\xBF", true, "", true},
        {"not asked for",
         "\xEF\xBB\xBF"
         "a",
         false, "", false},
        {"not at the start", "a\xEF\xBB\xBF", true, "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::size_t>& reads :
             {std::vector<std::size_t>{}, std::vector<std::size_t>{1, 1, 1, 1},
              std::vector<std::size_t>{2, 1}}) {
            const BackOutcome o = Back(utf437, c.in, {.dropMark = c.drop, .readSizes = reads});
            EXPECT_EQ(o.out, c.out);
            EXPECT_EQ(o.markDropped, c.dropped);
        }
    }
}

TEST(ReadBack, EveryShippedTableThatReadsBackGivesTheInputBack) {
    for (const std::string& name : testing::ShippedTables()) {
        const TranslationTable table = Shipped(name);
        const ReadBackReport report = AnalyseReadBack(table);
        if (!report.readsBack) continue;
        SCOPED_TRACE(name);
        std::string bytes;
        for (int b = 0; b < 256; ++b) {
            if (!report.Loses(static_cast<std::uint8_t>(b))) bytes += static_cast<char>(b);
        }
        const std::string input = bytes + bytes;
        const BackOutcome o = Back(table, Forward(table, input));
        EXPECT_FALSE(o.unmatched) << o.at;
        EXPECT_EQ(o.out, input);
    }
}

TEST(Mend, MixedFilesMadeWhole) {
    const TranslationTable utf437 = Shipped("utf437.XL");
    const TranslationTable unix2pc = Shipped("unix2pc.XL");
    struct Case {
        const char* name;
        const TranslationTable& table;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"mixed line ends", unix2pc, "a\r\nb\nc\r\n\n\rd", "a\r\nb\r\nc\r\n\r\n\rd"},
        {"UTF-8 and raw code page bytes", utf437, "\xC3\xBC and \x81 \xE2\x96\x88\xDB",
         "\xC3\xBC and \xC3\xBC \xE2\x96\x88\xE2\x96\x88"},
        {"nothing to mend", unix2pc, "a\r\nb", "a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BackOutcome mended = Back(c.table, c.in, {.mode = BackMode::Mend});
        EXPECT_EQ(mended.out, c.out);
        // As reading back, unmatched bytes kept, and then the table forward.
        const BackOutcome kept = Back(c.table, c.in, {.mode = BackMode::Keep});
        EXPECT_EQ(Forward(c.table, kept.out), c.out);
    }
}

TEST(ReadBack, AFailedWriteEndsThePass) {
    FakePlatform platform;
    const TranslationTable utf437 = Shipped("utf437.XL");
    platform.AddFile("in", std::string(3 * kBlockSize, 'a'));
    platform.Fail(testing::Call::Write, 2, ENOSPC, 10);
    StreamState& state = testing::TheGuardedState().state;
    ASSERT_TRUE(OpenFiles(platform, state, {"in"}, {"out"}).Opened());
    BackTable back;
    back.Build(utf437);
    BackPass pass;
    EXPECT_TRUE(ReadBackStream(platform, state, back, pass).has_value());
    static_cast<void>(CloseFiles(platform, state));
    EXPECT_EQ(platform.Contents("out").size(), kBlockSize + 10);
}

}  // namespace
}  // namespace mirvo
