// Every kernel of the pass against the plain per-byte loop, on the same
// tables and inputs: outfile bytes, write sizes, reads, what a failed read or
// write leaves behind, and that nothing is stored past OutBuffer. The tables
// are built at every limit the kernels declare, one below and one above it,
// beside tables of the shapes real translations have; and which kernel each
// shape of table gets. Each test runs once for each instruction-set level:
// the kernels of that level, and the choice as a processor of that level
// makes it; a level this processor lacks is skipped, saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PassRun.h"
#include "TestData.h"
#include "stream/Kernels.h"
#include "stream/parts/WindowLoop.h"

namespace mirvo {
namespace {

using testing::AllByteValues;
using testing::Call;
using testing::FakePlatform;
using Outcome = testing::PassOutcome;

struct Failing {
    Call call;
    int nth;
    std::size_t stored;
};

struct PassSetup {
    std::size_t readLimit = SIZE_MAX;
    std::vector<std::size_t> readSizes{};  // the first reads' sizes
    bool device = false;
    std::vector<Failing> failures{};
};

// What a processor of each level has, as the skip of a level says it.
const char* LevelHas(Cpu cpu) {
    switch (cpu) {
        case Cpu::Portable: return "nothing beyond C++";
        case Cpu::Sse2: return "SSE2";
        case Cpu::Ssse3: return "SSSE3 and POPCNT";
        case Cpu::Avx2: return "AVX2, POPCNT and BMI1";
        case Cpu::Avx512:
            return "AVX-512 F, BW, VL, VBMI and VBMI2, BMI2, and the system's consent to the zmm "
                   "state";
    }
    return "";
}

// The kernels of one level, each run on a processor that has it, and the
// choice as one of that level makes it.
class Equivalence : public ::testing::TestWithParam<Cpu> {
   protected:
    void SetUp() override {
        if (GetParam() > ProcessorCpu()) {
            GTEST_SKIP() << "this processor (level " << CpuName(ProcessorCpu()) << ") lacks "
                         << LevelHas(GetParam()) << ": the " << CpuName(GetParam())
                         << " kernels are not run";
        }
    }
    Cpu Level() const { return GetParam(); }
};

std::string LevelName(const ::testing::TestParamInfo<Cpu>& info) {
    return CpuName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Levels, Equivalence,
                         ::testing::Values(Cpu::Portable, Cpu::Sse2, Cpu::Ssse3, Cpu::Avx2,
                                           Cpu::Avx512),
                         LevelName);

// The kernels that need this level, in this build.
std::vector<Kernel> KernelsOf(Cpu level) {
    std::vector<Kernel> kernels;
    for (const Kernel kernel : kKernels) {
        if (kernel != Kernel::PerByte && InfoOf(kernel).needs.cpu == level &&
            Available(kernel, level)) {
            kernels.push_back(kernel);
        }
    }
    return kernels;
}

// Every kernel of the level was tried on some table.
void ExpectEachTried(Cpu level, const std::set<Kernel>& tried) {
    for (const Kernel kernel : KernelsOf(level)) {
        EXPECT_TRUE(tried.count(kernel)) << KernelName(kernel);
    }
}

Outcome RunPass(const TranslationTable& table, Kernel kernel, const std::string& input,
                const PassSetup& setup = {}) {
    testing::PassInput given{.bytes = input,
                             .readLimit = setup.readLimit,
                             .readSizes = setup.readSizes,
                             .device = setup.device};
    for (const Failing& f : setup.failures)
        given.failures.push_back({f.call, f.nth, EIO, f.stored});
    const Outcome outcome = testing::RunKernel(table, kernel, given);
    EXPECT_TRUE(outcome.opened);
    return outcome;
}

// Every kernel of the level that fits the table gives what PerByte gives.
void ExpectEveryKernelAsPlain(Cpu level, const TranslationTable& table, const std::string& input,
                              const PassSetup& setup, std::set<Kernel>* tried = nullptr) {
    std::optional<Outcome> plain;
    for (const Kernel kernel : KernelsOf(level)) {
        if (!Fits(kernel, table, level)) continue;
        if (!plain) plain = RunPass(table, Kernel::PerByte, input, setup);
        if (tried != nullptr) tried->insert(kernel);
        SCOPED_TRACE(KernelName(kernel));
        ASSERT_EQ(RunPass(table, kernel, input, setup), *plain);
    }
}

std::string Entry(std::size_t length, int seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>((seed * 31 + i * 7) & 0xFF);
    return s;
}

// Every byte from 0x80 up to two or three bytes, as a table from a code page
// to UTF-8 has them.
void CodePageToUtf8(TranslationTable& t) {
    for (int b = 0x80; b < 0x100; ++b) {
        t.SetEntry(static_cast<std::uint8_t>(b),
                   b < 0xB0 ? std::string{'\xC3', static_cast<char>(b - 0x40)}
                            : std::string{'\xE2', '\x94', static_cast<char>(b - 0x30)});
    }
}

struct NamedTable {
    const char* name;
    TranslationTable table;
};

std::vector<NamedTable> Tables() {
    std::vector<NamedTable> tables;
    const auto add = [&tables](const char* name, auto edit) {
        NamedTable t{name, {}};
        t.table.SetIdentity();
        edit(t.table);
        tables.push_back(t);
    };
    add("identity", [](TranslationTable&) {});
    add("upper-casing", [](TranslationTable& t) {
        for (int c = 'a'; c <= 'z'; ++c)
            t.SetEntry(static_cast<std::uint8_t>(c), std::string(1, static_cast<char>(c - 32)));
    });
    add("four ranges with wrap-around", [](TranslationTable& t) {
        for (int b = 0; b < 10; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b + 200)));
        for (int b = 250; b < 256; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b - 250)));
        t.SetEntry('A', "B");
        t.SetEntry('C', "D");
    });
    add("reversed bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(255 - b)));
    });
    add("deleting e", [](TranslationTable& t) { t.SetEntry('e', ""); });
    add("deleting four bytes", [](TranslationTable& t) {
        for (const int b : {0x00, 0x0A, 0x80, 0xFF}) t.SetEntry(static_cast<std::uint8_t>(b), "");
    });
    add("deleting and mapping", [](TranslationTable& t) {
        t.SetEntry('e', "");
        t.SetEntry('a', "A");
        t.SetEntry(0xFF, "");
    });
    add("LF to CR LF", [](TranslationTable& t) { t.SetEntry('\n', "\r\n"); });
    add("eight entries of 0, 1 and 50 bytes", [](TranslationTable& t) {
        const int bytes[] = {0x00, 0x0A, 0x20, 0x41, 0x61, 0x7F, 0x80, 0xFF};
        for (int k = 0; k < 8; ++k)
            t.SetEntry(static_cast<std::uint8_t>(bytes[k]), Entry(k % 3 == 0   ? 0
                                                                  : k % 3 == 1 ? 1
                                                                               : 50,
                                                                  k));
    });
    add("every byte to 50 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(50, b));
    });
    add("every byte to 0 to 16 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(static_cast<std::size_t>(b % 17), b));
    });
    add("every byte to 0, 1 or 50 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 256; ++b)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(b % 3 == 0   ? 0
                                                           : b % 3 == 1 ? 1
                                                                        : 50,
                                                           b));
    });
    add("code page to UTF-8", [](TranslationTable& t) { CodePageToUtf8(t); });
    add("some high bytes to up to 20 bytes", [](TranslationTable& t) {
        for (int b = 0x80; b < 0x100; b += 3)
            t.SetEntry(static_cast<std::uint8_t>(b), Entry(static_cast<std::size_t>(b % 21), b));
    });
    add("many bytes below 0x80 to 2 bytes", [](TranslationTable& t) {
        for (int b = 0; b < 0x80; b += 4) t.SetEntry(static_cast<std::uint8_t>(b), Entry(2, b));
    });
    return tables;
}

