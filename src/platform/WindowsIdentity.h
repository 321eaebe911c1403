// What the Windows platform could read of a file's identity, and how two
// such readings tell whether two files are one. There are three ways to the
// identity of a disk file, and a way may fail where another works (a handle
// that wine inherits from a POSIX shell answers only the first, and that
// with volume 0; a network drive or a launcher's handle may answer less):
//   1. the 128-bit file id and 64-bit volume (FileIdInfo; ReFS needs it);
//   2. the classic 64-bit file index and 32-bit volume;
//   3. the final path of the open file, which tells one file by its name
//      only (a hard link under another name is another path).
// The ways are asked in that order. Two different ids are two files, on
// whatever volume; an equal id counts only on one volume known by a serial
// number other than 0. When no way answers for both, the answer is Unknown,
// never Different.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/Platform.h"

namespace mirvo {

enum class FileKind { Disk, Pipe, Character, Other };

struct FileIdentity {
    FileKind kind = FileKind::Other;
    bool hasLongId = false;
    std::uint64_t longVolume = 0;
    std::array<std::uint8_t, 16> longId{};
    bool hasShortId = false;
    std::uint32_t shortVolume = 0;
    std::uint64_t shortId = 0;
    // A disk file's final path; a pipe's name in the pipe namespace. Empty
    // when it could not be read.
    std::wstring_view name;
};

// Same for one disk file, and for one pipe (by its name in the pipe
// namespace, which both ends of an anonymous pipe share). A character
// device is never the same file as anything, and files of two kinds are
// different; a pipe whose name cannot be read is taken as another pipe.
Sameness CompareIdentities(const FileIdentity& a, const FileIdentity& b);

// Whether an id that both readings have is equal, on a volume that one of
// them could not read: one file in all likelihood, but not known to be.
bool SameIdOnUnreadVolume(const FileIdentity& a, const FileIdentity& b);

}  // namespace mirvo
