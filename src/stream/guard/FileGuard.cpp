#include "stream/guard/FileGuard.h"

#include <algorithm>
#include <cstring>

#include "text/Utf8.h"

namespace mirvo {

namespace {

std::string_view AsText(const std::uint8_t* bytes, std::size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

bool IsContinuation(std::uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// From at on, below n - 1, the first pair a replacement of the plan begins
// with, all of which begin with a lead byte and a continuation byte; n when
// there is none.
std::size_t NextLeadPair(const std::uint8_t* p, std::size_t at, std::size_t n,
                         const GuardPlan& plan) {
    const std::uint64_t* pairs = plan.pairs.data();
    std::size_t i = plan.leadPairSteps != nullptr ? plan.leadPairSteps(p, at, n, pairs) : at;
    for (; i + 1 < n; ++i) {
        if (PairIn(pairs, p[i], p[i + 1])) return i;
    }
    return n;
}

// Whether length bytes are the start of a well-formed character that needs
// more: a lead byte, then continuation bytes, the second in the range its
// lead allows (Utf8.h).
bool IsCutCharacter(const std::uint8_t* p, std::size_t length) {
    const std::size_t need = LeadLength(p[0]);
    if (need == 0 || length >= need) return false;
    if (!std::all_of(p + 1, p + length, IsContinuation)) return false;
    if (length < 2) return true;
    const std::uint8_t second = p[1];
    switch (p[0]) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default: return true;
    }
}

// The count of [at, end) byte by byte, from where the vector steps stopped.
void TallyBytes(const std::uint8_t* p, std::size_t at, std::size_t end, Utf8Tally& tally) {
    for (std::size_t i = at; i < end; ++i) {
        if (i + 8 <= end) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 7;
                continue;
            }
        }
        if (p[i] < 0x80) continue;
        ++tally.high;
        if (LeadLength(p[i]) > 0 && i + 1 < end && IsContinuation(p[i + 1])) {
            TallyCharacterAt(p, i, end, tally);
        }
    }
}

}  // namespace

void FileGuard::Start(const GuardPlan& plan, bool onlyWatch, std::uint64_t size) {
    plan_ = &plan;
    onlyWatch_ = onlyWatch;
    size_ = size;
    countDone_ = false;
    reason_ = HoldBack::None;
    offset_ = 0;
    seen_ = 0;
    start_ = {};
    pending_ = false;
    pattern_ = 0;
    patternAt_ = 0;
    tally_ = {};
    firstPair_ = Utf8Tally::kNoPair;
    malformedFound_ = false;
    malformedAt_ = 0;
    partialLength_ = 0;
    partialAt_ = 0;
    crLf_ = false;
    loneCr_ = false;
    loneCrAt_ = 0;
    endsInCr_ = false;
    carryLength_ = 0;
    if (plan.back != nullptr) scan_.Start(*plan.back);
}

bool FileGuard::Found(HoldBack reason, std::uint64_t offset) {
    reason_ = reason;
    offset_ = offset;
    return onlyWatch_;
}

// The first two bytes of the file, as they come: a UTF-16 byte-order mark.
bool FileGuard::LooksAtStart(std::span<const std::uint8_t> block) {
    if (seen_ >= 2) return false;
    const std::size_t take = std::min<std::size_t>(2 - seen_, block.size());
    std::copy_n(block.begin(), take, start_.begin() + static_cast<std::ptrdiff_t>(seen_));
    if (seen_ + take < 2) return false;
    return (start_[0] == 0xFF && start_[1] == 0xFE) || (start_[0] == 0xFE && start_[1] == 0xFF);
}

bool FileGuard::Matches(const std::uint8_t* at, std::size_t room, std::uint8_t first,
                        std::uint8_t& pattern) const {
    if (room < 2 || !PairIn(plan_->pairs.data(), first, at[1])) return false;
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
            patternAt_ = seen_ - carryLength_ + s;
            pattern_ = pattern;
            return true;
        }
    }
    return false;
}

bool FileGuard::SearchBlock(std::span<const std::uint8_t> block, std::size_t from) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    std::uint8_t pattern = 0;
    const auto hit = [&](std::size_t i) {
        if (!Matches(p + i, n - i, p[i], pattern)) return false;
        patternAt_ = seen_ + i;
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
        for (i = NextLeadPair(p, from, n, *plan_); i + 1 < n;
             i = NextLeadPair(p, i + 1, n, *plan_)) {
            if (hit(i)) return true;
        }
        return false;
    }
    // Only where the first two bytes are those of a replacement.
    const std::uint64_t* pairs = plan_->pairs.data();
    for (; i + 1 < n; ++i) {
        if (PairIn(pairs, p[i], p[i + 1]) && hit(i)) return true;
    }
    return false;
}

