// The AVX-512 kernels' steps against the table entry by entry, on tables at
// their limits (entries of 0 to 3 bytes, the bytes that change beginning at
// 0x80 or below it) and inputs around the 64-byte step; and that none stores
// past the room it is given.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestData.h"
#include "stream/Kernels.h"
#include "stream/x86/Avx512.h"

namespace mirvo {
namespace {

using Step = std::size_t (*)(const PassPlan&, const std::uint8_t*, std::size_t, std::uint8_t*);

std::string Model(const TranslationTable& table, const std::string& input) {
    std::string out;
    for (const char c : input) out += table.Lookup(static_cast<std::uint8_t>(c));
    return out;
}

constexpr std::uint8_t kGuard = 0xA5;

// Runs the step on input behind a page of other bytes and checks that it
// writes nothing past longest bytes an input byte and 64 more.
std::string RunStep(Step step, const TranslationTable& table, const std::string& input,
                    std::size_t longest) {
    const PassPlan plan = PlanPass(table);
    const std::vector<std::uint8_t> in(input.begin(), input.end());
    const std::size_t room = input.size() * longest + 64;
    std::vector<std::uint8_t> out(room + 256, kGuard);
    const std::size_t length = step(plan, in.data(), in.size(), out.data());
    EXPECT_LE(length, input.size() * longest);
    for (std::size_t i = room; i < out.size(); ++i) {
        if (out[i] != kGuard) {
            ADD_FAILURE() << "stored at " << i << " past the room of " << room;
            break;
        }
    }
    return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(length, room))};
}

struct KernelCase {
    const char* name;
    Step step;
    std::size_t longest;  // of any entry the kernel takes
    std::function<void(TranslationTable&)> edit;
};

TranslationTable Made(const std::function<void(TranslationTable&)>& edit) {
    TranslationTable t;
    t.SetIdentity();
    edit(t);
    return t;
}

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (const int b : bytes) s += static_cast<char>(b);
    return s;
}

// Entry b: length bytes made from b.
std::string Entry(int b, std::size_t length) {
    std::string s;
    for (std::size_t k = 0; k < length; ++k) s += static_cast<char>((b * 7 + 13 * k + 1) & 0xFF);
    return s;
}

std::vector<KernelCase> Cases() {
    using namespace kernels::x86;
    const auto spread = [](int from, std::size_t lengths) {
        return [from, lengths](TranslationTable& t) {
            for (int b = from; b < 256; ++b)
                t.SetEntry(static_cast<std::uint8_t>(b),
                           Entry(b, static_cast<std::size_t>(b) % lengths));
        };
    };
    return {
        {"code page to UTF-8", CompressStep, kCompressLongest,
         [](TranslationTable& t) {
             for (int b = 0x80; b < 0x100; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b),
                            b < 0xB0 ? Bytes({0xC3, b - 0x40}) : Bytes({0xE2, 0x94, b - 0x30}));
         }},
        {"every byte to 0 to 3 bytes", CompressStep, kCompressLongest, spread(0, 4)},
        {"from 0x80 up to 0 to 3 bytes", CompressStep, kCompressLongest, spread(0x80, 4)},
        {"from 0x7F up to 0 to 3 bytes", CompressStep, kCompressLongest, spread(0x7F, 4)},
        {"0x7F alone to 3 bytes", CompressStep, kCompressLongest,
         [](TranslationTable& t) { t.SetEntry(0x7F, "abc"); }},
        {"0x80 alone to 3 bytes", CompressStep, kCompressLongest,
         [](TranslationTable& t) { t.SetEntry(0x80, "abc"); }},
        {"every byte to 3 bytes", CompressStep, kCompressLongest,
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(b, 3));
         }},
        {"reversed bytes", PermuteStep, 1,
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b)
                 t.SetEntry(static_cast<std::uint8_t>(b), std::string(1, static_cast<char>(~b)));
         }},
        {"upper-casing", PermuteStep, 1,
         [](TranslationTable& t) {
             for (int c = 'a'; c <= 'z'; ++c)
                 t.SetEntry(static_cast<std::uint8_t>(c),
                            std::string(1, static_cast<char>(c - 32)));
         }},
        {"deleting e", PackStep, 1, [](TranslationTable& t) { t.SetEntry('e', ""); }},
        {"deleting and mapping everywhere", PackStep, 1, spread(0, 2)},
        {"deleting every byte", PackStep, 1,
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), "");
         }},
        {"LF to CR LF", ExpandStep, kExpandLongest,
         [](TranslationTable& t) { t.SetEntry('\n', "\r\n"); }},
        // The zero bytes past the input in a last, short step are no NUL.
        {"NUL alone to 2 bytes", ExpandStep, kExpandLongest,
         [](TranslationTable& t) { t.SetEntry(0, "ab"); }},
        {"0x7F to 2 bytes", ExpandStep, kExpandLongest,
         [](TranslationTable& t) { t.SetEntry(0x7F, "ab"); }},
        {"0x80 to 2 bytes", ExpandStep, kExpandLongest,
         [](TranslationTable& t) { t.SetEntry(0x80, "ab"); }},
        {"from 0x80 up to 2 bytes", ExpandStep, kExpandLongest,
         [](TranslationTable& t) {
             for (int b = 0x80; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(b, 2));
         }},
        {"every byte to 2 bytes", ExpandStep, kExpandLongest,
         [](TranslationTable& t) {
             for (int b = 0; b < 256; ++b) t.SetEntry(static_cast<std::uint8_t>(b), Entry(b, 2));
         }},
    };
}

// Around the 64-byte step and its 16- and 32-byte parts: all byte values,
// random bytes, and runs of one byte value.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    std::mt19937 rng(31);
    for (const std::size_t size : std::initializer_list<std::size_t>{
             0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 256, 1000, 4099}) {
        inputs.push_back(testing::AllByteValues(size));
        inputs.push_back(testing::RandomBytes(rng, size));
    }
    for (const int b : {0x00, 0x0A, 0x65, 0x7F, 0x80, 0xFF}) {
        inputs.push_back(std::string(150, static_cast<char>(b)));
    }
    // Text without NUL, ending inside a step.
    for (const std::size_t size : {1, 63, 65, 100}) inputs.push_back(std::string(size, 'x'));
    return inputs;
}

TEST(Avx512Kernels, EachGivesTheTablesEntriesInOrder) {
    if (ProcessorCpu() < Cpu::Avx512)
        GTEST_SKIP() << "this processor lacks AVX-512 F, BW, VL, VBMI or VBMI2 (or its system "
                        "does not save the zmm registers): the AVX-512 kernels are not tried";
    const std::vector<std::string> inputs = Inputs();
    for (const KernelCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const TranslationTable table = Made(c.edit);
        for (const std::string& input : inputs) {
            SCOPED_TRACE(input.size());
            ASSERT_EQ(RunStep(c.step, table, input, c.longest), Model(table, input));
        }
    }
}

}  // namespace
}  // namespace mirvo
