#include "run/FindFiles.h"

#include "platform/FileExists.h"
#include "text/TextOps.h"

namespace mirvo {

void FindStandardStreams(Platform& platform, RunNames& names) {
    StreamFile& in = names.infile;
    StreamFile& out = names.outfile;
    in.isStandardStream = in.isStandardStream || platform.LeadsToStandardInput(in.name);
    out.isStandardStream = out.isStandardStream || platform.LeadsToStandardOutput(out.name);
}

std::optional<int> FindFiles(Platform& platform, const Messages& messages, RunNames& names,
                             NameStore& store) {
    if (!names.infile.isStandardStream && !FileExists(platform, names.infile.name)) {
        messages.Line({"File not found: ", names.infile.name});
        return 1;
    }
    return FindTable(platform, messages, names, store);
}

std::optional<int> FindTable(Platform& platform, const Messages& messages, RunNames& names,
                             NameStore& store) {
    if (FileExists(platform, names.transfile)) {
        messages.Note({"Using local translation file."});
        return std::nullopt;
    }
    const std::string_view programDirectory = SplitPath(platform.ProgramPath()).directory;
    if (!names.transfile.empty() &&
        store.tableBesideProgram.TryAssign({programDirectory, names.transfile}) &&
        FileExists(platform, store.tableBesideProgram.View())) {
        names.transfile = store.tableBesideProgram.View();
        return std::nullopt;
    }
    messages.Line({"No translation file found! Program aborted."});
    return 1;
}

}  // namespace mirvo
