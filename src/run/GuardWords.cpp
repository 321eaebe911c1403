/*
 * Turns the result a FileGuard holds into words for messages. Control runs from WarnOfHeldBack to
 * WhyHeldBack, which picks a sentence by the guard's reason, and on to DescribeBytes where that
 * sentence quotes bytes. The text is built in a BoundedString the caller owns, so the view
 * WhyHeldBack returns lasts only as long as that string stays unchanged.
 */
#include "run/GuardWords.h"

#include <algorithm>
#include <cstdint>

#include "run/CommandLine.h"
#include "run/NumberText.h"
#include "text/Utf8.h"

namespace mirvo {

namespace {

// Indexed by the byte's value, so the order is fixed: entry 0x0A must be LF. 0x7F lies outside the
// table and is named where it is used.
constexpr std::string_view kControlNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool IsControl(char c) {
    // Where char is signed, 0xC3 would be negative and pass the test below 0x20; the cast prevents
    // that.
    const auto b = static_cast<std::uint8_t>(c);
    return b < 0x20 || b == 0x7F;
}

}  // namespace

// Appends to into and never clears it, so a caller can put words in front first. The bytes 0x09
// 0x7F become TAB DEL, while 0x41 0x0A mixes text with a control and becomes 0x41 0x0A in hex.
// Empty bytes pass the first test and add nothing.
void DescribeBytes(std::string_view bytes, BoundedString<255>& into) {
    if (std::all_of(bytes.begin(), bytes.end(), IsControl)) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            static_cast<void>(into.TryAppend(i == 0 ? "" : " "));
            static_cast<void>(into.TryAppend(b == 0x7F ? "DEL" : kControlNames[b]));
        }
        return;
    }
    if (IsUtf8(bytes) && std::none_of(bytes.begin(), bytes.end(), IsControl)) {
        static_cast<void>(into.TryAppend("\""));
        static_cast<void>(into.TryAppend(bytes));
        static_cast<void>(into.TryAppend("\""));
        return;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        static_cast<void>(into.TryAppend(i == 0 ? "" : " "));
        static_cast<void>(into.TryAppend(HexByte(static_cast<std::uint8_t>(bytes[i])).View()));
    }
}

std::string_view WhyHeldBack(const FileGuard& guard, BoundedString<255>& into) {
    // Drops whatever the caller's string held, so that HoldBack::None returns an empty view.
    into = {};
    const Number offset(guard.Offset());
    switch (guard.Reason()) {
        case HoldBack::None: break;
        case HoldBack::Binary:
            static_cast<void>(
                into.TryAssign({"looks binary: a NUL byte at offset ", offset.View()}));
            break;
        case HoldBack::Translated:
            static_cast<void>(into.TryAssign({"looks translated already: "}));
            // The prefix has to be assigned before this call and the offset appended after it,
            // since DescribeBytes writes at the end of into.
            DescribeBytes(guard.Replacement(), into);
            static_cast<void>(into.TryAppend(" at offset "));
            static_cast<void>(into.TryAppend(offset.View()));
            break;
        case HoldBack::Utf8: static_cast<void>(into.TryAssign({"already UTF-8"})); break;
        case HoldBack::ByteOrderMark:
            static_cast<void>(
                into.TryAssign({"looks binary: a UTF-16 byte-order mark at offset 0"}));
            break;
        case HoldBack::MostlyUtf8:
            static_cast<void>(
                into.TryAssign({"mostly UTF-8: a malformed byte at offset ", offset.View()}));
            break;
        case HoldBack::Partly: {
            const Number unmatchedAt(guard.UnmatchedOffset());
            const std::span<const std::uint8_t> unmatched = guard.Unmatched();
            static_cast<void>(into.TryAssign({"partly translated: "}));
            DescribeBytes(guard.Entry(), into);
            static_cast<void>(into.TryAppend(" at offset "));
            static_cast<void>(into.TryAppend(offset.View()));
            static_cast<void>(into.TryAppend(", "));
            DescribeBytes({reinterpret_cast<const char*>(unmatched.data()), unmatched.size()},
                          into);
            static_cast<void>(into.TryAppend(" at offset "));
            static_cast<void>(into.TryAppend(unmatchedAt.View()));
            break;
        }
        case HoldBack::CrLines:
            static_cast<void>(into.TryAssign({"lines end in CR alone at offset ", offset.View()}));
            break;
    }
    return into.View();
}

void WarnOfHeldBack(Platform& platform, Reporter& report, std::string_view infile,
                    bool isStandardInput, const FileGuard& guard) {
    if (guard.Reason() == HoldBack::None) return;
    BoundedString<255> why;
    static_cast<void>(WhyHeldBack(guard, why));
    // The reasons as sentences of the file: "looks ..." as they are, the
    // others with their verb.
    std::string_view verb;
    // The verb brings its own trailing space; left empty, it lets "looks binary" follow the name
    // directly.
    if (guard.Reason() == HoldBack::Utf8 || guard.Reason() == HoldBack::MostlyUtf8 ||
        guard.Reason() == HoldBack::Partly) {
        verb = "is ";
    }
    // "has lines end in CR" would not read as a sentence, so this reason is worded anew, replacing
    // the text from WhyHeldBack.
    if (guard.Reason() == HoldBack::CrLines) {
        verb = "has ";
        const Number offset(guard.Offset());
        static_cast<void>(why.TryAssign({"lines that end in CR alone at offset ", offset.View()}));
    }
    // A file name that merely leads to standard input keeps the name the user typed.
    const std::string_view name =
        isStandardInput && infile == kStandardStream ? "standard input" : infile;
    report.Count(Messages(platform, true).Line({"Warning: ", name, " ", verb, why.View()}));
}

}  // namespace mirvo
