#include "run/ShowTable.h"

#include "run/NumberText.h"
#include "table/TableWriter.h"

namespace mirvo {

Step ShowTable(Platform& platform, Reporter& report, const TranslationTable& table) {
    for (int b = 0; b < 256; ++b) {
        const auto source = static_cast<std::uint8_t>(b);
        if (!CanWriteEntry(table, source)) {
            const HexByte hex(source);
            const std::string_view parts[] = {
                "Warning: the entry of byte ", hex.View(),
                " begins with a blank, which no table line can give; it is written without its "
                "leading blanks."};
            report.Line(parts);
        }
        const WrittenLine line = RenderTableLine(table, source);
        // The lines are data, bytes from 0x80 up in whatever code page the
        // table has: not text to show as characters, as a message is.
        const std::string_view bytes = line.View();
        if (!line.Empty() && platform.WriteAll(platform.StandardOutput(),
                                               {reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size()}) != 0) {
            return Ended(Outcome::OutputLost);
        }
    }
    return GoOn();
}

}  // namespace mirvo
