#include "table/TableLoader.h"

#include <array>
#include <cstddef>

#include "table/LoadObserver.h"

namespace mirvo {

namespace {

constexpr char kCaret = '^';
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kDelete = 0x7F;

// The transfile as a byte source with one byte of look-ahead.
class TransfileReader {
   public:
    TransfileReader(Platform& platform, FileHandle file) : platform_(platform), file_(file) {}

    // The errno of the read that failed, 0 when none did.
    int Error() const { return error_; }

    // True when no byte is left or the next one is 0x1A; consumes nothing.
    bool AtEnd() {
        std::uint8_t b = 0;
        return !Peek(b) || b == kEndOfFile;
    }

    // Collects the bytes up to the next CR, 0x1A or the end, at most 255.
    Text ReadLine() {
        std::array<char, Text::kCapacity> bytes{};
        std::size_t length = 0;
        std::uint8_t b = 0;
        while (length < bytes.size() && Peek(b) && b != kCr && b != kEndOfFile) {
            bytes[length++] = static_cast<char>(b);
            ++pos_;
            if (b == kLf) note_.lfSeen = true;
        }
        return Text::FirstBytesOf({bytes.data(), length});
    }

    // Consumes up to and including the next CR, then one LF right after it;
    // stops without consuming at a 0x1A or the end. Returns the number of
    // bytes it passed over before the line end: those of a line cut at 255.
    std::size_t SkipToNextLine() {
        std::size_t skipped = 0;
        std::uint8_t b = 0;
        while (Peek(b) && b != kEndOfFile) {
            ++pos_;
            if (b == kCr) {
                note_.crSeen = true;
                if (Peek(b) && b == kLf) ++pos_;
                return skipped;
            }
            if (b == kLf) note_.lfSeen = true;
            ++skipped;
        }
        return skipped;
    }

    // What the reading saw of the file. At a 0x1A it reads on past that byte
    // to tell whether any follow, which loading itself never does.
    FileNote Finish() {
        std::uint8_t b = 0;
        if (Peek(b) && b == kEndOfFile) {
            ++pos_;
            note_.bytesAfterEndMark = Peek(b);
        }
        return note_;
    }

   private:
    bool Peek(std::uint8_t& b) {
        if (pos_ == count_) {
            if (done_) return false;
            const ReadCount read = platform_.Read(file_, buffer_);
            pos_ = 0;
            count_ = read.error == 0 ? read.count : 0;
            error_ = read.error;
            if (count_ == 0) {
                done_ = true;
                return false;
            }
        }
        b = buffer_[pos_];
        return true;
    }

    Platform& platform_;
    FileHandle file_;
    std::array<std::uint8_t, 128> buffer_{};
    std::size_t pos_ = 0;
    std::size_t count_ = 0;
    bool done_ = false;
    int error_ = 0;
    FileNote note_;
};

// Each caret pair becomes one byte, left to right; the byte a pair yields is
// never read again as the start of a pair, and a caret at the end stays.
Text DecodeCarets(std::string_view field) {
    std::array<char, Text::kCapacity> bytes{};
    std::size_t length = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == kCaret && i + 1 < field.size()) {
            bytes[length++] = static_cast<char>(CaretCode(static_cast<std::uint8_t>(field[++i])));
        } else {
            bytes[length++] = field[i];
        }
    }
    return Text::FirstBytesOf({bytes.data(), length});
}

}  // namespace

std::uint8_t CaretCode(std::uint8_t c) {
    if (c == ' ' || c == '_') return static_cast<std::uint8_t>(kCaret);
    if (c == '?') return kDelete;
    return static_cast<std::uint8_t>(c & 0x1F);
}

bool IsCaretPair(std::uint8_t c) {
    return c == ' ' || c == '_' || c == '?' || (c >= '@' && c <= '^') || (c >= 'a' && c <= 'z');
}

std::optional<TableLine> ParseTableLine(const Text& line) {
    const std::string_view text = line.View();
    if (text.empty()) return std::nullopt;
    TableLine result;
    if (text[0] == kCaret) {
        if (text.size() < 2) return std::nullopt;
        result.source = CaretCode(static_cast<std::uint8_t>(text[1]));
    } else {
        result.source = static_cast<std::uint8_t>(text[0]);
    }
    result.replacement =
        DecodeCarets(TrimLeading(AfterFirst(line, Text::FirstBytesOf(" "))).View());
    return result;
}

std::optional<IoFailure> LoadTable(Platform& platform, std::string_view transfile,
                                   TranslationTable& table, LoadObserver* observer) {
    table.SetIdentity();
    const Opened opened = platform.OpenRegularForReading(transfile);
    if (opened.file == kNoFile) return IoFailure{IoOperation::Open, transfile, opened.error};
    TransfileReader reader(platform, opened.file);
    std::size_t number = 0;
    while (!reader.AtEnd()) {
        const Text line = reader.ReadLine();
        const std::size_t cut = reader.SkipToNextLine();
        const std::optional<TableLine> parsed = ParseTableLine(line);
        if (parsed) table.SetEntry(parsed->source, parsed->replacement.View());
        if (observer != nullptr) observer->Line({++number, line.View(), cut > 0, parsed});
    }
    if (observer != nullptr) observer->File(reader.Finish());
    const int closeError = platform.Close(opened.file);
    if (reader.Error() != 0) return IoFailure{IoOperation::Read, transfile, reader.Error()};
    if (closeError != 0) return IoFailure{IoOperation::Close, transfile, closeError};
    return std::nullopt;
}

}  // namespace mirvo