// The rest of a character that the last block cut: how many bytes of this
// block it took. A character that does not come whole leaves its bytes
// before this block malformed, and this block is counted from its start.
std::size_t FileGuard::TakePartial(std::span<const std::uint8_t> block) {
    if (partialLength_ == 0) return 0;
    const std::size_t held = partialLength_;
    const std::size_t need = LeadLength(partial_[0]);
    std::size_t taken = 0;
    while (partialLength_ < need && taken < block.size() && IsContinuation(block[taken])) {
        partial_[partialLength_++] = block[taken++];
    }
    if (partialLength_ < need && taken == block.size()) return taken;  // cut still
    const std::size_t length = partialLength_;
    partialLength_ = 0;
    if (length == need) {
        Utf8Tally whole;
        TallyCharacterAt(partial_.data(), 0, need, whole);
        if (whole.chars == 1) {
            tally_.high += need;
            tally_.inChars += need;
            tally_.chars += 1;
            tally_.weight += whole.weight;
            return taken;
        }
    }
    tally_.high += held;
    if (!malformedFound_) {
        malformedFound_ = true;
        malformedAt_ = partialAt_;
    }
    return 0;
}

// The first malformed byte in [at, end), read as a decoder reads it.
void FileGuard::FindMalformed(const std::uint8_t* p, std::size_t at, std::size_t end) {
    for (std::size_t i = at; i < end; ++i) {
        if (p[i] < 0x80) continue;
        const std::size_t length = Utf8CharacterLength(AsText(p + i, end - i));
        if (length < 2) {
            malformedFound_ = true;
            malformedAt_ = seen_ + i;
            return;
        }
        i += length - 1;
    }
}

void FileGuard::CountUtf8(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    const std::size_t from = TakePartial(block);
    firstPair_ = Utf8Tally::kNoPair;
    if (partialLength_ > 0) return;
    // A character cut by the end of the block waits for the next one: a lead
    // byte among the last three, only continuation bytes after it.
    std::size_t end = n;
    for (std::size_t t = n; t > from && n - t < 3;) {
        --t;
        if (IsContinuation(p[t])) continue;
        if (IsCutCharacter(p + t, n - t)) end = t;
        break;
    }
    // Where a replacement may begin, found as the count goes, while one is
    // looked for: the bytes before from continue a character; those from end
    // on are one cut, which may still begin with such a pair.
    const bool lookForPairs = plan_->firstsAreLeads && plan_->patternCount > 0 && !pending_;
    tally_.pairs = lookForPairs ? plan_->pairs.data() : nullptr;
    tally_.firstPair = Utf8Tally::kNoPair;
    const std::size_t stepped =
        plan_->utf8TallySteps != nullptr ? plan_->utf8TallySteps(p, from, end, tally_) : from;
    TallyBytes(p, stepped, end, tally_);
    firstPair_ = tally_.firstPair;
    if (lookForPairs && firstPair_ == Utf8Tally::kNoPair && n - end >= 2 &&
        PairIn(tally_.pairs, p[end], p[end + 1])) {
        firstPair_ = end;
    }
    if (!malformedFound_ && tally_.Malformed() > 0) FindMalformed(p, from, end);
    partialLength_ = n - end;
    partialAt_ = seen_ + end;
    std::copy(p + end, p + n, partial_.begin());
}

// Whether the malformed bytes so far outweigh what the rest of the file (and
// a character the last block cut) could bring: a character of three bytes
// weighs 4, the most a byte can bring is 4/3. A file that grows while it is
// read brings more than its size said; the count stops on the size at the
// open.
bool FileGuard::CannotBeMostlyUtf8() const {
    const std::uint64_t malformed = tally_.Malformed();
    if (malformed == 0 || size_ == kSizeUnknown) return false;
    const std::uint64_t rest = (size_ > seen_ ? size_ - seen_ : 0) + partialLength_;
    return 3 * 16 * malformed > 3 * tally_.weight + 4 * rest;
}