// Inputs around the block and step sizes, all 256 byte values in each.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    for (const std::size_t size : {0UL, 1UL, 15UL, 16UL, 17UL, 127UL, 128UL, 129UL, 255UL, 256UL,
                                   8191UL, 8192UL, 8193UL, 3 * 8192UL + 77}) {
        inputs.push_back(AllByteValues(size));
    }
    // Text-like: long runs of unchanged bytes with line ends and e's.
    std::string text;
    while (text.size() < 20000) text += "the quick brown fox jumps over the lazy dog, see\n";
    inputs.push_back(text);
    return inputs;
}

TEST_P(Equivalence, EveryKernelGivesThePlainLoopsBytesAndWrites) {
    std::set<Kernel> tried;
    const std::vector<std::string> inputs = Inputs();
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        for (const std::string& input : inputs) {
            SCOPED_TRACE(input.size());
            for (const std::size_t limit : {SIZE_MAX, std::size_t{1000}, std::size_t{7}}) {
                SCOPED_TRACE(limit);
                for (const bool device : {false, true}) {
                    SCOPED_TRACE(device ? "device" : "file");
                    ExpectEveryKernelAsPlain(Level(), t.table, input,
                                             {.readLimit = limit, .device = device}, &tried);
                }
            }
        }
    }
    ExpectEachTried(Level(), tried);
}

