// A table and an input from the fuzzer's bytes: every kernel of the pass that
// fits the table must give what the plain per-byte loop gives (outfile's
// bytes, the size of every write, the reads), into a file and into a device,
// with reads that deliver less than asked and, now and then, a failing write;
// and outfile must hold the concatenation of the input's entries.
//
// Layout of the fuzzer's bytes: flags (bit 0 a device, bits 1-2 how reads
// are cut, bit 3 a write fails, bit 4 a long input), a parameter for the
// reads, a repeat count, an entry count, then per entry its byte, its length
// (modulo 51) and its bytes; the rest is the input, repeated up to a few
// thousand bytes, or, for a long input, a little over one block.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "FuzzCheck.h"
#include "PassRun.h"
#include "stream/Kernels.h"

namespace {

using mirvo::Kernel;
using mirvo::TranslationTable;
using mirvo::testing::Call;
using mirvo::testing::FakePlatform;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Bytes(std::size_t n) {
        const std::size_t k = std::min(n, size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), k);
        at += k;
        return s;
    }
    std::string Rest() { return Bytes(size); }
};

using Outcome = mirvo::testing::PassOutcome;

struct Setup {
    std::string input;
    std::size_t readLimit = SIZE_MAX;
    bool device = false;
    int failingWrite = 0;  // 0: none
};

// Every kernel runs under the sanitizers and the fuzzer's tracing for each
// input byte, so most inputs stay short.
constexpr std::size_t kShortInput = 2000;
constexpr std::size_t kLongInput = 9000;

Outcome Run(const TranslationTable& table, Kernel kernel, const Setup& setup) {
    mirvo::testing::PassInput given{
        .bytes = setup.input, .readLimit = setup.readLimit, .device = setup.device};
    if (setup.failingWrite > 0)
        given.failures.push_back({Call::Write, setup.failingWrite, ENOSPC, 100});
    const Outcome outcome = mirvo::testing::RunKernel(table, kernel, given);
    FUZZ_CHECK(outcome.opened);
    FUZZ_CHECK(outcome.stayedInState);
    return outcome;
}

TranslationTable table;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader{data, size};
    const std::uint8_t flags = reader.Byte();
    const std::uint8_t parameter = reader.Byte();
    std::size_t repeats = 1 + reader.Byte() % 32;
    Setup setup;
    setup.device = (flags & 1) != 0;
    switch ((flags >> 1) & 3) {
        case 0: break;
        case 1: setup.readLimit = 1 + parameter % 64; break;
        case 2: setup.readLimit = 8192 - 128 + parameter; break;
        default: setup.readLimit = 1 + parameter * 37U; break;
    }
    if ((flags & 8) != 0) setup.failingWrite = 1 + parameter % 4;

    table.SetIdentity();
    for (std::size_t k = reader.Byte(); k > 0; --k) {
        const std::uint8_t b = reader.Byte();
        table.SetEntry(b, reader.Bytes(reader.Byte() % 51));
    }
    const std::string once = reader.Rest();
    const std::size_t cap = (flags & 16) != 0 ? kLongInput : kShortInput;
    if (!once.empty()) repeats = std::min(repeats, 1 + cap / once.size());
    for (std::size_t r = 0; r < repeats; ++r) setup.input += once;

    const Outcome plain = Run(table, Kernel::PerByte, setup);
    if (setup.failingWrite == 0) {
        std::string expected;
        for (const char c : setup.input) expected += table.Lookup(static_cast<std::uint8_t>(c));
        FUZZ_CHECK(plain.out == expected);
        FUZZ_CHECK(!plain.Failed());
    }
    for (const Kernel kernel : mirvo::kKernels) {
        if (kernel == Kernel::PerByte || !mirvo::Fits(kernel, table)) continue;
        FUZZ_CHECK(Run(table, kernel, setup) == plain);
    }
    // The choice fits the table as a processor of every level up to this
    // one makes it.
    for (int level = 0; level <= static_cast<int>(mirvo::ProcessorCpu()); ++level) {
        const auto cpu = static_cast<mirvo::Cpu>(level);
        FUZZ_CHECK(mirvo::Fits(mirvo::ChooseKernel(table, cpu), table, cpu));
    }
    return 0;
}
