// What leaves a file alone under -i: a rule drawn from the table
// (GuardPlan.h).
//
// - Binary: a NUL byte, where the table leaves NUL as it is. (A table that
//   changes NUL is meant for binary data.)
// - Translated already: a replacement of two or more bytes that the table
//   would change again (it holds a byte the table changes: CR LF holds LF for
//   unix2pc, C3 BC, "ü", holds bytes utf437 changes) is found in the file.
//   One-byte replacements say nothing: a byte of code page 437 may well be one
//   that pc2iso writes.
// - Already UTF-8: the table turns every changed byte from 0x80 up into a
//   UTF-8 character, and the file is well-formed UTF-8 with at least one
//   character beyond ASCII. For such a table this is decided at the end of the
//   file; a replacement found in a file that then turns out not to be UTF-8
//   holds it back as translated already.
//
// The guard looks at each block as the pass reads it, before it is
// translated, and stops the pass as soon as the file is known to be held
// back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "stream/BlockGuard.h"
#include "stream/guard/GuardPlan.h"
#include "table/TranslationTable.h"

namespace mirvo {

// Why a file is left alone (the words: run/GuardWords.h).
enum class HoldBack {
    None,
    Binary,      // a NUL byte at Offset
    Translated,  // Replacement at Offset
    Utf8,        // well-formed UTF-8 beyond ASCII
};

class FileGuard final : public BlockGuard {
   public:
    // A new file under the plan; plan must outlive the guard's use.
    void Start(const GuardPlan& plan);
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

   private:
    bool Found(HoldBack reason, std::uint64_t offset, std::uint8_t pattern);
    bool SearchSeam(std::span<const std::uint8_t> block);
    bool SearchBlock(std::span<const std::uint8_t> block);
    bool Matches(const std::uint8_t* at, std::size_t room, std::uint8_t first,
                 std::uint8_t& pattern) const;
    void CheckUtf8(std::span<const std::uint8_t> block);
    void Carry(std::span<const std::uint8_t> block);

    const GuardPlan* plan_ = nullptr;
    HoldBack reason_ = HoldBack::None;
    std::uint64_t offset_ = 0;  // of the find
    std::uint8_t pattern_ = 0;  // the source byte of the replacement found
    std::uint64_t seen_ = 0;    // bytes looked at so far
    // A replacement found while the file may still prove to be UTF-8.
    bool pending_ = false;
    // UTF-8 so far; the bytes of a character cut by the block's end.
    bool utf8_ = true;
    bool beyondAscii_ = false;
    std::array<std::uint8_t, 4> partial_{};
    std::size_t partialLength_ = 0;
    // The last bytes before the block, for replacements across its start.
    std::array<std::uint8_t, TranslationTable::kMaxEntry> carry_{};
    std::size_t carryLength_ = 0;
};

}  // namespace mirvo