// A table for the limits: count bytes from start on (modulo 256) change, to
// entries of length bytes (one byte: the next byte value; none: deleted),
// and the last of them to longest bytes.
struct LimitTable {
    std::string name;
    TranslationTable table;
};

LimitTable MakeLimitTable(int start, int count, std::size_t length, std::size_t longest) {
    LimitTable t;
    t.name = ::testing::PrintToString(count) + " bytes from " + ::testing::PrintToString(start) +
             " to " + ::testing::PrintToString(length) + " bytes, the last to " +
             ::testing::PrintToString(longest);
    t.table.SetIdentity();
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<std::uint8_t>(start + i);
        const std::size_t n = i + 1 == count ? longest : length;
        t.table.SetEntry(b, n == 1 ? std::string(1, static_cast<char>(b + 1)) : Entry(n, b));
    }
    return t;
}

// ranges runs of three one-byte entries, each run with an offset of its own.
LimitTable MakeRangesTable(int ranges) {
    LimitTable t{::testing::PrintToString(ranges) + " ranges", {}};
    t.table.SetIdentity();
    for (int r = 0; r < ranges; ++r) {
        for (int i = 0; i < 3; ++i) {
            const auto b = static_cast<std::uint8_t>(0x20 + 8 * r + i);
            t.table.SetEntry(b, std::string(1, static_cast<char>(b + r + 1)));
        }
    }
    return t;
}

// For each kernel, tables at each of its limits and on both sides of it:
// the longest entry, the count of changed bytes (where they begin at each
// byte boundary and one below it), the count of ranges. The other entries
// are of a length the kernel takes.
std::vector<LimitTable> LimitTables() {
    std::vector<LimitTable> tables;
    for (const Kernel kernel : kKernels) {
        const KernelInfo& info = InfoOf(kernel);
        const Needs& needs = info.needs;
        const std::size_t length = needs.keepOrDelete ? 0 : needs.longest <= 1 ? 1 : 2;
        const int count = std::clamp(3, needs.minChanged, needs.maxChanged);
        std::vector<int> lengths(info.limits.entryLengths.begin(), info.limits.entryLengths.end());
        if (needs.longest < TranslationTable::kMaxEntry)
            lengths.push_back(static_cast<int>(needs.longest));
        lengths.push_back(TranslationTable::kMaxEntry);
        for (const int limit : lengths) {
            for (int longest = limit - 1; limit > 0 && longest <= limit + 1; ++longest) {
                if (longest < 1 || longest > static_cast<int>(TranslationTable::kMaxEntry))
                    continue;
                tables.push_back(MakeLimitTable('a', std::max(count, 1), length,
                                                static_cast<std::size_t>(longest)));
            }
        }
        std::set<int> counts(info.limits.changedCounts.begin(), info.limits.changedCounts.end());
        counts.erase(0);
        counts.insert(needs.minChanged);
        if (needs.maxChanged < 256) counts.insert(needs.maxChanged);
        std::vector<int> starts = {'a'};
        for (const int boundary : info.limits.byteBoundaries) {
            if (boundary == 0) continue;
            starts.push_back(boundary);
            starts.push_back(boundary - 1);
        }
        for (const int limit : counts) {
            for (int n = limit - 1; n <= limit + 1; ++n) {
                if (n < 0 || n > 256) continue;
                for (const int start : starts) {
                    tables.push_back(MakeLimitTable(start, n, length, length));
                }
            }
        }
        if (needs.maxRanges < 256) {
            for (int n = needs.maxRanges - 1; n <= needs.maxRanges + 1; ++n) {
                tables.push_back(MakeRangesTable(n));
            }
        }
    }
    return tables;
}

