/*
 * Turns the way one file ended into what the user is told. StepOf maps the stop to an outcome for
 * the report and adds the reason, taking most texts from the Why functions. ReportChecked serves
 * --check: it switches on such a step, writes a line or hands the step to the reporter, and
 * returns the status for that file.
 */
#include "run/inplace/Outcomes.h"

#include "run/NumberText.h"

namespace mirvo {

namespace {

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// Unkept gains one.
std::string_view WhyUnkept(Unkept unkept) {
    switch (unkept) {
        case Unkept::Owner: return "cannot keep its owner";
        case Unkept::Group: return "cannot keep its group";
        case Unkept::AccessList: return "cannot keep its access control list";
        case Unkept::Attributes: return "cannot keep its extended attributes";
        case Unkept::Mode: return "cannot keep its permission bits";
        case Unkept::Nothing: break;
    }
    return {};
}

std::string_view WhyForeseen(Platform& platform, Foreseen foreseen) {
    switch (foreseen) {
        case Foreseen::DirectoryUnwritable: return "its directory may not be written to";
        case Foreseen::ReadOnlyMount: return platform.Reason(EROFS);
        case Foreseen::Immutable: return "it is immutable";
        case Foreseen::AppendOnly: return "it is append-only";
        // Shares its words with WhyUnkept, so that --check foretells a refusal in the terms -i
        // would use.
        case Foreseen::Owner: return WhyUnkept(Unkept::Owner);
        case Foreseen::Group: return WhyUnkept(Unkept::Group);
        case Foreseen::Nothing: break;
    }
    return {};
}

// The stops that only break are those StepOf answers before it calls this. A new stop needs a text
// here or a branch there, or its refusal is reported with an empty reason.
std::string_view Why(Platform& platform, const FileOutcome& outcome) {
    switch (outcome.stop) {
        case InPlaceStop::StandardStream: return "standard input is no file to replace";
        case InPlaceStop::Directory: return platform.Reason(EISDIR);
        case InPlaceStop::NotRegular: return "not a regular file";
        case InPlaceStop::OtherLinks: return "it has other names, which would keep the old bytes";
        case InPlaceStop::TableFile: return "it is the translation table";
        case InPlaceStop::Repeated: return "translated already in this run, under another name";
        case InPlaceStop::GivenTwice: return "given twice";
        case InPlaceStop::Moved: return "replaced by another file while it was looked at";
        case InPlaceStop::Changed: return "changed while it was translated";
        case InPlaceStop::Foreseen: return WhyForeseen(platform, outcome.foreseen);
        case InPlaceStop::ForeignLink: return "a link of another user";
        case InPlaceStop::HeldBack:
        case InPlaceStop::Unmatched:
        case InPlaceStop::NothingBack: break;
        case InPlaceStop::Unkept: return WhyUnkept(outcome.unkept);
        case InPlaceStop::Done:
        case InPlaceStop::NotFound:
        case InPlaceStop::Failed: break;
    }
    return {};
}

}  // namespace

Step StepOf(Platform& platform, std::string_view name, const FileOutcome& outcome,
            std::string_view heldBack) {
    switch (outcome.stop) {
        case InPlaceStop::Done: return GoOn();
        case InPlaceStop::NotFound: return Ended(Outcome::InfileNotFound, name);
        case InPlaceStop::Failed:
            // A stop of Failed must come with failure set, as it is dereferenced unchecked.
            if (outcome.failure->operation == IoOperation::CreateReplacement) {
                return Ended(Outcome::NotReplaced, name, outcome.failure);
            }
            return Failed(*outcome.failure);
        default: break;
    }
    if (outcome.stop == InPlaceStop::Unmatched) {
        // Takes its reason from heldBack as HeldBack does, but has an outcome of its own:
        // ReportChecked counts it as trouble, while a file left alone keeps kNoChange.
        Step stopped = Ended(Outcome::Unmatched, name);
        stopped.why = heldBack;
        return stopped;
    }
    if (outcome.stop == InPlaceStop::NothingBack) {
        Step held = Ended(Outcome::LeftAlone, name);
        held.why = "nothing to read back or to mend";
        return held;
    }
    if (outcome.stop == InPlaceStop::HeldBack) {
        // What the file holds says why; it is no failure of the run.
        Step held = Ended(Outcome::LeftAlone, name);
        held.why = heldBack;
        return held;
    }
    Step refused = Ended(Outcome::NotTranslated, name);
    refused.why = Why(platform, outcome);
    return refused;
}

// The count is read only when the step is GoOn. With changed 3 and bytes 120 the line ends in "3
// of 120 bytes would change" and the status is kWouldChange.
int ReportChecked(Platform& platform, Reporter& report, std::string_view name, const Step& step,
                  const ChangeCount& counted) {
    const Messages out(platform, false);
    bool written = true;
    int status = kNoChange;
    switch (step.outcome) {
        case Outcome::GoOn:
            if (counted.changed == 0) {
                written = out.Line({name, ": no byte would change"});
            } else {
                const Number changed(counted.changed);
                const Number bytes(counted.bytes);
                written = out.Line(
                    {name, ": ", changed.View(), " of ", bytes.View(), " bytes would change"});
                status = kWouldChange;
            }
            break;
        case Outcome::LeftAlone:
            written = out.Line({name, ": would be left alone (", step.why, ")"});
            break;
        case Outcome::NotTranslated:
            // The same words as for LeftAlone, but this file was refused, not passed over for what
            // it holds, so the status differs.
            written = out.Line({name, ": would be left alone (", step.why, ")"});
            status = kTrouble;
            break;
        default:
            // Not found, or a file call failed: said as -i says it.
            report.Take(step);
            status = kTrouble;
            break;
    }
    // A result that could not be written outranks kNoChange and kWouldChange, since the status
    // would otherwise vouch for a line nobody got. The default branch leaves written true, so its
    // failure is not counted here again.
    if (!written) {
        report.Count(false);
        status = kTrouble;
    }
    return status;
}

}  // namespace mirvo
