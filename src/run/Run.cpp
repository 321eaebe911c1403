#include "run/Run.h"

#include "run/FindFiles.h"
#include "run/HelpText.h"
#include "run/ListTables.h"
#include "run/Messages.h"
#include "run/ShowTable.h"
#include "table/TableLoader.h"

namespace mirvo {

namespace {

// A stop of the command line itself; nothing has been looked at, and the
// messages go to standard output.
int WriteStop(Platform& platform, const Settled& settled, ListStore& listing) {
    const Messages messages(platform, false);
    switch (settled.stop) {
        case CommandStop::Usage:
            for (const std::string_view line : UsageLines()) messages.Line({line});
            return 0;
        case CommandStop::Help:
            for (const std::string_view line : HelpLines()) messages.Line({line});
            return 0;
        case CommandStop::List:
            return ListTables(platform, messages, Messages(platform, true), listing);
        case CommandStop::LateTable:
            messages.Line({"Only the first word can name a table: ", settled.extra,
                           " (a file of that name is ./", settled.extra, ")"});
            return 1;
        case CommandStop::Version: messages.Line({"mirvo " MIRVO_VERSION}); return 0;
        case CommandStop::NoInfile: messages.Line({"No file to translate!"}); return 1;
        case CommandStop::TooMany: messages.Line({"Too many arguments: ", settled.extra}); return 1;
        case CommandStop::None: break;
    }
    return 0;
}

}  // namespace

int RunProgram(Platform& platform, RunState& state, std::span<const std::string_view> words) {
    Settled settled = SettleNames(words, state.Names);
    if (settled.stop != CommandStop::None) return WriteStop(platform, settled, state.Listing);
    RunNames& names = settled.names;
    if (settled.show) {
        // The table goes to standard output; the messages to standard error.
        const Messages messages(platform, true);
        if (const std::optional<int> stop = FindTable(platform, messages, names, state.Names)) {
            return *stop;
        }
        return ShowTable(platform, messages, names.transfile, state.Table);
    }
    FindStandardStreams(platform, names);
    // When the translation goes to standard output, nothing else may.
    const Messages messages(platform, names.outfile.isStandardStream);
    if (const std::optional<int> stop = FindFiles(platform, messages, names, state.Names)) {
        return *stop;
    }
    if (const std::optional<IoFailure> failure =
            LoadTable(platform, names.transfile, state.Table)) {
        return messages.Report(*failure);
    }
    const OpenOutcome opened = OpenFiles(platform, state.Stream, names.infile, names.outfile);
    if (opened.sameFile) {
        messages.Line({"Infile and outfile are the same file: ", names.outfile.name});
        return 1;
    }
    if (opened.failure) return messages.Report(*opened.failure);
    const std::optional<IoFailure> passFailure =
        TranslateStream(platform, state.Stream, state.Table);
    const std::optional<IoFailure> closeFailure = CloseFiles(platform, state.Stream);
    if (passFailure) return messages.Report(*passFailure);
    if (closeFailure) return messages.Report(*closeFailure);
    // "succesful" is spelled as it always was: scripts compare this line.
    messages.Line({"Translation succesful!"});
    return 0;
}

}  // namespace mirvo