// Mostly the bytes the table changes, each now and then in a run, among all
// the others.
std::string DenseInput(const TranslationTable& table, std::size_t size) {
    std::string changed;
    for (int b = 0; b < 256; ++b) {
        if (!table.MapsToItself(static_cast<std::uint8_t>(b))) changed += static_cast<char>(b);
    }
    const std::string all = AllByteValues(size);
    if (changed.empty()) return all;
    std::string s;
    for (std::size_t i = 0; s.size() < size; ++i) {
        const char c = changed[(i * 7) % changed.size()];
        s.append(i % 5 == 0 ? 70 : 1, c);
        s += all[i % all.size()];
    }
    s.resize(size);
    return s;
}

TEST_P(Equivalence, EveryKernelAtEachLimitGivesThePlainLoopsBytesAndWrites) {
    std::set<Kernel> tried;
    for (const LimitTable& t : LimitTables()) {
        SCOPED_TRACE(t.name);
        const std::string inputs[] = {AllByteValues(2 * 8192 + 77), DenseInput(t.table, 20000)};
        const PassSetup setups[] = {
            {},
            {.readLimit = 13},
            // A short read before full blocks.
            {.readSizes = {100}},
        };
        for (const std::string& input : inputs) {
            for (const PassSetup& setup : setups) {
                SCOPED_TRACE(setup.readSizes.empty() ? setup.readLimit : setup.readSizes[0]);
                ExpectEveryKernelAsPlain(Level(), t.table, input, setup, &tried);
            }
        }
    }
    ExpectEachTried(Level(), tried);
}

// A kernel takes a table just up to each limit of what it needs, not past it;
// a kernel of a greater level takes none.
TEST_P(Equivalence, EachKernelFitsUpToItsLimitsAndNoFurther) {
    for (const Kernel kernel : kKernels) {
        SCOPED_TRACE(KernelName(kernel));
        const Needs& needs = InfoOf(kernel).needs;
        const std::size_t length = needs.keepOrDelete ? 0 : needs.longest <= 1 ? 1 : 2;
        const int count = std::clamp(3, needs.minChanged, needs.maxChanged);
        const auto fits = [&](const LimitTable& t) { return Fits(kernel, t.table, Level()); };
        const LimitTable most = MakeLimitTable('a', needs.maxChanged, length, length);
        if (needs.cpu > Level() || !Available(kernel, Level())) {
            EXPECT_FALSE(fits(most));
            continue;
        }
        if (!needs.keepOrDelete && count > 0 && length < needs.longest) {
            EXPECT_TRUE(fits(MakeLimitTable('a', count, length, needs.longest)));
        }
        if (!needs.keepOrDelete && count > 0 && needs.longest < TranslationTable::kMaxEntry) {
            EXPECT_FALSE(fits(MakeLimitTable('a', count, length, needs.longest + 1)));
        }
        EXPECT_TRUE(fits(most));
        if (needs.maxChanged < 256) {
            EXPECT_FALSE(fits(MakeLimitTable('a', needs.maxChanged + 1, length, length)));
        }
        if (needs.minChanged > 0) {
            EXPECT_TRUE(fits(MakeLimitTable('a', needs.minChanged, length, length)));
            EXPECT_FALSE(fits(MakeLimitTable('a', needs.minChanged - 1, length, length)));
        }
        if (needs.maxRanges < 256) {
            EXPECT_TRUE(fits(MakeRangesTable(needs.maxRanges)));
            EXPECT_FALSE(fits(MakeRangesTable(needs.maxRanges + 1)));
        }
    }
}

