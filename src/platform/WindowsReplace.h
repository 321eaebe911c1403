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

// Puts the closed partial file replacement in the place of replaced, as
// ReplaceFileW does, read-only or not; replaced keeps its attributes. 0, or
// the system's code. The partial file is no longer one either way: it is
// replaced or left for the caller to remove.
DWORD PutInPlace(const wchar_t* replacement, const wchar_t* replaced);

// Removes the file name: the partial file, which is no longer one then, or
// any other. 0, or the system's code.
DWORD RemoveNamed(const wchar_t* name);

// What the console control handler does before the process ends: removes
// the partial file there is. Tests call it directly.
void RemovePartialFileNow();

}  // namespace mirvo
