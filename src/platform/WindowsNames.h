// Two rules about UTF-16 names that the Windows platform applies before a
// name reaches the system: which names are named pipes, and the form of a
// long name that the system takes whatever its length.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace mirvo {

// The length, in UTF-16 units, from which an absolute name is refused by a
// system that has no long paths enabled (MAX_PATH, which counts the NUL).
inline constexpr std::size_t kShortPathUnits = 260;

// What the system takes at most, in UTF-16 units: a whole name in its
// extended-length form, without its NUL, and one directory entry.
inline constexpr std::size_t kMaxNameUnits = 32767;
inline constexpr std::size_t kMaxEntryUnits = 255;

// Whether a part of name between slashes (either kind) is longer than one
// directory entry can be, counted as the system counts it: the drive of a
// drive-relative name (C:name) is no part of the entry, nor are the dots and
// blanks the system strips from the end of a name that is not verbatim. A
// pipe's name is no path: see ParsePipeName.
bool HasEntryTooLong(std::wstring_view name);

// name without the dots and blanks at its end, which the system strips from
// the last part of every name it normalises ("a.txt. ." is a.txt).
std::wstring_view WithoutTrailingDotsAndBlanks(std::wstring_view name);

// Whether name is a file's alternate data stream, FILE:STREAM[:TYPE]: a
// colon in its last part that is not a drive's (C:name, as the system reads
// it). A pipe's name is none.
bool IsStreamName(std::wstring_view name);

// Whether entry, a name without a directory, is one of the devices every
// directory has (NUL, CON, COM1, ...), as the system tells them.
bool IsDeviceName(std::wstring_view entry);

// A named pipe: \\HOST\pipe\NAME; either slash, the word pipe in any
// letter case, NAME not empty. HOST is this machine when it is ".", "?",
// "localhost", "127.0.0.1" or one of machineNames (the computer's own names),
// in any letter case; any other HOST is a server on another machine.
// Opening a pipe takes one of its server's instances, so the platform looks
// at such a name without opening it.
struct PipeName {
    bool isPipe = false;
    bool isLocal = false;
    std::wstring_view host;
    std::wstring_view name;  // NAME, as the pipe's handle tells it
};
PipeName ParsePipeName(std::wstring_view name,
                       std::span<const std::wstring_view> machineNames = {});
// Whether name is in the pipes' namespace: a pipe's name, or \\HOST\pipe
// itself.
bool IsPipeNamespace(std::wstring_view name);

// Whether the system is to get the name exactly as written: a name in the
// \\?\ or \\.\ namespaces, which the system does not normalise.
bool IsVerbatimName(std::wstring_view name);

// Rewrites an absolute, normalised name (as GetFullPathNameW gives it) of
// length units in place to its extended-length form: \\?\C:\... for a drive,
// \\?\UNC\SERVER\SHARE\... for a share. Returns the new length, or 0 when
// buffer has no room for it (a NUL follows the name).
std::size_t ToExtendedLength(std::span<wchar_t> buffer, std::size_t length);

}  // namespace mirvo