// One changed byte, whose entry is just below, at and just above each of
// the sizes in which kernels copy an entry: every kernel puts out the whole
// entry. (With one changed byte, Runs holds the entry in registers.)
TEST_P(Equivalence, OneChangedByteGoesOutWholeAtEachEntryCopySize) {
    std::set<Kernel> tried;
    for (const std::size_t length : {15UL, 16UL, 17UL, 31UL, 32UL, 33UL}) {
        SCOPED_TRACE(length);
        const LimitTable t = MakeLimitTable('a', 1, length, length);
        for (const std::string& input :
             {AllByteValues(2 * 8192 + 77), DenseInput(t.table, 20000)}) {
            ExpectEveryKernelAsPlain(Level(), t.table, input, {}, &tried);
            ExpectEveryKernelAsPlain(Level(), t.table, input, {.readLimit = 13}, &tried);
        }
    }
    // The kernels that copy entries in those sizes were among them.
    for (const Kernel kernel : KernelsOf(Level())) {
        const bool copiesEntries =
            kernel == Kernel::Scan || kernel == Kernel::Runs || kernel == Kernel::ScanAvx2;
        EXPECT_TRUE(!copiesEntries || tried.count(kernel)) << KernelName(kernel);
    }
}

// Windows that hold as many changed bytes as the Scan kernels put out before
// their loop, one fewer and one more, none and all, at every place in a
// window: every kernel gives what the plain loop gives, with entries up to 16
// bytes and up to 20 (another copy size), some of them empty.
TEST_P(Equivalence, WindowsOfEachCountOfChangedBytesGiveThePlainLoopsBytes) {
    std::set<Kernel> tried;
    for (const std::size_t longest : {16UL, 20UL}) {
        SCOPED_TRACE(longest);
        TranslationTable table;
        table.SetIdentity();
        std::string changed;
        for (int b = 0x80; b < 0x100; b += 3) {
            table.SetEntry(static_cast<std::uint8_t>(b),
                           Entry(static_cast<std::size_t>(b) % (longest + 1), b));
            changed += static_cast<char>(b);
        }
        constexpr std::size_t kFirst = kernels::kScanFirstHits;
        for (const std::size_t count : std::initializer_list<std::size_t>{
                 0, 1, kFirst - 1, kFirst, kFirst + 1, 2 * kFirst, 32, 64}) {
            SCOPED_TRACE(count);
            // 64-byte groups of text with count changed bytes in a row, the
            // row one byte later in each group.
            std::string input;
            for (std::size_t group = 0; input.size() < 3 * 8192; ++group) {
                std::string bytes(64, 'x');
                for (std::size_t j = 0; j < count; ++j) {
                    bytes[(group + j) % 64] = changed[(group * 7 + j) % changed.size()];
                }
                input += bytes;
            }
            ExpectEveryKernelAsPlain(Level(), table, input, {}, &tried);
            ExpectEveryKernelAsPlain(Level(), table, input, {.readLimit = 13}, &tried);
        }
    }
    for (const Kernel kernel : KernelsOf(Level())) {
        const bool scans =
            kernel == Kernel::Scan || kernel == Kernel::ScanAvx2 || kernel == Kernel::ScanAvx512;
        EXPECT_TRUE(!scans || tried.count(kernel)) << KernelName(kernel);
    }
}

