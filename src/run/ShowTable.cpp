#include "run/ShowTable.h"

#include <array>
#include <initializer_list>

#include "run/NumberText.h"
#include "run/TrapWarnings.h"
#include "table/LoadObserver.h"
#include "table/TableLoader.h"
#include "table/TableTraps.h"
#include "table/TableWriter.h"
#include "text/TextOps.h"

namespace mirvo {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Tells of each trap and oddity of the file as the loader comes to it; the
// traps that a run names too are gathered and told at the end.
class Warnings final : public LoadObserver {
   public:
    Warnings(Reporter& report, std::string_view transfile)
        : report_(report), transfile_(transfile) {}

    void Line(const LineNote& note) override {
        traps_.Line(note);
        const Number number(note.number);
        if (note.number == 1 && note.text.starts_with(kByteOrderMark)) {
            Warn({transfile_,
                  " starts with a UTF-8 byte order mark: its first line maps byte 0xEF."});
        }
        if (note.cut) {
            Warn({transfile_, " line ", number.View(),
                  " is longer than 255 bytes: the rest of the line is ignored."});
        }
        if (!note.entry) return;
        if (note.entry->replacement.Length() > TranslationTable::kMaxEntry) {
            Warn({transfile_, " line ", number.View(),
                  " gives more than 50 bytes: the entry keeps the first 50."});
        }
        std::size_t& last = lastLine_[note.entry->source];
        if (last != 0) {
            Warn({transfile_, " gives byte ", HexByte(note.entry->source).View(), " on line ",
                  Number(last).View(), " and again on line ", number.View(),
                  ": the later line wins."});
        }
        last = note.number;
    }

    void File(const FileNote& note) override {
        traps_.File(note);
        if (note.bytesAfterEndMark) {
            Warn({"A 0x1A ends ", transfile_,
                  " before its last bytes: what follows it is ignored."});
        }
    }

    // One line: "Warning: " and the texts (no warning has more than nine).
    void Warn(std::initializer_list<std::string_view> texts) {
        std::array<std::string_view, 10> pieces{"Warning: "};
        std::size_t count = 1;
        for (const std::string_view text : texts) {
            if (count < pieces.size()) pieces[count++] = text;
        }
        report_.Line(std::span<const std::string_view>(pieces.data(), count));
    }

    void WarnOfTrapsFound() const {
        report_.Count(WarnOfTraps(report_.Channel(), transfile_, traps_.Traps()));
    }

   private:
    Reporter& report_;
    std::string_view transfile_;
    TrapDetector traps_;
    // The line that last gave each byte; 0 for none.
    std::array<std::size_t, 256> lastLine_{};
};

}  // namespace

Step ShowTable(Platform& platform, Reporter& report, std::string_view transfile,
               TranslationTable& table) {
    Warnings warnings(report, transfile);
    if (const std::optional<IoFailure> failure = LoadTable(platform, transfile, table, &warnings)) {
        return Failed(*failure);
    }
    warnings.WarnOfTrapsFound();
    for (int b = 0; b < 256; ++b) {
        const auto source = static_cast<std::uint8_t>(b);
        if (!CanWriteEntry(table, source)) {
            warnings.Warn({"the entry of byte ", HexByte(source).View(),
                           " begins with a blank, which no table line can give; it is written "
                           "without its leading blanks."});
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
