// mirvo --check [@transfile] [FILE...]: what -i would do, doing nothing.
//
// Without files the table is read and every trap of it named, as any run
// names them: the status is 1 when there was any, so that a table can be
// checked in CI. With files, one line a file on standard output: "NAME: N of
// M bytes would change", "NAME: no byte would change" or "NAME: would be left
// alone (why)". The status is as diff gives it: 0 when no file would change,
// 1 when some would, 2 when a file could not be read or -i would refuse it.
#pragma once

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/ListTables.h"
#include "run/Options.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

// The storage of a check: the table's names and the block read.
struct CheckStore {
    NameStore& names;
    TableFiles& shipped;
    TranslationTable& table;
    StreamState& stream;
};

// words are those after the options: the optional "@transfile", then the
// files. With force (-f), no file is left alone for what it holds.
int RunCheck(Platform& platform, const Words& words, bool force, CheckStore store);

}  // namespace mirvo