// Runs of unchanged bytes, each unlike the one before, as long as one copy of a run (kListedRun)
// and one each side of it, and of two copies, between changed bytes, in blocks of a size where a
// block's list of changed bytes stops a window earlier (ListedEnd) and one each side of it: every
// kernel gives what the plain loop gives.
TEST_P(Equivalence, RunsAroundARunsCopyAndTheListsEndGiveThePlainLoopsBytes) {
    std::set<Kernel> tried;
    for (const std::size_t longest : {16UL, 19UL, 50UL}) {
        SCOPED_TRACE(longest);
        TranslationTable table;
        table.SetIdentity();
        for (int b = 0x80; b < 0x100; b += 5) {
            table.SetEntry(static_cast<std::uint8_t>(b),
                           Entry(1 + static_cast<std::size_t>(b) % longest, b));
        }
        constexpr std::size_t kRun = kernels::kListedRun;
        std::string input;
        for (const std::size_t run : std::initializer_list<std::size_t>{
                 0, 1, kRun - 1, kRun, kRun + 1, 2 * kRun, 2 * kRun + 1}) {
            for (int k = 0; k < 3; ++k) {
                for (std::size_t j = 0; j < run; ++j)
                    input += static_cast<char>('a' + input.size() % 26);
                input += '\x85';
            }
        }
        while (input.size() < 3 * 8192) input += input;
        for (const std::size_t block :
             std::initializer_list<std::size_t>{2 * kRun - 1, 2 * kRun, 2 * kRun + 1, 3 * kRun - 1,
                                                3 * kRun, 3 * kRun + 1, 8192}) {
            SCOPED_TRACE(block);
            ExpectEveryKernelAsPlain(Level(), table, input, {.readLimit = block}, &tried);
        }
    }
    for (const Kernel kernel : KernelsOf(Level())) {
        EXPECT_TRUE(kernel != Kernel::ScanAvx512 || tried.count(kernel)) << KernelName(kernel);
    }
}

// Long runs of bytes with 50-byte entries: a window of them puts out more
// than OutBuffer's spare bytes.
TEST_P(Equivalence, LongRunsOfFiftyByteEntriesStayInOutBuffer) {
    for (const int count : {1, 2, 8, 9}) {
        SCOPED_TRACE(count);
        const LimitTable t = MakeLimitTable('a', count, 50, 50);
        std::string input;
        for (int i = 0; input.size() < 30000; ++i)
            input.append(5000, static_cast<char>('a' + i % count));
        ExpectEveryKernelAsPlain(Level(), t.table, input, {});
        ExpectEveryKernelAsPlain(Level(), t.table, input, {.readSizes = {100, 8192, 1}});
    }
}

TEST_P(Equivalence, FailuresLeaveWhatThePlainLoopLeaves) {
    const std::vector<std::vector<Failing>> failures = {
        {{Call::Write, 1, 0}},
        {{Call::Write, 2, 100}},
        {{Call::Write, 3, 8191}},
        {{Call::Read, 1, 0}},
        {{Call::Read, 2, 0}},
        {{Call::Read, 4, 0}},
        {{Call::Read, 3, 0}, {Call::Write, 1, 50}},
    };
    const std::string input = AllByteValues(5 * 8192 + 300);
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        for (std::size_t f = 0; f < failures.size(); ++f) {
            SCOPED_TRACE(f);
            for (const std::size_t limit : {SIZE_MAX, std::size_t{3000}}) {
                const PassSetup setup{.readLimit = limit, .failures = failures[f]};
                EXPECT_TRUE(RunPass(t.table, Kernel::PerByte, input, setup).Failed());
                ExpectEveryKernelAsPlain(Level(), t.table, input, setup);
            }
        }
    }
}

