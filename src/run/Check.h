// mirvo --check [@transfile] [FILE...]: what -i would do, doing nothing.
//
// Without files the table is read and every trap of it named, as any run
// names them: the status is 1 when there was any, so that a table can be
// checked in CI. With files, each goes through the steps of -i up to the
// pass, which reads it and counts instead of writing: one line a file on
// standard output, "NAME: N of M bytes would change", "NAME: no byte would
// change" or "NAME: would be left alone (why)". The status is as diff gives
// it: 0 when no file would change, 1 when some would, 2 when a file could not
// be read or -i would refuse it.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/InPlace.h"
#include "run/ListTables.h"
#include "run/Options.h"
#include "run/Step.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

// The storage of a check: that of an in-place run.
struct CheckStore {
    NameStore& names;
    TableFiles& shipped;
    TranslationTable& table;
    StreamState& stream;
    InPlaceStore& inPlace;
};

// words are those after the options: the optional "@transfile", then the
// files. With options.force, no file is left alone for what it holds.
int RunCheck(Platform& platform, const Options& options, const Words& words, CheckStore store);

// The dry run's pass over an open file: reads all of it, showing each block
// to the guard first (when there is one), and counts the bytes the table
// changes. On a failed read, the error.
struct Counted {
    std::uint64_t bytes = 0;
    std::uint64_t changed = 0;
    int error = 0;
};
Counted CountChanges(Platform& platform, FileHandle file, const TranslationTable& table,
                     FileGuard* guard, StreamState& stream);

// The line of one file of a check, from the step -i would have come to (the
// file's, or GoOn with what the dry pass counted); its status as diff gives
// it.
int ReportChecked(Platform& platform, Reporter& report, std::string_view name, const Step& step,
                  const Counted& counted);

}  // namespace mirvo
