#include "table/TableLoader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "table/LoadObserver.h"

namespace mirvo {

namespace {

constexpr char kCaret = '^';
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kDelete = 0x7F;

// What reading a table file into its buffer gave.
struct ReadFile {
    std::size_t length = 0;  // the bytes before the first 0x1A, or all of them
    bool bytesAfterEndMark = false;
    bool tooLarge = false;
    int error = 0;  // of the read that failed, 0 when none did
};

// Reads the file in blocks into buffer until its end or its first 0x1A. At a
// 0x1A it tells whether further bytes follow, which loading never reads. A
// read that gives less than asked is no end: the end is a read of nothing,
// or, where the open told the file's size, the bytes of that size read, so
// that a small table takes one read.
ReadFile ReadWhole(Platform& platform, FileHandle file, std::uint64_t size,
                   TableFileBuffer& buffer) {
    ReadFile result;
    std::uint64_t consumed = 0;
    const auto anyMore = [&] {
        if (size != kSizeNotKnown && consumed == size) return false;
        std::array<std::uint8_t, 1> after{};
        const ReadCount more = platform.Read(file, after);
        return more.error == 0 && more.count > 0;
    };
    std::span<std::uint8_t> room(buffer.bytes);
    std::array<std::uint8_t, 1> probe{};
    for (;;) {
        // A full buffer reads one byte more, to tell a file of exactly the
        // limit from a longer one.
        const std::span<std::uint8_t> into =
            room.empty() ? std::span<std::uint8_t>(probe)
                         : room.first(std::min(room.size(), kTableReadBytes));
        const ReadCount read = platform.Read(file, into);
        if (read.error != 0) {
            result.error = read.error;
            return result;
        }
        if (read.count == 0) return result;
        const std::span<std::uint8_t> got = into.first(read.count);
        consumed += got.size();
        const auto mark = std::find(got.begin(), got.end(), kEndOfFile);
        if (room.empty() && mark != got.begin()) {
            result.tooLarge = true;
            return result;
        }
        if (mark != got.end()) {
            const auto before = static_cast<std::size_t>(mark - got.begin());
            result.length += before;
            result.bytesAfterEndMark = before + 1 < got.size() || anyMore();
            return result;
        }
        result.length += got.size();
        room = room.subspan(got.size());
        if (consumed == size) return result;
    }
}

// The bytes of a table file, a line at a time. The line end is CR (and one
// LF right after it) where the file holds a CR, LF where it holds none.
class TransfileReader {
   public:
    explicit TransfileReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes),
          lineEnd_(std::find(bytes.begin(), bytes.end(), kCr) == bytes.end() ? kLf : kCr) {}

    bool AtEnd() const { return pos_ == bytes_.size(); }

    // Collects the bytes up to the next line end or the end, at most 255.
    Text ReadLine() {
        const std::size_t from = pos_;
        while (pos_ < bytes_.size() && pos_ - from < Text::kCapacity && bytes_[pos_] != lineEnd_) {
            if (bytes_[pos_] == kLf) note_.lfSeen = true;
            ++pos_;
        }
        return Text::FirstBytesOf(
            {reinterpret_cast<const char*>(bytes_.data()) + from, pos_ - from});
    }

    // Consumes up to and including the next line end (a CR and one LF right
    // after it). Returns the number of bytes it passed over before the line
    // end: those of a line cut at 255.
    std::size_t SkipToNextLine() {
        std::size_t skipped = 0;
        while (pos_ < bytes_.size()) {
            const std::uint8_t b = bytes_[pos_++];
            if (b == lineEnd_) {
                if (b == kCr) {
                    note_.crSeen = true;
                    if (pos_ < bytes_.size() && bytes_[pos_] == kLf) ++pos_;
                }
                return skipped;
            }
            if (b == kLf) note_.lfSeen = true;
            ++skipped;
        }
        return skipped;
    }

    FileNote Note() const { return note_; }

   private:
    std::span<const std::uint8_t> bytes_;
    std::uint8_t lineEnd_;
    std::size_t pos_ = 0;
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
                                   TableFileBuffer& buffer, TranslationTable& table,
                                   LoadObserver* observer) {
    table.SetIdentity();
    const Opened opened = platform.OpenRegularForReading(transfile);
    if (opened.file == kNoFile) return IoFailure{IoOperation::Open, transfile, opened.error};
    const ReadFile read = ReadWhole(platform, opened.file, opened.size, buffer);
    const int closeError = platform.Close(opened.file);
    if (read.tooLarge) return IoFailure{IoOperation::Read, transfile, kTableTooLarge};
    TransfileReader reader(std::span<const std::uint8_t>(buffer.bytes).first(read.length));
    std::size_t number = 0;
    while (!reader.AtEnd()) {
        const Text line = reader.ReadLine();
        const std::size_t cut = reader.SkipToNextLine();
        const std::optional<TableLine> parsed = ParseTableLine(line);
        if (parsed) table.SetEntry(parsed->source, parsed->replacement.View());
        if (observer != nullptr) observer->Line({++number, line.View(), cut > 0, parsed});
    }
    if (observer != nullptr) {
        FileNote note = reader.Note();
        note.bytesAfterEndMark = read.bytesAfterEndMark;
        observer->File(note);
    }
    if (read.error != 0) return IoFailure{IoOperation::Read, transfile, read.error};
    if (closeError != 0) return IoFailure{IoOperation::Close, transfile, closeError};
    return std::nullopt;
}

}  // namespace mirvo
