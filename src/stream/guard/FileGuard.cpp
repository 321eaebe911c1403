#include "stream/guard/FileGuard.h"

#include <algorithm>
#include <cstring>

#include "text/Utf8.h"

namespace mirvo {

namespace {

std::string_view AsText(const std::uint8_t* bytes, std::size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

bool PairBit(const GuardPlan& plan, std::uint8_t a, std::uint8_t b) {
    const std::size_t bit = static_cast<std::size_t>(a) << 8 | b;
    return (plan.pairs[bit / 64] >> (bit % 64) & 1) != 0;
}

// From at on, below n - 1, the first lead byte of a UTF-8 character of two
// or more bytes followed by a continuation byte; n when there is none.
std::size_t NextLeadPair(const std::uint8_t* p, std::size_t at, std::size_t n,
                         LeadPairSteps steps) {
    std::size_t i = steps != nullptr ? steps(p, at, n) : at;
    for (; i + 1 < n; ++i) {
        if (LeadLength(p[i]) > 0 && (p[i + 1] & 0xC0) == 0x80) return i;
    }
    return n;
}

}  // namespace

void FileGuard::Start(const GuardPlan& plan) {
    plan_ = &plan;
    reason_ = HoldBack::None;
    offset_ = 0;
    pattern_ = 0;
    seen_ = 0;
    pending_ = false;
    utf8_ = true;
    beyondAscii_ = false;
    partialLength_ = 0;
    carryLength_ = 0;
}

bool FileGuard::Found(HoldBack reason, std::uint64_t offset, std::uint8_t pattern) {
    reason_ = reason;
    offset_ = offset;
    pattern_ = pattern;
    return false;
}

bool FileGuard::Matches(const std::uint8_t* at, std::size_t room, std::uint8_t first,
                        std::uint8_t& pattern) const {
    if (room < 2 || !PairBit(*plan_, first, at[1])) return false;
    for (std::size_t k = plan_->firstStart[first]; k < plan_->firstStart[first + 1]; ++k) {
        const std::string_view entry = plan_->table->Lookup(plan_->patterns[k]);
        if (entry.size() <= room && std::memcmp(at, entry.data(), entry.size()) == 0) {
            pattern = plan_->patterns[k];
            return true;
        }
    }
    return false;
}

// A replacement that begins in the bytes carried over and ends in this
// block. Those that lie whole in one block are the blocks' own finds.
bool FileGuard::SearchSeam(std::span<const std::uint8_t> block) {
    if (carryLength_ == 0) return false;
    std::array<std::uint8_t, 2 * TranslationTable::kMaxEntry> seam{};
    std::copy_n(carry_.begin(), carryLength_, seam.begin());
    const std::size_t head = std::min(block.size(), plan_->longest - 1);
    std::copy_n(block.begin(), head, seam.begin() + static_cast<std::ptrdiff_t>(carryLength_));
    const std::size_t length = carryLength_ + head;
    for (std::size_t s = 0; s < carryLength_; ++s) {
        std::uint8_t pattern = 0;
        if (plan_->isFirst[seam[s]] != 0 && Matches(&seam[s], length - s, seam[s], pattern)) {
            offset_ = seen_ - carryLength_ + s;
            pattern_ = pattern;
            return true;
        }
    }
    return false;
}

bool FileGuard::SearchBlock(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    std::uint8_t pattern = 0;
    const auto hit = [&](std::size_t i) {
        if (!Matches(p + i, n - i, p[i], pattern)) return false;
        offset_ = seen_ + i;
        pattern_ = pattern;
        return true;
    };
    if (plan_->firstCount == 1) {
        const std::uint8_t first = plan_->onlyFirst;
        for (const std::uint8_t* at = p; at < p + n;) {
            const void* found = std::memchr(at, first, static_cast<std::size_t>(p + n - at));
            if (found == nullptr) return false;
            at = static_cast<const std::uint8_t*>(found);
            if (hit(static_cast<std::size_t>(at - p))) return true;
            ++at;
        }
        return false;
    }
    std::size_t i = 0;
    if (plan_->firstsAreLeads) {
        // Only a lead byte with a continuation byte after it can begin one.
        for (i = NextLeadPair(p, 0, n, plan_->leadPairSteps); i + 1 < n;
             i = NextLeadPair(p, i + 1, n, plan_->leadPairSteps)) {
            if (hit(i)) return true;
        }
        return false;
    }
    for (; i + 1 < n; ++i) {
        if (plan_->isFirst[p[i]] != 0 && hit(i)) return true;
    }
    return false;
}

void FileGuard::CheckUtf8(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    std::size_t i = 0;
    if (partialLength_ > 0) {
        // The rest of a character that the last block cut.
        const std::size_t need = LeadLength(partial_[0]);
        const std::size_t take = std::min(need - partialLength_, n);
        std::copy_n(p, take, partial_.begin() + static_cast<std::ptrdiff_t>(partialLength_));
        partialLength_ += take;
        if (partialLength_ < need) return;
        partialLength_ = 0;
        if (Utf8CharacterLength(AsText(partial_.data(), need)) != need) {
            utf8_ = false;
            return;
        }
        beyondAscii_ = true;
        i = take;
    }
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) != 0) break;
            i += 8;
        }
        if (i < n && p[i] < 0x80) {
            ++i;
            continue;
        }
        if (i >= n) break;
        const std::size_t length = Utf8CharacterLength(AsText(p + i, n - i));
        if (length == 0) {
            const std::size_t need = LeadLength(p[i]);
            const bool cut = need > n - i && std::all_of(p + i + 1, p + n, [](std::uint8_t b) {
                                 return (b & 0xC0) == 0x80;
                             });
            if (!cut) {
                utf8_ = false;
                return;
            }
            partialLength_ = n - i;
            std::copy_n(p + i, partialLength_, partial_.begin());
            return;
        }
        beyondAscii_ = true;
        i += length;
    }
}

