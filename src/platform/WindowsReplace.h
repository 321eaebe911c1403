// Replacing a file as Windows keeps files: the new file is made readable by
// its creator alone, is given what the file it replaces has (its security
// descriptor, creation time and attributes), and takes its place through
// ReplaceFileW, which also keeps its alternate data streams; a read-only file
// stays read-only. Until it has taken the place, a console control handler
// (Ctrl-C, Ctrl-Break, the console closed, logoff, shutdown) removes the new
// file before the process ends.
#pragma once

#include <windows.h>

namespace mirvo {

// What a new file could not be given of the file it replaces.
enum class NotGiven { Nothing, Owner, Group, AccessList, Attributes };

// Creates name exclusively (ERROR_FILE_EXISTS when it is there) for writing,
// with an access list that lets only the user running the program at it, and
// makes it the partial file that an ending by the console removes.
// INVALID_HANDLE_VALUE, with the system's code in GetLastError, when it
// cannot.
HANDLE CreatePartialFile(const wchar_t* name);

// Gives the new file to, open from CreatePartialFile, the owner, group and
// access list of from (an open file) and its creation time and attributes,
// all but read-only, which goes on once it has taken from's place.
NotGiven GiveLikeness(HANDLE from, HANDLE to);

// The call that puts a replacement in its file's place, as ReplaceFileW
// takes it; tests give one that fails as the system documents it can.
using ReplaceCall = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                  DWORD flags, LPVOID exclude, LPVOID reserved);

// How a replacement ended.
struct Placed {
    // 0 when the replacement took its file's place, else the system's code.
    DWORD error = 0;
    // On a failure: true when the file could not be put back under its own
    // name. The replacement then stays where it is, under its own name, and
    // is no longer the partial file; aside is the full name the file is
    // under now, or null when it was found nowhere the call could have left
    // it.
    bool away = false;
    const wchar_t* aside = nullptr;
};

// Puts the closed partial file replacement in the place of replaced, read-
// only or not, under the name replaced has on disk (its letter case, its
// long name for a short one), keeping its attributes. The call is given a
// backup name beside the replacement, so that the file is never gone: once
// the call fails, a file it has moved to the backup name is moved back, and
// only when that fails too is it left there (away). On success the backup,
// the file's old bytes, is removed. The partial file is no longer one after
// a success or when away; otherwise it is left for the caller to remove.
Placed PutInPlace(const wchar_t* replacement, const wchar_t* replaced,
                  ReplaceCall replace = ReplaceFileW);

// Removes the file name: the partial file, which is no longer one then, or
// any other. 0, or the system's code.
DWORD RemoveNamed(const wchar_t* name);

// What the console control handler does before the process ends: removes
// the partial file there is. Tests call it directly.
void RemovePartialFileNow();

}  // namespace mirvo
