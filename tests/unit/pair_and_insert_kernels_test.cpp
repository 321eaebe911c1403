// The kernels for tables that change many bytes into short entries (the pair
// table, Pairs and PairWindows) and few bytes into two (Insert), each held against the
// plain per-byte loop at its limits and one past them: outfile bytes, write
// sizes and reads, into a file and into a device, with short reads and
// failed writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PassRun.h"
#include "TestData.h"
#include "stream/Kernels.h"
#include "stream/PairTable.h"

namespace mirvo {
namespace {

using testing::Call;
using testing::FakePlatform;
using testing::PassOutcome;

struct PassSetup {
    std::string input;
    std::size_t readLimit = SIZE_MAX;
    bool device = false;
    int failingWrite = 0;  // 0: none
};

PassOutcome RunWith(const TranslationTable& table, Kernel kernel, const PassSetup& setup) {
    testing::PassInput given{
        .bytes = setup.input, .readLimit = setup.readLimit, .device = setup.device};
    if (setup.failingWrite > 0)
        given.failures.push_back({Call::Write, setup.failingWrite, ENOSPC, 100});
    const PassOutcome outcome = testing::RunKernel(table, kernel, given);
    EXPECT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.stayedInState);
    return outcome;
}

std::string Entry(std::size_t length, unsigned seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>((seed * 31 + i * 7 + 1) & 0xFF);
    return s;
}

TranslationTable Identity() {
    TranslationTable t;
    t.SetIdentity();
    return t;
}

struct NamedTable {
    const char* name;
    TranslationTable table;
};

// Tables whose every entry fits the pair table, up to its limit.
std::vector<NamedTable> PairTables() {
    std::vector<NamedTable> tables;
    const auto add = [&tables](const char* name, auto edit) {
        NamedTable t{name, Identity()};
        edit(t.table);
        tables.push_back(t);
    };
    add("code page to UTF-8", [](TranslationTable& t) {
        for (unsigned b = 0x80; b < 0x100; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(b < 0xB0 ? 2 : 3, b));
    });
    add("every byte to 3 bytes: pairs of 6", [](TranslationTable& t) {
        for (unsigned b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(3, b));
    });
    add("high bytes to 0 to 3 bytes", [](TranslationTable& t) {
        for (unsigned b = 0x80; b < 0x100; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(b % 4, b));
    });
    add("low and high bytes to 0 to 3 bytes", [](TranslationTable& t) {
        for (unsigned b = 0; b < 256; b += 3)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(b % 4, b));
    });
    add("a few high bytes stay", [](TranslationTable& t) {
        for (unsigned b = 0x80; b < 0x100; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(2, b));
        for (unsigned b = 0xF8; b < 0x100; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b)));
    });
    return tables;
}

// Text of mostly unchanged bytes with the given share (per mille) from 0x80
// up, in runs as words and box-drawn lines have them, with CR LF lines.
std::string Text(std::size_t size, unsigned perMille, unsigned seed) {
    std::mt19937 generator(seed);
    std::string s;
    while (s.size() < size) {
        const unsigned run = 1 + generator() % 40;
        const bool high = generator() % 1000 < perMille;
        for (unsigned k = 0; k < run && s.size() < size; ++k) {
            s += static_cast<char>(high ? 0x80 + generator() % 128 : 'a' + generator() % 26);
        }
        if (generator() % 8 == 0) s += "\r\n";
    }
    s.resize(size);
    return s;
}

