#include "run/Run.h"

#include "run/Messages.h"
#include "run/ShowTable.h"
#include "table/TableLoader.h"

namespace mirvo {

namespace {

int FileFailure(Platform& platform) {
    ReportFileError(platform);
    return 1;
}

}  // namespace

int RunProgram(Platform& platform, RunState& state, std::span<const std::string_view> words) {
    // ---- mirvo --show [@transfile], a first wiring of the table inspector ----
    if (!words.empty() && words[0] == "--show") {
        const std::optional<int> stop = FindShownTable(platform, words.subspan(1), state.names);
        return stop ? *stop : ShowTable(platform, state.names.transfile.View(), state.Table);
    }
    // ---- end of the first wiring ----
    if (const std::optional<int> stop = ParseCommandLine(platform, words, state.names)) {
        return *stop;
    }
    if (!LoadTable(platform, state.names.transfile.View(), state.Table)) {
        return FileFailure(platform);
    }
    switch (OpenFiles(platform, state.stream, state.names.infile.View(),
                      state.names.outfile.View())) {
        case OpenResult::Opened: break;
        case OpenResult::Failed: return FileFailure(platform);
        case OpenResult::SameFile:
            WriteLine(platform, {"Infile and outfile are the same file: ",
                                 state.names.outfile.View()});
            return 1;
    }
    TranslateStream(platform, state.stream, state.Table);
    CloseFiles(platform, state.stream);
    if (platform.Pending().IsSet()) return FileFailure(platform);
    WriteLine(platform, {"Translation succesful!"});
    return 0;
}

}  // namespace mirvo
