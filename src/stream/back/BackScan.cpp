/*
 * Finds what reading a file back would come to, keeping only counters, the first entry and the
 * first unmatched byte. Start sets the table, Look takes the blocks in file order, and Finish
 * settles the bytes still carried. Both go through Step, which judges one entry or byte at a time.
 * An entry that may run past its block waits in the carry and is joined to the head of the next
 * block.
 */
#include "stream/back/BackScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "text/Utf8.h"

namespace mirvo {

void BackScan::Start(const BackTable& back) {
    *this = {};
    // The reset above clears the pointer too, so it is set last.
    back_ = &back;
}

std::size_t BackScan::Step(const std::uint8_t* p, std::size_t room, bool more, std::uint64_t at) {
    if (back_->ComesBackAsItself(p[0])) return 1;
    const BackTable::Match match = back_->Longest(p, room, more);
    if (match.what == BackTable::Match::MoreNeeded) return 0;
    if (match.what == BackTable::Match::Found) {
        const bool itself = match.length == 1 && match.source == p[0];
        if (!itself && !entryFound_) {
            entryFound_ = true;
            entryAt_ = at;
            entrySource_ = match.source;
        }
        // A sole entry of three bytes adds 3. One that several bytes write adds 0, though it still
        // counts as the first entry found.
        changing_ += itself || !match.sole ? 0 : match.length;
        return match.length;
    }
    mending_ += back_->Table().MapsToItself(p[0]) ? 0 : 1;
    if (!unmatchedFound_) {
        const std::string_view rest(reinterpret_cast<const char*>(p),
                                    std::min<std::size_t>(room, 4));
        const std::size_t length = Utf8CharacterLength(rest);
        unmatchedFound_ = true;
        unmatchedAt_ = at;
        unmatchedLength_ = length > 0 ? length : 1;
        std::memcpy(unmatched_.data(), p, unmatchedLength_);
    }
    // Only one byte is passed, even when a whole character was recorded: an entry may begin at the
    // next one.
    return 1;
}

std::size_t BackScan::Scan(const std::uint8_t* p, std::size_t n, bool more, std::uint64_t at) {
    std::size_t i = 0;
    while (i < n) {
        const std::size_t took = Step(p + i, n - i, more, at + i);
        if (took == 0) return i;
        i += took;
    }
    return n;
}

void BackScan::CarryFrom(const std::uint8_t* p, std::size_t n, std::uint64_t at) {
    std::memmove(carry_.data(), p, n);
    carryLength_ = n;
    carryAt_ = at;
}

void BackScan::Look(std::span<const std::uint8_t> block) {
    const std::uint64_t at = seen_;
    // Moved on before the early return below, so that a short block that only joins the carry is
    // counted too.
    seen_ += block.size();
    std::size_t from = 0;
    if (carryLength_ > 0) {
        // The carried bytes and the block's head, step by step until the
        // steps pass into the block.
        std::array<std::uint8_t, 2 * kBackCarry> seam{};
        const std::size_t carried = carryLength_;
        const std::size_t head = std::min(block.size(), kBackCarry);
        std::copy_n(carry_.begin(), carried, seam.begin());
        std::copy_n(block.begin(), head, seam.begin() + static_cast<std::ptrdiff_t>(carried));
        std::size_t pos = 0;
        while (pos < carried) {
            const std::size_t took =
                Step(seam.data() + pos, carried + head - pos, true, carryAt_ + pos);
            if (took == 0) {
                // A short block: all of it waits with the carried bytes.
                CarryFrom(seam.data() + pos, carried + head - pos, carryAt_ + pos);
                return;
            }
            pos += took;
        }
        // With 3 bytes carried and an entry of 5 taken, pos is 5 and the scan goes on at byte 2 of
        // the block.
        from = pos - carried;
        carryLength_ = 0;
    }
    const std::size_t took = Scan(block.data() + from, block.size() - from, true, at + from);
    const std::size_t rest = block.size() - from - took;
    if (rest > 0) CarryFrom(block.data() + from + took, rest, at + from + took);
}

void BackScan::Finish() {
    if (carryLength_ == 0) return;
    static_cast<void>(Scan(carry_.data(), carryLength_, false, carryAt_));
    // A second call then finds nothing to count twice.
    carryLength_ = 0;
}

}  // namespace mirvo