// Inputs around the pair, window, chunk and block sizes: all byte values,
// text with few and with many changed bytes.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    for (const std::size_t size :
         {0UL,  1UL,  2UL,  3UL,   7UL,   8UL,   9UL,    31UL,   32UL,   33UL,
          63UL, 64UL, 65UL, 255UL, 256UL, 257UL, 8191UL, 8192UL, 8193UL, 3 * 8192UL + 77}) {
        inputs.push_back(testing::AllByteValues(size));
    }
    // Windows of 32 bytes with each count of changed bytes, 0 to 32, at
    // places that move from window to window.
    std::string windows;
    for (unsigned count = 0; count <= 64; ++count) {
        std::string window(32, 'a');
        for (unsigned k = 0; k < count % 33; ++k)
            window[(k * 7 + count) % 32] = static_cast<char>(0x80 + k);
        windows += window;
    }
    inputs.push_back(windows + windows.substr(5));
    inputs.push_back(Text(20000, 30, 1));
    inputs.push_back(Text(20001, 300, 2));
    inputs.push_back(std::string(9000, '\xC4'));
    return inputs;
}

const std::size_t kReadLimits[] = {SIZE_MAX, 1000, 7, 1};

// Holds a kernel against the plain loop on every input, read limit and kernel
// of outfile, and with a write that fails.
void ExpectSameAsPlain(const TranslationTable& table, Kernel kernel) {
    ASSERT_TRUE(Fits(kernel, table)) << KernelName(kernel);
    for (const std::string& input : Inputs()) {
        SCOPED_TRACE(input.size());
        for (const std::size_t limit : kReadLimits) {
            SCOPED_TRACE(limit);
            for (const bool device : {false, true}) {
                SCOPED_TRACE(device ? "device" : "file");
                const PassSetup setup{input, limit, device};
                ASSERT_EQ(RunWith(table, kernel, setup), RunWith(table, Kernel::PerByte, setup));
            }
        }
    }
    const std::string input = Text(5 * 8192 + 300, 200, 3);
    for (const int failing : {1, 2, 4}) {
        SCOPED_TRACE(failing);
        const PassSetup setup{input, SIZE_MAX, false, failing};
        const PassOutcome plain = RunWith(table, Kernel::PerByte, setup);
        EXPECT_TRUE(plain.Failed());
        ASSERT_EQ(RunWith(table, kernel, setup), plain);
    }
}

bool MachineHas(Cpu cpu) {
    return cpu <= ProcessorCpu();
}

PairTable pairs;

TEST(PairTable, EverySlotHoldsItsPairsEntriesAndTheirLength) {
    for (const NamedTable& t : PairTables()) {
        SCOPED_TRACE(t.name);
        pairs.Build(t.table);
        for (unsigned first = 0; first < 256; ++first) {
            for (unsigned second = 0; second < 256; ++second) {
                const auto a = static_cast<std::uint8_t>(first);
                const auto b = static_cast<std::uint8_t>(second);
                const std::uint8_t pair[] = {a, b};
                const std::size_t key = PairTable::Key(pair);
                const std::string expected =
                    std::string(t.table.Lookup(a)) + std::string(t.table.Lookup(b));
                std::uint8_t out[PairTable::kSlot];
                const std::size_t length = PairTable::Put(out, pairs.slots[key]);
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(out), length), expected)
                    << first << " " << second;
            }
        }
    }
}

TEST(PairTable, FitsTablesWhoseEntriesAreAtMostThreeBytes) {
    for (const std::size_t longest : {0UL, 1UL, 2UL, 3UL, 4UL, 50UL}) {
        SCOPED_TRACE(longest);
        TranslationTable table = Identity();
        table.SetEntry(0xFF, std::string(longest, 'x'));
        table.SetEntry('a', "xy");
        for (const Kernel kernel : {Kernel::Pairs, Kernel::PairWindows}) {
            if (!MachineHas(InfoOf(kernel).needs.cpu)) continue;
            EXPECT_EQ(Fits(kernel, table), longest <= PairTable::kMaxEntry) << KernelName(kernel);
        }
    }
}

TEST(PairTable, PairsAndPairWindowsGiveThePlainLoopsBytesAndWrites) {
    for (const Kernel kernel : {Kernel::Pairs, Kernel::PairWindows}) {
        if (!MachineHas(InfoOf(kernel).needs.cpu)) continue;
        SCOPED_TRACE(KernelName(kernel));
        for (const NamedTable& t : PairTables()) {
            SCOPED_TRACE(t.name);
            ExpectSameAsPlain(t.table, kernel);
        }
    }
}

