// One transfile line of any bytes through ParseTableLine, and every byte
// through CaretCode, held against the plain model of the line rules.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "TableModel.h"
#include "table/TableLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirvo;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const std::uint8_t c : input) {
        const std::uint8_t code = CaretCode(c);
        FUZZ_CHECK(code == fuzz::ModelCaret(c));
        FUZZ_CHECK(code < 0x20 || code == '^' || code == 0x7F);
    }

    const Text line = Text::FirstBytesOf(input);
    const std::optional<TableLine> parsed = ParseTableLine(line);
    const std::optional<fuzz::ModelLine> expected = fuzz::ModelParseLine(line.View());
    FUZZ_CHECK(parsed.has_value() == expected.has_value());
    if (!parsed) return 0;
    FUZZ_CHECK(parsed->source == expected->source);
    FUZZ_CHECK(parsed->replacement == expected->replacement);
    // Decoding never lengthens: the replacement comes from behind the source.
    FUZZ_CHECK(parsed->replacement.Length() < line.Length());
    return 0;
}
