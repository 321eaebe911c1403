/*
 * Settles whether two readings are of one file by asking each kind of id in turn and stopping at
 * the first that decides. CompareIds turns one pair of ids into an IdAnswer, where None and
 * UnreadVolume decide nothing, so the long ids give way to the short ones and those to the names.
 * SameIdOnUnreadVolume looks at the same answers for an equal id that could not count.
 */
#include "platform/WindowsIdentity.h"

#include <windows.h>

namespace mirvo {

namespace {

// Names on Windows are one name in any letter case.
bool SameName(std::wstring_view a, std::wstring_view b) {
    // Two names that could not be read are both empty and would otherwise compare as equal.
    return !a.empty() && !b.empty() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

enum class IdAnswer { None, Different, Same, UnreadVolume };

template <typename Id, typename Volume>
IdAnswer CompareIds(bool bothHave, const Id& a, const Id& b, Volume volumeA, Volume volumeB) {
    if (!bothHave) return IdAnswer::None;
    // Ids 7 and 7 on volumes 0 and 5 give UnreadVolume; 7 and 8 give Different whatever the
    // volumes.
    if (volumeA == 0 || volumeB == 0) return a == b ? IdAnswer::UnreadVolume : IdAnswer::Different;
    return a == b && volumeA == volumeB ? IdAnswer::Same : IdAnswer::Different;
}

IdAnswer LongIds(const FileIdentity& a, const FileIdentity& b) {
    return CompareIds(a.hasLongId && b.hasLongId, a.longId, b.longId, a.longVolume, b.longVolume);
}

IdAnswer ShortIds(const FileIdentity& a, const FileIdentity& b) {
    return CompareIds(a.hasShortId && b.hasShortId, a.shortId, b.shortId, a.shortVolume,
                      b.shortVolume);
}

}  // namespace

Sameness CompareIdentities(const FileIdentity& a, const FileIdentity& b) {
    if (a.kind != b.kind) return Sameness::Different;
    switch (a.kind) {
        case FileKind::Pipe: return SameName(a.name, b.name) ? Sameness::Same : Sameness::Different;
        case FileKind::Character:
        case FileKind::Other: return Sameness::Different;
        case FileKind::Disk: break;
    }
    for (const IdAnswer answer : {LongIds(a, b), ShortIds(a, b)}) {
        if (answer == IdAnswer::Different) return Sameness::Different;
        if (answer == IdAnswer::Same) return Sameness::Same;
    }
    // Must come before SameName, whose false for an empty name would turn into Different here.
    if (a.name.empty() || b.name.empty()) return Sameness::Unknown;
    return SameName(a.name, b.name) ? Sameness::Same : Sameness::Different;
}

bool SameIdOnUnreadVolume(const FileIdentity& a, const FileIdentity& b) {
    return a.kind == FileKind::Disk && b.kind == FileKind::Disk &&
           (LongIds(a, b) == IdAnswer::UnreadVolume || ShortIds(a, b) == IdAnswer::UnreadVolume);
}

}  // namespace mirvo