// Bytes from 0x80 up at random places, each with this chance in 1000.
std::string Spread(std::size_t size, unsigned perMille, unsigned seed) {
    std::mt19937 generator(seed);
    std::string s(size, 'a');
    for (char& c : s) {
        if (generator() % 1000 < perMille) c = static_cast<char>(0x80 + generator() % 128);
    }
    return s;
}

// The pair table costs more to build than a small file takes to translate.
TEST(PairTable, IsBuiltFromTheSecondBlockOfAPassOn) {
    const NamedTable t = PairTables()[0];
    for (const Kernel kernel : {Kernel::Pairs, Kernel::PairWindows}) {
        if (!MachineHas(InfoOf(kernel).needs.cpu)) continue;
        SCOPED_TRACE(KernelName(kernel));
        for (const std::size_t size : {0UL, 1UL, 8192UL, 8193UL}) {
            SCOPED_TRACE(size);
            const PassSetup setup{Text(size, 300, 5)};
            ASSERT_EQ(RunWith(t.table, kernel, setup), RunWith(t.table, Kernel::PerByte, setup));
            EXPECT_EQ(testing::TheGuardedState().state.Scratch.pairPass.built, size > 8192);
        }
    }
}

// The pair table is scratch: a copy of a state does not carry it, and so
// builds it again.
TEST(PairTable, ACopiedStateBuildsItAgain) {
    const NamedTable t = PairTables()[0];
    const PassSetup setup{Text(3 * 8192, 300, 4)};
    ASSERT_EQ(RunWith(t.table, Kernel::Pairs, setup), RunWith(t.table, Kernel::PerByte, setup));
    RunWith(t.table, Kernel::Pairs, setup);
    const StreamState& state = testing::TheGuardedState().state;
    ASSERT_TRUE(state.Scratch.pairPass.built);
    static StreamState copy;
    copy = state;
    EXPECT_FALSE(copy.Scratch.pairPass.built);
    EXPECT_EQ(copy.Scratch.pairPass.blocks, 0U);
    EXPECT_EQ(copy.Fill, state.Fill);
}