void FileGuard::Carry(std::span<const std::uint8_t> block) {
    if (plan_->patternCount == 0) return;
    const std::size_t keep = plan_->longest - 1;
    if (block.size() >= keep) {
        std::copy_n(block.end() - static_cast<std::ptrdiff_t>(keep), keep, carry_.begin());
        carryLength_ = keep;
        return;
    }
    // A short block: what was carried moves up to make room for it.
    const std::size_t total = std::min(carryLength_ + block.size(), keep);
    const std::size_t old = total - block.size();
    std::copy(carry_.begin() + static_cast<std::ptrdiff_t>(carryLength_ - old),
              carry_.begin() + static_cast<std::ptrdiff_t>(carryLength_), carry_.begin());
    std::copy(block.begin(), block.end(), carry_.begin() + static_cast<std::ptrdiff_t>(old));
    carryLength_ = total;
}

bool FileGuard::Look(std::span<const std::uint8_t> block) {
    if (reason_ != HoldBack::None) return false;
    const GuardPlan& plan = *plan_;
    if (plan.nulStays) {
        if (const void* nul = std::memchr(block.data(), 0, block.size()); nul != nullptr) {
            const auto at =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - block.data());
            return Found(HoldBack::Binary, seen_ + at, 0);
        }
    }
    if (plan.utf8Table && utf8_) CheckUtf8(block);
    if (plan.patternCount > 0 && !pending_ && (SearchSeam(block) || SearchBlock(block))) {
        // While the file may prove to be UTF-8, that says more.
        pending_ = true;
    }
    if (pending_ && !(plan.utf8Table && utf8_))
        return Found(HoldBack::Translated, offset_, pattern_);
    Carry(block);
    seen_ += block.size();
    return true;
}

HoldBack FileGuard::Finish() {
    if (reason_ != HoldBack::None || plan_ == nullptr) return reason_;
    if (plan_->utf8Table && utf8_ && partialLength_ == 0 && beyondAscii_) {
        reason_ = HoldBack::Utf8;
    } else if (pending_) {
        reason_ = HoldBack::Translated;
    }
    return reason_;
}

std::string_view FileGuard::Replacement() const {
    return reason_ == HoldBack::Translated ? plan_->table->Lookup(pattern_) : std::string_view{};
}

}  // namespace mirvo
