// For random tables and inputs, every kernel of the pass gives
// exactly the concatenation of the entries of the input's bytes, in writes of
// 8192 bytes and one shorter last write. Seeded, so every run tries the same
// cases.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "PassRun.h"
#include "TestData.h"
#include "stream/Kernels.h"

namespace mirvo {
namespace {

using testing::FakePlatform;

using Random = std::mt19937;

// Both ends are inclusive and low must not exceed high, so a caller indexing a list has to rule
// out the empty one first. The standard fixes the numbers mt19937 yields but not how the
// distribution maps them, so another standard library may draw other cases from the same seed.
std::size_t Uniform(Random& random, std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

std::uint8_t AnyByte(Random& random) {
    return static_cast<std::uint8_t>(Uniform(random, 0, 255));
}

using testing::RandomBytes;

// The kinds of table that lead the pass to each of its kernels.
enum class Shape {
    AnyEntries,
    OneByte,
    OffsetRanges,
    ZeroOrOne,
    DeletingFew,
    MostlyIdentity,
    ManyChanges,
    HighBytes,
    Inserting
};

// Starts from the identity, so a byte the shape doesn't touch maps to itself. Where the bytes are
// drawn by AnyByte, one may come up twice, so the loop count is only an upper bound on how many
// bytes change.
TranslationTable RandomTable(Random& random, Shape shape) {
    TranslationTable table;
    table.SetIdentity();
    switch (shape) {
        case Shape::AnyEntries: {
            // Half of the tables allow entries of up to 50 bytes, the others up to a limit drawn
            // from 0 to 16. A limit of 0 makes every entry empty, and then any input must give
            // empty output.
            const std::size_t longest = Uniform(random, 0, 1) ? 50 : Uniform(random, 0, 16);
            for (int b = 0; b < 256; ++b) {
                table.SetEntry(static_cast<std::uint8_t>(b),
                               RandomBytes(random, Uniform(random, 0, longest)));
            }
            break;
        }
        case Shape::OneByte:
            if (Uniform(random, 0, 1)) break;  // the identity, now and then
            for (int b = 0; b < 256; ++b) {
                if (Uniform(random, 0, 1))
                    table.SetEntry(static_cast<std::uint8_t>(b), RandomBytes(random, 1));
            }
            break;
        case Shape::OffsetRanges:
            for (std::size_t r = Uniform(random, 1, 4); r > 0; --r) {
                const std::size_t first = Uniform(random, 0, 255);
                // Cuts the range at the last byte value: first 240 plus 30 gives 270, which
                // becomes 255.
                const std::size_t last = std::min<std::size_t>(255, first + Uniform(random, 0, 30));
                // From 1, so that no byte of the range maps to itself. The sum wraps at 256 in the
                // cast below: 0xF0 with offset 0x20 is 0x110 and becomes 0x10. Where ranges
                // overlap, the later one counts from the byte again, not from its earlier entry.
                const std::size_t offset = Uniform(random, 1, 255);
                for (std::size_t b = first; b <= last; ++b) {
                    table.SetEntry(static_cast<std::uint8_t>(b),
                                   std::string(1, static_cast<char>(b + offset)));
                }
            }
            break;
        case Shape::ZeroOrOne:
            for (int b = 0; b < 256; ++b) {
                table.SetEntry(static_cast<std::uint8_t>(b),
                               RandomBytes(random, Uniform(random, 0, 1)));
            }
            break;
        case Shape::DeletingFew:
            for (std::size_t k = Uniform(random, 1, 4); k > 0; --k)
                table.SetEntry(AnyByte(random), "");
            break;
        case Shape::MostlyIdentity:
            for (std::size_t k = Uniform(random, 1, 8); k > 0; --k) {
                // One draw in three gets a 50-byte entry; the others get 0 to 3 bytes, so
                // deletions occur here too.
                const std::size_t length = Uniform(random, 0, 2) == 0 ? 50 : Uniform(random, 0, 3);
                table.SetEntry(AnyByte(random), RandomBytes(random, length));
            }
            break;
        case Shape::ManyChanges:
            // Begins at 9, just past the 8 draws at which MostlyIdentity stops.
            for (std::size_t k = Uniform(random, 9, 128); k > 0; --k) {
                const std::size_t length =
                    Uniform(random, 0, 3) == 0 ? Uniform(random, 0, 50) : Uniform(random, 0, 3);
                table.SetEntry(AnyByte(random), RandomBytes(random, length));
            }
            break;
        case Shape::HighBytes:
            // Bytes from 0x80 up, most of them, to 0 to 3 bytes or up to 50.
            for (int b = 0x80; b < 0x100; ++b) {
                // About one high byte in 16 stays as it is, so even among the bytes from 0x80 up,
                // changed and unchanged ones mix.
                if (Uniform(random, 0, 15) == 0) continue;
                const std::size_t length =
                    Uniform(random, 0, 7) == 0 ? Uniform(random, 0, 50) : Uniform(random, 0, 3);
                table.SetEntry(static_cast<std::uint8_t>(b), RandomBytes(random, length));
            }
            break;
        case Shape::Inserting:
            // A few bytes, each to two bytes, as LF to CR LF.
            for (std::size_t k = Uniform(random, 1, 5); k > 0; --k)
                table.SetEntry(AnyByte(random), RandomBytes(random, 2));
            break;
    }
    return table;
}

// Up to a few blocks; often made mostly of the bytes the table changes, so
// that every kernel meets them close together as well as far apart.
std::string RandomInput(Random& random, const TranslationTable& table) {
    std::vector<std::uint8_t> changed;
    for (int b = 0; b < 256; ++b) {
        if (!table.MapsToItself(static_cast<std::uint8_t>(b)))
            changed.push_back(static_cast<std::uint8_t>(b));
    }
    // A quarter of the inputs have at most 300 bytes and may be empty; the rest go up to 25076,
    // three full blocks and a part of a fourth.
    const std::size_t length =
        Uniform(random, 0, 3) == 0 ? Uniform(random, 0, 300) : Uniform(random, 0, 3 * 8192 + 500);
    // The percentage of bytes drawn from the changed ones. At 0 the test against 1 to 100 below
    // never holds, so with an empty list changed.size() - 1, which would wrap, is not evaluated.
    const std::size_t share = changed.empty() ? 0 : Uniform(random, 0, 100);
    std::string s(length, '\0');
    for (char& c : s) {
        c = static_cast<char>(Uniform(random, 1, 100) <= share
                                  ? changed[Uniform(random, 0, changed.size() - 1)]
                                  : AnyByte(random));
    }
    return s;
}

bool IsProcessorSpecific(Kernel kernel) {
    return InfoOf(kernel).needs.cpu != Cpu::Portable;
}

TEST(Property, EveryKernelWritesTheConcatenationOfTheEntries) {
    // One generator feeds tables, inputs and read limits in turn, so a draw added or removed
    // anywhere changes all the cases after it.
    Random random(20240501);
    const Shape shapes[] = {Shape::AnyEntries,  Shape::OneByte,     Shape::OffsetRanges,
                            Shape::ZeroOrOne,   Shape::DeletingFew, Shape::MostlyIdentity,
                            Shape::ManyChanges, Shape::HighBytes,   Shape::Inserting};
    std::map<Kernel, int> tried;
    for (int round = 0; round < 50; ++round) {
        for (const Shape shape : shapes) {
            const TranslationTable table = RandomTable(random, shape);
            const std::string input = RandomInput(random, table);
            // In a third of the cases the limit is drawn from 1 to 9000, so it falls below, at or
            // above the block size of 8192. Otherwise it is SIZE_MAX, which no input here reaches.
            const std::size_t readLimit =
                Uniform(random, 0, 2) == 0 ? Uniform(random, 1, 9000) : SIZE_MAX;
            // The reference result, built one byte at a time through Lookup and shared by all
            // kernels tried on this table and input.
            std::string expected;
            for (const char c : input) expected += table.Lookup(static_cast<std::uint8_t>(c));
            for (const Kernel kernel : kKernels) {
                if (!Fits(kernel, table)) continue;
                SCOPED_TRACE(::testing::Message()
                             << "round " << round << " shape " << static_cast<int>(shape)
                             << " kernel " << KernelName(kernel) << " input " << input.size()
                             << " read limit " << readLimit);
                ++tried[kernel];
                FakePlatform platform;
                platform.AddFile("in", input);
                platform.readLimit = readLimit;
                const testing::PassOutcome outcome =
                    testing::RunPass(platform, table, {.kernel = kernel});
                ASSERT_TRUE(outcome.opened);
                ASSERT_FALSE(outcome.Failed());
                ASSERT_TRUE(outcome.stayedInState);
                ASSERT_EQ(outcome.out, expected);
                // Rounds up: 8192 bytes need one write, 8193 need two, and an empty result must
                // cause none at all.
                ASSERT_EQ(outcome.writes.size(), (expected.size() + 8191) / 8192);
                // Written as w + 1 < size because size() - 1 would wrap when there were no writes.
                // The last write is left out, as it may be shorter.
                for (std::size_t w = 0; w + 1 < outcome.writes.size(); ++w) {
                    ASSERT_EQ(outcome.writes[w], 8192U);
                }
            }
        }
    }
    // Each kernel this machine has met a fair number of cases.
    for (const Kernel kernel : kKernels) {
        // A processor-specific kernel that met no case is passed over, but a portable one must
        // have had its 20. Indexing the map adds a count of 0 for a kernel that never fitted.
        if (tried[kernel] > 0 || !IsProcessorSpecific(kernel)) {
            EXPECT_GE(tried[kernel], 20) << KernelName(kernel);
        }
    }
}

}  // namespace
}  // namespace mirvo
