// mirvo -i [@transfile] FILE... and mirvo --check [@transfile] [FILE...]:
// the table found and loaded once, then each file in turn, each failure one
// line on standard error.
//
// Under -i each file is translated into itself through the same pass as a
// translation to an outfile, into a replacement beside it that takes its
// place only when all of it was written and closed. Every step for one file
// works from the directory it is in, held open: the file replaced is the
// file that was read, with its owner, group, access and attributes, or it is
// not replaced at all.
//
// --check is -i with a counting pass and no replacement: each file is opened
// as -i opens it, read and counted, and closed. Without files the table is
// read and every trap of it named, as any run names them: the status is 1
// when there was any, so that a table can be checked in CI; with -r or
// --mend a line on standard output says whether it can be read back, and
// why not (status 1). With files, one
// line a file on standard output (Outcomes.h), and a status as diff gives
// it: 0 when no file would change, 1 when some would, 2 when a file could
// not be read or -i would refuse it.
#pragma once

#include <string_view>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Options.h"
#include "run/TableFiles.h"
#include "run/inplace/Outcomes.h"
#include "run/inplace/Store.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

// The storage of the run. shipped is the room for the tables beside the
// program, named when no table is found.
struct InPlaceStorage {
    NameStore& names;
    TableFiles& shipped;
    TranslationTable& table;
    StreamState& stream;
    InPlaceStore& inPlace;
    // The table's entries by their bytes, for -r, --mend and the guard.
    BackTable& back;
};

// Translates the file name into itself, or under --check counts what would
// change; on every ending but Done, the file is left as it was. The
// directory it was in stays held for the next files.
FileOutcome TranslateInPlace(Platform& platform, const InPlaceRun& run, StreamState& stream,
                             InPlaceStore& store, std::string_view name);

// The whole run over words (the optional "@transfile", then the files):
// every word checked before any file is touched. Under -i 0 when every file
// was translated, 1 otherwise; under --check as above. With options.force
// no file is left alone for what it holds.
int RunInPlace(Platform& platform, const Options& options, const Words& words,
               InPlaceStorage storage);

}  // namespace mirvo
