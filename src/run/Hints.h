// The lines on standard error that help a run along without changing its
// messages: what an unknown option or a missing infile most likely meant,
// and an outfile about to be replaced by a name cut short.
#pragma once

#include "platform/Platform.h"
#include "run/CommandLine.h"
#include "run/Options.h"
#include "run/Step.h"

namespace mirvo {

// After a step that found no file of such a name, and unless "--" came
// before it: a line that points to mirvo --help.
void PointToHelp(Platform& platform, Reporter& report, const Options& options, const Step& step);

// After "No file to translate!": how standard input is read.
void PointToStandardInput(Platform& platform, Reporter& report);

// A derived outfile keeps only the first bytes of infile's name: when one of
// that name is there already, perhaps the translation of another infile of
// the same first bytes, a warning names both.
void WarnOfCutName(Platform& platform, Reporter& report, const RunNames& names);

}  // namespace mirvo
