// A table and an input from the fuzzer's bytes, read back: every back kernel
// that fits the table must give what BackPerByte gives (outfile's bytes, the
// size of every write, where an unmatched byte stopped it), in each of the
// three modes, with reads that deliver less than asked; and where the table
// can be read back, the input's forward translation of bytes that come back
// must read back as the input.
//
// Layout of the fuzzer's bytes: flags (bits 0-1 how reads are cut, bit 2 the
// input is the forward translation of the rest, bits 3-4 the mode), a
// parameter for the reads, an entry count, then per entry its byte, its
// length (modulo 51) and its bytes; the rest is the input, repeated to a
// little over one block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakePlatform.h"
#include "FuzzCheck.h"
#include "PassRun.h"
#include "stream/BackKernels.h"

namespace {

using mirvo::BackKernel;
using mirvo::BackMode;
using mirvo::testing::FakePlatform;

struct Outcome {
    std::string out;
    std::vector<std::size_t> writes;
    bool unmatched = false;
    std::uint64_t at = 0;
    bool operator==(const Outcome&) const = default;
};

mirvo::TranslationTable table;
mirvo::BackTable back;

Outcome Run(BackKernel kernel, const std::string& input, std::size_t readLimit, BackMode mode) {
    FakePlatform platform;
    platform.AddFile("in", input);
    platform.readLimit = readLimit;
    mirvo::StreamState& state = mirvo::testing::TheGuardedState().state;
    FUZZ_CHECK(mirvo::OpenFiles(platform, state, {"in"}, {"out"}).Opened());
    mirvo::BackPass pass{.mode = mode};
    mirvo::ReadBackWith({back, platform, state, pass}, kernel);
    FUZZ_CHECK(!mirvo::CloseFiles(platform, state).has_value());
    return {platform.Contents("out"), platform.writeSizes["out"], pass.unmatched, pass.unmatchedAt};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    const std::uint8_t flags = byte();
    const std::uint8_t parameter = byte();
    std::size_t readLimit = SIZE_MAX;
    switch (flags & 3) {
        case 0: break;
        case 1: readLimit = 1 + parameter % 64; break;
        case 2: readLimit = 8192 - 128 + parameter; break;
        default: readLimit = 1 + parameter * 37U; break;
    }
    const auto mode = static_cast<BackMode>(((flags >> 3) & 3) % 3);
    table.SetIdentity();
    for (std::size_t k = byte(); k > 0; --k) {
        const std::uint8_t b = byte();
        const std::size_t length = std::min<std::size_t>(byte() % 51, size - std::min(at, size));
        table.SetEntry(b, {reinterpret_cast<const char*>(data + at), length});
        at += length;
    }
    back.Build(table);
    const mirvo::ReadBackReport report = mirvo::AnalyseReadBack(table);
    std::string once(reinterpret_cast<const char*>(data + std::min(at, size)),
                     size - std::min(at, size));
    if ((flags & 4) != 0) {
        std::string kept;
        for (const char c : once) {
            if (!report.Loses(static_cast<std::uint8_t>(c))) kept += c;
        }
        once = kept;
    }
    std::string source;
    while (!once.empty() && source.size() < 9000) source += once;
    std::string input = source;
    if ((flags & 4) != 0) {
        input.clear();
        for (const char c : source) input += table.Lookup(static_cast<std::uint8_t>(c));
    }
    const Outcome plain = Run(BackKernel::BackPerByte, input, readLimit, mode);
    if ((flags & 4) != 0 && report.readsBack && mode != BackMode::Mend) {
        FUZZ_CHECK(!plain.unmatched);
        FUZZ_CHECK(plain.out == source);
    }
    for (const BackKernel kernel : mirvo::kBackKernels) {
        if (kernel == BackKernel::BackPerByte || !mirvo::Fits(kernel, back, mirvo::ProcessorCpu()))
            continue;
        FUZZ_CHECK(Run(kernel, input, readLimit, mode) == plain);
    }
    return 0;
}