TEST_P(Equivalence, ADeviceGetsWhatEachReadGaveBeforeTheNextRead) {
    TranslationTable table;
    table.SetIdentity();
    table.SetEntry('\n', "\r\n");
    table.SetEntry('-', "");
    TranslationTable fifty;
    fifty.SetIdentity();
    for (int b = 0; b < 256; ++b)
        fifty.SetEntry(static_cast<std::uint8_t>(b), std::string(50, 'x'));
    struct Case {
        const char* name;
        const TranslationTable& table;
        std::string input;
        std::size_t readLimit;
        std::vector<std::size_t> writes;
    };
    const Case cases[] = {
        // A line a read, as a terminal delivers them: each line at once.
        {"lines", table, "ab-\ncd\nef", 4, {4, 5, 1}},
        {"one read", table, "ab-\ncd\nef", SIZE_MAX, {10}},
        // More than a block from one read: full blocks, then the rest.
        {"fifty", fifty, std::string(200, 'a'), 180, {8192, 808, 1000}},
    };
    std::vector<Kernel> kernels = KernelsOf(Level());
    if (Level() == Cpu::Portable) kernels.push_back(Kernel::PerByte);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Kernel kernel : kernels) {
            if (!Fits(kernel, c.table, Level())) continue;
            SCOPED_TRACE(KernelName(kernel));
            EXPECT_EQ(RunPass(c.table, kernel, c.input, {.readLimit = c.readLimit, .device = true})
                          .writes,
                      c.writes);
        }
    }
}

TEST_P(Equivalence, TheChosenKernelFitsTheTable) {
    for (const NamedTable& t : Tables()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(Fits(ChooseKernel(t.table, Level()), t.table, Level()));
    }
}

// The kernel each shape of table gets: the first of its list that a
// processor of the level has. A change that sends a table down a slower kernel fails here.
TEST_P(Equivalence, EachShapeOfTableGetsItsKernel) {
    struct Case {
        const char* shape;
        void (*edit)(TranslationTable&);
        std::vector<Kernel> kernels;
    };
    const Case cases[] = {
        {"identity", [](TranslationTable&) {}, {Kernel::Copy}},
        {"one-byte map",
         [](TranslationTable& t) {
             for (int c = 'a'; c <= 'z'; ++c)
                 t.SetEntry(static_cast<std::uint8_t>(c),
                            std::string(1, static_cast<char>(c - 32)));
         },
         {Kernel::Permute, Kernel::ByteRanges, Kernel::ByteMap}},
        {"one-byte map, scattered",
         [](TranslationTable& t) {
             for (int b = 0; b < 256; b += 7)
                 t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(b * 3)));
         },
         {Kernel::Permute, Kernel::ByteMap}},
        {"few deletions",
         [](TranslationTable& t) {
             t.SetEntry('e', "");
             t.SetEntry('\r', "");
         },
         {Kernel::Pack, Kernel::SqueezeSimd, Kernel::Squeeze}},
        {"deletions and one-byte changes",
         [](TranslationTable& t) {
             t.SetEntry('e', "");
             t.SetEntry('a', "A");
         },
         {Kernel::Pack, Kernel::Squeeze}},
        {"line ends",
         [](TranslationTable& t) { t.SetEntry('\n', "\r\n"); },
         {Kernel::Expand, Kernel::Insert, Kernel::Runs, Kernel::Pairs}},
        {"few changes",
         [](TranslationTable& t) {
             t.SetEntry('\n', "\r\n");
             t.SetEntry('\t', "    ");
         },
         {Kernel::Runs, Kernel::Scan}},
        {"many changes over ASCII",
         CodePageToUtf8,
         {Kernel::Compress, Kernel::PairWindows, Kernel::Pairs}},
        {"every byte to 2 bytes",
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(2, b));
         },
         {Kernel::Expand, Kernel::PairWindows, Kernel::Pairs}},
        {"every byte to 1 to 3 bytes",
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b),
                            Entry(1 + static_cast<std::size_t>(b % 3), b));
         },
         {Kernel::Compress, Kernel::PairWindows, Kernel::Pairs}},
        {"many changes with long entries",
         [](TranslationTable& t) {
             for (int b = 0x80; b < 0xC0; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b), Entry(20, b));
             t.SetEntry('~', "\\textasciitilde{}");
         },
         {Kernel::ScanAvx512, Kernel::ScanAvx2, Kernel::Scan}},
        {"50-byte entries",
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(50, b));
         },
         {Kernel::Slots64}},
        // Up to kScanMostChanged changed bytes a text is mostly made of
        // bytes that stay, and the scan is faster than slot copies.
        {"128 bytes changed, to 4 to 16 bytes",
         [](TranslationTable& t) {
             for (int b = 0; b < 128; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b + 64),
                            Entry(4 + static_cast<std::size_t>(b % 13), b));
         },
         {Kernel::ScanAvx512, Kernel::ScanAvx2, Kernel::Scan}},
        {"129 bytes changed, to 4 to 16 bytes",
         [](TranslationTable& t) {
             for (int b = 0; b < 129; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b + 64),
                            Entry(4 + static_cast<std::size_t>(b % 13), b));
         },
         {Kernel::Slots16}},
        {"every byte up to 16 bytes",
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b),
                            Entry(static_cast<std::size_t>(b % 17), b));
         },
         {Kernel::Slots16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        TranslationTable table;
        table.SetIdentity();
        c.edit(table);
        Kernel expected = Kernel::PerByte;
        for (const Kernel kernel : c.kernels) {
            if (Fits(kernel, table, Level())) {
                expected = kernel;
                break;
            }
        }
        EXPECT_EQ(KernelName(ChooseKernel(table, Level())), std::string(KernelName(expected)));
    }
}