// Where the changed bytes are spread thinly over the windows, blocks go
// through ScanAvx2 until the windows are counted again; where they come in
// runs or densely, through the pair windows.
TEST(PairWindows, SpreadChangedBytesGoThroughTheScanKernelBlocksAtATime) {
    if (!MachineHas(Cpu::Avx2)) GTEST_SKIP() << "no AVX2 here";
    const NamedTable t = PairTables()[0];
    struct Case {
        const char* name;
        std::string input;
        bool scanning;
    };
    const Case cases[] = {
        {"one in ten, spread", Spread(40 * 8192, 100, 6), true},
        {"three in ten, spread", Spread(40 * 8192, 300, 7), false},
        {"one in ten, in runs", Text(40 * 8192, 100, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t limit : {SIZE_MAX, std::size_t{5000}}) {
            const PassSetup setup{c.input, limit};
            ASSERT_EQ(RunWith(t.table, Kernel::PairWindows, setup),
                      RunWith(t.table, Kernel::PerByte, setup));
            RunWith(t.table, Kernel::PairWindows, setup);
            EXPECT_EQ(testing::TheGuardedState().state.Scratch.pairPass.scanBlocks > 0, c.scanning);
        }
    }
}

// Once its windows were found spread, PairWindows scans 15 blocks, then
// counts the windows of the next block through the pair path again: spread
// bytes send it back to the scan for another 15. Blocks of 8192 bytes, the
// first of a pass always scanned.
TEST(PairWindows, ComesBackToThePairPathAfterItsScanBlocks) {
    if (!MachineHas(Cpu::Avx2)) GTEST_SKIP() << "no AVX2 here";
    const NamedTable t = PairTables()[0];
    struct Case {
        std::size_t blocks;
        std::size_t scanBlocksLeft;
    };
    const Case cases[] = {{2, 15}, {16, 1}, {17, 0}, {18, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        const PassSetup setup{Spread(c.blocks * 8192, 100, 9)};
        ASSERT_EQ(RunWith(t.table, Kernel::PairWindows, setup),
                  RunWith(t.table, Kernel::PerByte, setup));
        RunWith(t.table, Kernel::PairWindows, setup);
        EXPECT_EQ(testing::TheGuardedState().state.Scratch.pairPass.scanBlocks, c.scanBlocksLeft);
    }
}

// Tables in which each changed byte becomes two bytes, up to the most the
// insert kernel takes.
std::vector<NamedTable> InsertTables() {
    std::vector<NamedTable> tables;
    const auto add = [&tables](const char* name, auto edit) {
        NamedTable t{name, Identity()};
        edit(t.table);
        tables.push_back(t);
    };
    add("LF to CR LF", [](TranslationTable& t) { t.SetEntry('\n', "\r\n"); });
    add("a byte after", [](TranslationTable& t) { t.SetEntry('a', "ab"); });
    add("two bytes, neither the byte", [](TranslationTable& t) {
        t.SetEntry(0x00, "\xFF\x80");
        t.SetEntry(0xFF, "xy");
    });
    add("three of the top and bottom bytes", [](TranslationTable& t) {
        t.SetEntry(0x00, std::string("\x01\x00", 2));
        t.SetEntry(0x80, "\x80\x80");
        t.SetEntry(0xFF, "\xFF\x7F");
    });
    add("four, the most", [](TranslationTable& t) {
        t.SetEntry('\n', "\r\n");
        t.SetEntry('\t', "  ");
        t.SetEntry(0xC4, "\xC3\x84");
        t.SetEntry(0x7F, "^?");
    });
    return tables;
}

TEST(Insert, FitsOneToFourChangedBytesThatEachBecomeTwo) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint8_t, std::string>> entries;
        bool fits;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"one", {{'\n', "\r\n"}}, true},
        {"four", {{1, "ab"}, {2, "ab"}, {3, "ab"}, {4, "ab"}}, true},
        {"five", {{1, "ab"}, {2, "ab"}, {3, "ab"}, {4, "ab"}, {5, "ab"}}, false},
        {"one of one byte", {{'\n', "\r\n"}, {'a', "b"}}, false},
        {"one of three bytes", {{'\n', "\r\n"}, {'a', "abc"}}, false},
        {"one deleted", {{'\n', "\r\n"}, {'a', ""}}, false},
    };
    if (!MachineHas(Cpu::Ssse3)) GTEST_SKIP() << "no SSSE3 here";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TranslationTable table = Identity();
        for (const auto& [b, text] : c.entries) table.SetEntry(b, text);
        EXPECT_EQ(Fits(Kernel::Insert, table), c.fits);
    }
}

TEST(Insert, GivesThePlainLoopsBytesAndWrites) {
    if (!MachineHas(Cpu::Ssse3)) GTEST_SKIP() << "no SSSE3 here";
    for (const NamedTable& t : InsertTables()) {
        SCOPED_TRACE(t.name);
        ExpectSameAsPlain(t.table, Kernel::Insert);
        // Every byte changed: twice the output.
        const std::uint8_t changed = PlanPass(t.table).changedBytes[0];
        for (const std::size_t size : {15UL, 16UL, 17UL, 4095UL, 4096UL, 4097UL, 8193UL}) {
            SCOPED_TRACE(size);
            const PassSetup setup{std::string(size, static_cast<char>(changed))};
            ASSERT_EQ(RunWith(t.table, Kernel::Insert, setup),
                      RunWith(t.table, Kernel::PerByte, setup));
        }
    }
}

}  // namespace
}  // namespace mirvo
