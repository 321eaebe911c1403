// Any bytes as a transfile, loaded over the fake platform: the table must be
// the one the plain model of the file rules gives, whatever sizes the reads
// deliver, and a failing read must report itself and leave nothing open.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FakePlatform.h"
#include "FuzzCheck.h"
#include "TableModel.h"
#include "table/TableLoader.h"

namespace {

using mirvo::TranslationTable;
using mirvo::testing::Call;
using mirvo::testing::FakePlatform;

constexpr std::string_view kName = "T.XL";

void CheckConsistent(const TranslationTable& table) {
    bool allSingle = true;
    bool identity = true;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::string_view entry = table.Lookup(byte);
        FUZZ_CHECK(entry.size() <= TranslationTable::kMaxEntry);
        FUZZ_CHECK(entry.size() == table.Length(byte));
        FUZZ_CHECK(entry.data() == reinterpret_cast<const char*>(table.Slot(byte)));
        const bool self = entry.size() == 1 && static_cast<std::uint8_t>(entry[0]) == byte;
        FUZZ_CHECK(table.MapsToItself(byte) == self);
        if (entry.size() == 1) {
            FUZZ_CHECK(table.ByteMap()[byte] == static_cast<std::uint8_t>(entry[0]));
        }
        allSingle = allSingle && entry.size() == 1;
        identity = identity && self;
    }
    FUZZ_CHECK(table.AllSingleBytes() == allSingle);
    FUZZ_CHECK(table.IsIdentity() == identity);
}

bool SameTable(const TranslationTable& a, const TranslationTable& b) {
    for (int i = 0; i < 256; ++i) {
        if (a.Lookup(static_cast<std::uint8_t>(i)) != b.Lookup(static_cast<std::uint8_t>(i))) {
            return false;
        }
    }
    return true;
}

TranslationTable whole;
TranslationTable pieces;
TranslationTable failed;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);

    FakePlatform platform;
    platform.AddFile(std::string(kName), file);
    FUZZ_CHECK(
        !mirvo::LoadTable(platform, kName, mirvo::testing::TableFileRoom(), whole).has_value());
    FUZZ_CHECK(platform.openHandles == 0);
    FUZZ_CHECK(platform.out.empty());
    FUZZ_CHECK(platform.Contents(std::string(kName)) == file);
    CheckConsistent(whole);

    const std::array<std::string, 256> expected = mirvo::fuzz::ModelLoad(file);
    for (int b = 0; b < 256; ++b) {
        FUZZ_CHECK(whole.Lookup(static_cast<std::uint8_t>(b)) == expected[b]);
    }

    // Short reads, as a pipe delivers them, give the same table; the sizes
    // come from the input's length so that the seeds stay real tables.
    FakePlatform shortReads;
    shortReads.AddFile(std::string(kName), file);
    shortReads.readLimit = 1 + size % 13;
    FUZZ_CHECK(
        !mirvo::LoadTable(shortReads, kName, mirvo::testing::TableFileRoom(), pieces).has_value());
    FUZZ_CHECK(SameTable(whole, pieces));
    FUZZ_CHECK(shortReads.openHandles == 0);

    // A read that fails is reported, unless the loader was done before it.
    FakePlatform failing;
    failing.AddFile(std::string(kName), file);
    failing.readLimit = shortReads.readLimit;
    const int nth = 1 + static_cast<int>(size % 7);
    failing.Fail(Call::Read, nth, EIO);
    const std::optional<mirvo::IoFailure> failure =
        mirvo::LoadTable(failing, kName, mirvo::testing::TableFileRoom(), failed);
    FUZZ_CHECK(failing.openHandles == 0);
    // The one read past a 0x1A only asks whether bytes follow it: its
    // failure changes nothing.
    const bool afterEndMark = file.find('\x1a') != std::string::npos;
    if (failure) {
        FUZZ_CHECK(failing.calls[Call::Read] >= nth);
        FUZZ_CHECK(failure == (mirvo::IoFailure{mirvo::IoOperation::Read, kName, EIO}));
    } else {
        FUZZ_CHECK(failing.calls[Call::Read] < nth || afterEndMark);
        FUZZ_CHECK(SameTable(whole, failed));
    }
    return 0;
}
