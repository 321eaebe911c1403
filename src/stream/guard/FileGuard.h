// What leaves a file alone under -i: a rule drawn from the table
// (GuardPlan.h).
//
// - Binary: a NUL byte, or a UTF-16 byte-order mark (FF FE or FE FF) at the
//   start, where the table leaves NUL as it is. (A table that changes NUL is
//   meant for binary data.)
// - Translated already: a replacement of two or more bytes that the table
//   would change again (it holds a byte the table changes: CR LF holds LF for
//   unix2pc, C3 BC, "ü", holds bytes utf437 changes) is found in the file.
//   One-byte replacements say nothing: a byte of code page 437 may well be one
//   that pc2iso writes.
// - Already UTF-8, for a table that changes bytes from 0x80 up: every byte
//   from 0x80 up is part of a well-formed UTF-8 character, with at least one
//   such character, but for a character cut by the end of the file (a file
//   cut short by a copy). A lone lead byte at the end with no character
//   before it is a code page's letter (cp1252 "Café").
// - Mostly UTF-8, for the same tables: characters of two or more bytes
//   weighing at least 4 (one of three or four bytes weighs 4, one of two
//   bytes 1) and at most one malformed byte for every 16 of that weight: one
//   stray byte among many characters.
// - Lines ended by CR alone, for a table that deletes CR and keeps LF: a CR
//   not followed by LF, and no CR LF anywhere in the file.
// - Partly translated, for a table that can be read back: reading the file
//   back finds both an entry of a byte the table changes and a byte that no
//   entry matches (CR LF and an LF alone under unix2pc; the UTF-8 "ü" and a
//   raw 0x81 under utf437), and the file is not UTF-8 or mostly UTF-8.
//   Entries with nothing unmatched are translated already.
//
// A file both UTF-8 and holding a replacement is already UTF-8; a
// replacement found says more than the rules decided at the end of the file.
// The guard looks at each block as the pass reads it, before it is
// translated. It stops the pass as soon as the file is known to be held
// back, unless it only watches (a run that translates anyway and warns).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "stream/BlockGuard.h"
#include "stream/back/BackScan.h"
#include "stream/guard/GuardPlan.h"
#include "stream/parts/Utf8Tally.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Why a file is left alone (the words: run/GuardWords.h).
enum class HoldBack {
    None,
    Binary,         // a NUL byte at Offset
    ByteOrderMark,  // a UTF-16 byte-order mark at offset 0
    Translated,     // Replacement at Offset
    Utf8,           // well-formed UTF-8 beyond ASCII
    MostlyUtf8,     // the first malformed byte at Offset
    CrLines,        // the first CR alone at Offset
    Partly,         // an entry at Offset, an unmatched byte at UnmatchedOffset
};

class FileGuard final : public BlockGuard {
   public:
    // A new file under the plan; plan must outlive the guard's use. A guard
    // that only watches never ends the pass. The file's size, where it is
    // known, lets the count of UTF-8 stop once the rest of the file could
    // no longer make it mostly UTF-8.
    static constexpr std::uint64_t kSizeUnknown = ~std::uint64_t{0};
    void Start(const GuardPlan& plan, bool onlyWatch = false, std::uint64_t size = kSizeUnknown);
    bool Look(std::span<const std::uint8_t> block) override;
    // After the pass has read the whole file, or stopped at Look's word: why
    // the file is held back, or None.
    HoldBack Finish();

    // What was found: the reason (as Finish gives it), the offset of the
    // find in the file, and for Translated the replacement found, as the
    // table writes it.
    HoldBack Reason() const { return reason_; }
    std::uint64_t Offset() const { return offset_; }
    std::string_view Replacement() const;
    // For Partly: the entry found first, as the table writes it, and the
    // first unmatched byte (the whole UTF-8 character where it begins one)
    // and its offset.
    std::string_view Entry() const;
    std::span<const std::uint8_t> Unmatched() const { return scan_.Unmatched(); }
    std::uint64_t UnmatchedOffset() const { return scan_.UnmatchedAt(); }

   private:
    bool Found(HoldBack reason, std::uint64_t offset);
    bool LooksAtStart(std::span<const std::uint8_t> block);
    bool SearchSeam(std::span<const std::uint8_t> block);
    // From from on, where no replacement can begin before.
    bool SearchBlock(std::span<const std::uint8_t> block, std::size_t from);
    bool Matches(const std::uint8_t* at, std::size_t room, std::uint8_t first,
                 std::uint8_t& pattern) const;
    void CountUtf8(std::span<const std::uint8_t> block);
    bool CannotBeMostlyUtf8() const;
    std::size_t TakePartial(std::span<const std::uint8_t> block);
    void FindMalformed(const std::uint8_t* p, std::size_t at, std::size_t end);
    void LookForCr(std::span<const std::uint8_t> block);
    void Carry(std::span<const std::uint8_t> block);

    const GuardPlan* plan_ = nullptr;
    bool onlyWatch_ = false;
    HoldBack reason_ = HoldBack::None;
    std::uint64_t offset_ = 0;  // of the find
    std::uint64_t seen_ = 0;    // bytes looked at so far
    // The first two bytes of the file, for a byte-order mark.
    std::array<std::uint8_t, 2> start_{};
    // A replacement found: its source byte and offset.
    bool pending_ = false;
    std::uint8_t pattern_ = 0;
    std::uint64_t patternAt_ = 0;
    // The count of UTF-8 so far; the first malformed byte; the bytes of a
    // character cut by the block's end (a lead byte and continuation bytes
    // that may yet make a character) and the offset of its lead byte.
    Utf8Tally tally_;
    std::uint64_t size_ = kSizeUnknown;
    bool countDone_ = false;  // neither UTF-8 nor mostly UTF-8 can come of it
    // In this block, the first place the count found where a replacement
    // may begin, or kNoPair.
    std::size_t firstPair_ = Utf8Tally::kNoPair;
    bool malformedFound_ = false;
    std::uint64_t malformedAt_ = 0;
    std::array<std::uint8_t, 4> partial_{};
    std::size_t partialLength_ = 0;
    std::uint64_t partialAt_ = 0;
    // CR: a CR LF seen; the first CR alone; the last block ended in CR.
    bool crLf_ = false;
    bool loneCr_ = false;
    std::uint64_t loneCrAt_ = 0;
    bool endsInCr_ = false;
    // The last bytes before the block, for replacements across its start.
    std::array<std::uint8_t, TranslationTable::kMaxEntry> carry_{};
    std::size_t carryLength_ = 0;
    // The file read back, where the table can be.
    BackScan scan_;
};

}  // namespace mirvo