// CR alone, and CR LF: the first decides while no CR alone is seen; after
// one, only a CR LF matters.
void FileGuard::LookForCr(std::span<const std::uint8_t> block) {
    const std::uint8_t* p = block.data();
    const std::size_t n = block.size();
    std::size_t from = 0;
    if (endsInCr_) {
        endsInCr_ = false;
        if (p[0] == '\n') {
            crLf_ = true;
            return;
        }
        if (!loneCr_) {
            loneCr_ = true;
            loneCrAt_ = seen_ - 1;
        }
    }
    if (!loneCr_) {
        const void* cr = std::memchr(p, '\r', n);
        if (cr == nullptr) return;
        const auto at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - p);
        if (at + 1 == n) {
            endsInCr_ = true;
            return;
        }
        if (p[at + 1] == '\n') {
            crLf_ = true;
            return;
        }
        loneCr_ = true;
        loneCrAt_ = seen_ + at;
        from = at + 1;
    }
    for (std::size_t at = from; at < n;) {
        const void* lf = std::memchr(p + at, '\n', n - at);
        if (lf == nullptr) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - p);
        if (at > 0 && p[at - 1] == '\r') {
            crLf_ = true;
            return;
        }
        ++at;
    }
    endsInCr_ = p[n - 1] == '\r';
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
    if (reason_ != HoldBack::None) return onlyWatch_;
    const GuardPlan& plan = *plan_;
    if (plan.nulStays) {
        if (LooksAtStart(block)) return Found(HoldBack::ByteOrderMark, 0);
        if (const void* nul = std::memchr(block.data(), 0, block.size()); nul != nullptr) {
            const auto at =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - block.data());
            return Found(HoldBack::Binary, seen_ + at);
        }
    }
    if (plan.utf8Rule && !countDone_) CountUtf8(block);
    // Replacements that all begin with a lead byte and a continuation byte
    // are looked for from the first of their pairs the count met, if any.
    const bool counted = plan.utf8Rule && plan.firstsAreLeads && !countDone_;
    if (plan.patternCount > 0 && !pending_ &&
        (SearchSeam(block) || ((!counted || firstPair_ != Utf8Tally::kNoPair) &&
                               SearchBlock(block, counted ? firstPair_ : 0)))) {
        pending_ = true;
    }
    if (plan.crRule && !crLf_) LookForCr(block);
    if (plan.back != nullptr && !(scan_.EntryFound() && scan_.UnmatchedFound())) {
        scan_.Look(block);
    }
    Carry(block);
    seen_ += block.size();
    countDone_ = countDone_ || (plan.utf8Rule && CannotBeMostlyUtf8());
    if (plan.back != nullptr) {
        // Partly translated decides where no UTF-8 rule can say more; a
        // replacement alone waits for the end of the file, which may show
        // bytes no entry matches.
        if (!plan.utf8Rule && scan_.EntryFound() && scan_.UnmatchedFound()) {
            return Found(HoldBack::Partly, scan_.EntryAt());
        }
        return true;
    }
    // A replacement decides, unless the file may yet prove to be UTF-8.
    if (pending_ && !(plan.utf8Rule && tally_.Malformed() == 0 && !countDone_)) {
        return Found(HoldBack::Translated, patternAt_);
    }
    return true;
}

HoldBack FileGuard::Finish() {
    if (reason_ != HoldBack::None || plan_ == nullptr) return reason_;
    const GuardPlan& plan = *plan_;
    // A character cut by the end of the file is no malformed byte; bytes
    // that could begin none are.
    if (plan.utf8Rule && !countDone_ && partialLength_ > 0 &&
        !IsCutCharacter(partial_.data(), partialLength_)) {
        tally_.high += partialLength_;
        if (!malformedFound_) {
            malformedFound_ = true;
            malformedAt_ = partialAt_;
        }
    }
    const std::uint64_t malformed = tally_.Malformed();
    if (endsInCr_ && !loneCr_) {
        loneCr_ = true;
        loneCrAt_ = seen_ - 1;
    }
    if (plan.back != nullptr) scan_.Finish();
    const bool counted = plan.utf8Rule && !countDone_;
    const bool mostlyUtf8 =
        counted && malformed > 0 && tally_.weight >= 4 && 16 * malformed <= tally_.weight;
    if (counted && malformed == 0 && tally_.chars > 0) {
        Found(HoldBack::Utf8, 0);
    } else if (plan.back != nullptr && scan_.EntryFound() && scan_.UnmatchedFound() &&
               !mostlyUtf8) {
        Found(HoldBack::Partly, scan_.EntryAt());
    } else if (pending_) {
        Found(HoldBack::Translated, patternAt_);
    } else if (mostlyUtf8) {
        Found(HoldBack::MostlyUtf8, malformedAt_);
    } else if (plan.crRule && loneCr_ && !crLf_) {
        Found(HoldBack::CrLines, loneCrAt_);
    }
    return reason_;
}

std::string_view FileGuard::Replacement() const {
    return reason_ == HoldBack::Translated ? plan_->table->Lookup(pattern_) : std::string_view{};
}

std::string_view FileGuard::Entry() const {
    return reason_ == HoldBack::Partly ? plan_->table->Lookup(scan_.EntrySource())
                                       : std::string_view{};
}

}  // namespace mirvo
