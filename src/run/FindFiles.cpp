#include "run/FindFiles.h"

#include <algorithm>

#include "platform/FileExists.h"
#include "run/TableHint.h"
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
    // Comes after the derived outfile is settled: one already marked is not asked about again.
    out.isStandardStream = out.isStandardStream || platform.LeadsToStandardOutput(out.name);
}

namespace {

// Anything but a regular file or a directory is no table, and is not
// opened: a FIFO without a writer, or a device, would never end. A name of
// blanks is never probed: at most it is looked at, for such a file.
Probe FindTableFile(Platform& platform, std::string_view name) {
    if (!std::all_of(name.begin(), name.end(), [](char c) { return c == ' '; })) {
        return platform.ProbeTable(name);
    }
    if (name.empty()) return {};
    const Result<FileFacts> looked = platform.LookAt(name);
    if (looked.error == 0 && looked.value.kind == EntryKind::Other) {
        return {ProbeAnswer::Unreadable, kNotRegularFile};
    }
    return {};
}

}  // namespace

Step FindTable(Platform& platform, RunNames& names, NameStore& store, TableFiles& shipped) {
    const auto unreadable = [](std::string_view name, const Probe& probe) {
        return Failed(IoFailure{IoOperation::Open, name, probe.error});
    };
    const Probe local = FindTableFile(platform, names.transfile);
    if (local.answer == ProbeAnswer::Readable) return Ended(Outcome::LocalTable);
    if (local.answer == ProbeAnswer::Unreadable) return unreadable(names.transfile, local);
    if (names.transfile.empty()) return Ended(Outcome::NoTable);
    // Then the user's own directory, whose tables are not announced, and
    // beside the program.
    const std::string_view programDirectory = SplitPath(platform.ProgramPath()).directory;
    const struct {
        std::string_view directory;
        FormedName& name;
    } places[] = {{platform.UserTableDirectory(), store.tableOfUser},
                  {programDirectory, store.tableBesideProgram}};
    for (const auto& place : places) {
        if (place.directory.empty() && &place.name == &store.tableOfUser) continue;
        if (!place.name.TryAssign({place.directory, names.transfile})) continue;
        const std::string_view name = place.name.View();
        const Probe probe = FindTableFile(platform, name);
        if (probe.answer == ProbeAnswer::Unreadable) return unreadable(name, probe);
        if (probe.answer != ProbeAnswer::Readable) continue;
        names.transfile = name;
        return GoOn();
    }
    // A name the code page goes by elsewhere, or a shipped table's own in
    // other letters, takes the shipped table.
    if (platform.ProgramPath().empty() || shipped.Gather(platform, programDirectory) != 0) {
        return Ended(Outcome::NoTable);
    }
    const std::string_view known = TableKnownAs(names.base, shipped);
    if (known.empty() || !store.tableBesideProgram.TryAssign({programDirectory, known})) {
        return Ended(Outcome::NoTable);
    }
    names.transfile = store.tableBesideProgram.View();
    return GoOn();
}

Step CheckOutfileIsNotTable(Platform& platform, const RunNames& names) {
    // Standard output may have no usable name, so its open handle is compared instead.
    const Sameness sameness =
        names.outfile.isStandardStream
            ? platform.CompareWithName(platform.StandardOutput(), names.transfile)
            : platform.CompareNames(names.transfile, names.outfile.name);
    switch (sameness) {
        case Sameness::Different: return GoOn();
        case Sameness::Same: return Ended(Outcome::OutfileIsTable, names.outfile.name);
        case Sameness::Unknown: break;
    }
    // Without a certain answer the run stops, rather than risk overwriting the table.
    return Ended(Outcome::CannotTellSame, names.outfile.name);
}

}  // namespace mirvo
