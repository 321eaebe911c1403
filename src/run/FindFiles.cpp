#include "run/FindFiles.h"

#include "platform/FileExists.h"
#include "run/TableHint.h"
#include "text/TextOps.h"

namespace mirvo {

namespace {

// An infile that is missing, or there and not to be read, stops the run
// before anything else is looked at; the reason goes with it where there is
// one to tell.
Step FindInfile(Platform& platform, const StreamFile& infile) {
    const Probe probe =
        infile.isStandardStream ? platform.ProbeStandardInput() : FileExists(platform, infile.name);
    switch (probe.answer) {
        case ProbeAnswer::Readable: return GoOn();
        case ProbeAnswer::Missing: return Ended(Outcome::InfileNotFound, infile.name);
        case ProbeAnswer::NotAFile:
        case ProbeAnswer::Unreadable: break;
    }
    return Ended(Outcome::InfileNotFound, infile.name,
                 IoFailure{IoOperation::Open, infile.name, probe.error});
}

}  // namespace

void FindStandardStreams(Platform& platform, RunNames& names) {
    StreamFile& in = names.infile;
    StreamFile& out = names.outfile;
    if (!in.isStandardStream && platform.LeadsToStandardInput(in.name)) {
        in.isStandardStream = true;
        if (names.outfileDerived) out = {kStandardStream, true};
    }
    out.isStandardStream = out.isStandardStream || platform.LeadsToStandardOutput(out.name);
}

Step FindFiles(Platform& platform, RunNames& names, NameStore& store) {
    if (Step infile = FindInfile(platform, names.infile); !infile.GoesOn()) return infile;
    return FindTable(platform, names, store);
}

// Anything but a regular file or a directory is no table, and is not
// opened: a FIFO without a writer, or a device, would never end.
bool IsSpecial(Platform& platform, std::string_view name) {
    if (name.empty()) return false;
    const Result<FileFacts> looked = platform.LookAt(name);
    return looked.error == 0 && looked.value.kind == EntryKind::Other;
}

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

bool TakeTableLookup(Platform& platform, Reporter& report, const RunNames& names, const Step& step,
                     TableFiles& shipped) {
    const bool goesOn = report.Take(step);
    // A base name too long to form any file name leaves nothing to name.
    if (step.outcome == Outcome::NoTable && !names.transfile.empty()) {
        report.Count(WriteTableHint(platform, Messages(platform, true), names.base, names.transfile,
                                    shipped));
    }
    return goesOn;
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
