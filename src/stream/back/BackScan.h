// Reading a file back without writing anything: what the guard of -i and a
// check under -r or --mend need to know of a file, found block by block as
// the pass reads it. An entry may begin in one block and end in the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stream/back/BackPass.h"
#include "table/ReadBack.h"

namespace mirvo {

class BackScan {
   public:
    // A new file; back must outlive the scan.
    void Start(const BackTable& back);
    // The next block of the file.
    void Look(std::span<const std::uint8_t> block);
    // The end of the file: the bytes still carried are read back as they stand.
    void Finish();

    // The first entry of a byte the table changes (one that several bytes
    // write included): whether there is one, its offset, and a byte that
    // writes it.
    bool EntryFound() const { return entryFound_; }
    std::uint64_t EntryAt() const { return entryAt_; }
    std::uint8_t EntrySource() const { return entrySource_; }
    // The first unmatched byte: whether there is one, its offset, and its
    // bytes (the whole UTF-8 character where they form one).
    bool UnmatchedFound() const { return unmatchedFound_; }
    std::uint64_t UnmatchedAt() const { return unmatchedAt_; }
    std::span<const std::uint8_t> Unmatched() const {
        return {unmatched_.data(), unmatchedLength_};
    }
    // The bytes looked at, and those in entries -r reads back as other bytes.
    std::uint64_t Bytes() const { return seen_; }
    std::uint64_t Changing() const { return changing_; }
    // The unmatched bytes that the table changes, which --mend translates.
    std::uint64_t Mending() const { return mending_; }

   private:
    // Reads back the entry or byte at p, room bytes at hand: how many bytes
    // it took, 0 when the entry there may go on past them.
    std::size_t Step(const std::uint8_t* p, std::size_t room, bool more, std::uint64_t at);
    // Reads n bytes at p (at offset `at` of the file) back, up to where an
    // entry may go on past them when more may follow; answers how many it
    // took.
    std::size_t Scan(const std::uint8_t* p, std::size_t n, bool more, std::uint64_t at);
    void CarryFrom(const std::uint8_t* p, std::size_t n, std::uint64_t at);

    const BackTable* back_ = nullptr;
    std::uint64_t seen_ = 0;
    std::uint64_t changing_ = 0;
    std::uint64_t mending_ = 0;
    bool entryFound_ = false;
    std::uint64_t entryAt_ = 0;
    std::uint8_t entrySource_ = 0;
    bool unmatchedFound_ = false;
    std::uint64_t unmatchedAt_ = 0;
    std::array<std::uint8_t, 4> unmatched_{};
    std::size_t unmatchedLength_ = 0;
    std::array<std::uint8_t, kBackCarry> carry_{};
    std::size_t carryLength_ = 0;
    std::uint64_t carryAt_ = 0;
};

}  // namespace mirvo
