// The translating pass from outside: open the two files, translate infile
// into outfile, close them. infile is read in blocks of 8192 bytes and every
// byte's table entry is appended to outfile through an 8192-byte buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "stream/PassChoice.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

// A file of the pass: its name, and whether it is the standard input or
// output, read or written through that descriptor itself.
struct StreamFile {
    std::string_view name;
    bool isStandardStream = false;
};

// How opening the two files ended: both open, a failure, or a refusal
// because both are, or may be, one file (sameness Same or Unknown). Only
// when both are open does anything stay open.
struct [[nodiscard]] OpenOutcome {
    std::optional<IoFailure> failure;
    Sameness sameness = Sameness::Different;

    bool Opened() const { return !failure && sameness == Sameness::Different; }
};

// Opens infile for reading and then creates outfile, with infile's
// permission bits when it is new; a standard stream is taken as it is, never
// opened by name. outfile is not touched when infile cannot be opened or
// when both are one file other than a character device, or cannot be told
// apart. Two names of one FIFO are refused before either is opened, since
// the open would wait for a writer. An infile that connects to a server (a
// named pipe) is opened only after outfile, which is emptied once infile is
// open; when infile cannot be opened, a new outfile is removed and an
// existing one left as it was.
OpenOutcome OpenFiles(Platform& platform, StreamState& state, StreamFile infile,
                      StreamFile outfile);

// Starts a pass over files opened elsewhere (OpenFiles starts its own): the
// state holds them, nothing read, nothing waiting, no failure. The buffers'
// bytes are left as they are: nothing reads them before it has put them
// there.
void StartPass(StreamState& state, const PassFiles& files);

// Appends the entry of every byte of infile to outfile. Stops at the first
// failed read or write and returns it.
[[nodiscard]] std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                                       const TranslationTable& table);

// The same with the table's pass worked out before, once for many files.
[[nodiscard]] std::optional<IoFailure> TranslateStream(Platform& platform, StreamState& state,
                                                       const TranslationTable& table,
                                                       const PassChoice& choice);

// What a counting pass found: the bytes of infile, and those of them whose
// entry is not the byte itself.
struct ChangeCount {
    std::uint64_t bytes = 0;
    std::uint64_t changed = 0;
};

// Reads the rest of infile as the pass reads it, each block shown to the
// guard, and counts instead of writing: nothing goes to outfile. Stops at
// the first failed read and returns it.
[[nodiscard]] std::optional<IoFailure> CountStream(Platform& platform, StreamState& state,
                                                   const PassChoice& choice, ChangeCount& count);

// Closes infile, then writes out what OutBuffer holds and closes outfile.
// Both are closed whatever fails; the first failure is returned.
[[nodiscard]] std::optional<IoFailure> CloseFiles(Platform& platform, StreamState& state);

}  // namespace mirvo