void SetIsa(const char* value) {
#ifdef _WIN32
    _putenv_s("MIRVO_ISA", value != nullptr ? value : "");
#else
    if (value != nullptr) {
        setenv("MIRVO_ISA", value, 1);
    } else {
        unsetenv("MIRVO_ISA");
    }
#endif
}

// MIRVO_ISA makes the program choose as a processor of a lesser level
// would; it never raises the level, and a value it does not know changes
// nothing.
TEST(InstructionLevels, MirvoIsaCapsTheLevelTheProgramChoosesFor) {
    const Cpu processor = ProcessorCpu();
    const auto capped = [processor](Cpu cap) { return cap < processor ? cap : processor; };
    struct Case {
        const char* value;
        Cpu level;
    };
    const Case cases[] = {
        {nullptr, processor},          {"portable", Cpu::Portable}, {"sse2", capped(Cpu::Sse2)},
        {"ssse3", capped(Cpu::Ssse3)}, {"avx2", capped(Cpu::Avx2)}, {"avx512", capped(Cpu::Avx512)},
        {"AVX2", processor},           {"avx", processor},          {"", processor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        SetIsa(c.value);
        EXPECT_EQ(CpuName(RunCpu()), std::string(CpuName(c.level)));
    }
    SetIsa(nullptr);
    for (const Cpu cpu : {Cpu::Portable, Cpu::Sse2, Cpu::Ssse3, Cpu::Avx2, Cpu::Avx512}) {
        EXPECT_EQ(CpuNamed(CpuName(cpu)), cpu);
    }
}

#ifdef __linux__
// The level the program takes from what the C library found is the one the
// flags of /proc/cpuinfo give, which the kernel shows only for what it lets
// programs use.
TEST(InstructionLevels, TheProcessorsLevelIsWhatItsFlagsSay) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::set<std::string> flags;
    while (flags.empty() && std::getline(cpuinfo, line)) {
        if (!line.starts_with("flags")) continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        for (std::string flag; words >> flag;) flags.insert(flag);
    }
    if (flags.empty()) GTEST_SKIP() << "/proc/cpuinfo names no flags";
    const auto has = [&flags](std::initializer_list<const char*> wanted) {
        return std::all_of(wanted.begin(), wanted.end(),
                           [&flags](const char* flag) { return flags.count(flag) > 0; });
    };
    Cpu expected = Cpu::Sse2;
    if (has({"ssse3", "popcnt"})) {
        expected = Cpu::Ssse3;
        if (has({"avx2", "bmi1"})) {
            expected = Cpu::Avx2;
            if (has({"avx512f", "avx512bw", "avx512vl", "avx512vbmi", "avx512_vbmi2", "bmi2"})) {
                expected = Cpu::Avx512;
            }
        }
    }
    EXPECT_EQ(CpuName(ProcessorCpu()), std::string(CpuName(expected)));
}
#endif

}  // namespace
}  // namespace mirvo
