#include "run/FindFiles.h"

#include "platform/FileExists.h"
#include "text/TextOps.h"

namespace mirvo {

// The reason goes with a refused infile where there is one to tell.
Step FindInfile(Platform& platform, const StreamFile& infile) {
    const Probe probe =
        infile.isStandardStream ? platform.ProbeStandardInput() : FileExists(platform, infile.name);
    switch (probe.answer) {
        case ProbeAnswer::Readable: return GoOn();
        case ProbeAnswer::Missing: return Ended(Outcome::InfileNotFound, infile.name);
        case ProbeAnswer::NotAFile:
        case ProbeAnswer::Unreadable: break;
    }
    // A file another program holds is there: it is in use, not missing.
    if (probe.error == kFileInUse)
        return Failed(IoFailure{IoOperation::Open, infile.name, probe.error});
    return Ended(Outcome::InfileNotFound, infile.name,
                 IoFailure{IoOperation::Open, infile.name, probe.error});
}

void FindStandardStreams(Platform& platform, RunNames& names) {
    StreamFile& in = names.infile;
    StreamFile& out = names.outfile;
    if (!in.isStandardStream && platform.LeadsToStandardInput(in.name)) {
        in.isStandardStream = true;
        if (names.outfileDerived) out = {kStandardStream, true};
    }
    out.isStandardStream = out.isStandardStream || platform.LeadsToStandardOutput(out.name);
}

namespace {

// Anything but a regular file or a directory is no table, and is not
// opened: a FIFO without a writer, or a device, would never end.
bool IsSpecial(Platform& platform, std::string_view name) {
    if (name.empty()) return false;
    const Result<FileFacts> looked = platform.LookAt(name);
    return looked.error == 0 && looked.value.kind == EntryKind::Other;
}

}  // namespace

Step FindTable(Platform& platform, RunNames& names, NameStore& store) {
    const auto unreadable = [](std::string_view name, const Probe& probe) {
        return Failed(IoFailure{IoOperation::Open, name, probe.error});
    };
    const auto special = [](std::string_view name) {
        return Failed(IoFailure{IoOperation::Open, name, kNotRegularFile});
    };
    if (IsSpecial(platform, names.transfile)) return special(names.transfile);
    const Probe local = FileExists(platform, names.transfile);
    if (local.answer == ProbeAnswer::Readable) return Ended(Outcome::LocalTable);
    if (local.answer == ProbeAnswer::Unreadable) return unreadable(names.transfile, local);
    const std::string_view programDirectory = SplitPath(platform.ProgramPath()).directory;
    if (names.transfile.empty() ||
        !store.tableBesideProgram.TryAssign({programDirectory, names.transfile})) {
        return Ended(Outcome::NoTable);
    }
    if (IsSpecial(platform, store.tableBesideProgram.View())) {
        return special(store.tableBesideProgram.View());
    }
    const Probe beside = FileExists(platform, store.tableBesideProgram.View());
    if (beside.answer == ProbeAnswer::Unreadable) {
        return unreadable(store.tableBesideProgram.View(), beside);
    }
    if (beside.answer != ProbeAnswer::Readable) return Ended(Outcome::NoTable);
    names.transfile = store.tableBesideProgram.View();
    return GoOn();
}

Step CheckOutfileIsNotTable(Platform& platform, const RunNames& names) {
    const Sameness sameness =
        names.outfile.isStandardStream
            ? platform.CompareWithName(platform.StandardOutput(), names.transfile)
            : platform.CompareNames(names.transfile, names.outfile.name);
    switch (sameness) {
        case Sameness::Different: return GoOn();
        case Sameness::Same: return Ended(Outcome::OutfileIsTable, names.outfile.name);
        case Sameness::Unknown: break;
    }
    return Ended(Outcome::CannotTellSame, names.outfile.name);
}

}  // namespace mirvo
