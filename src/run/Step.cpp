/*
 * Gives each ending of a step its exit status and its message lines. Ended makes the step, and
 * Reporter::Take folds its status into the run's, picks the channel by whether it failed, and
 * writes the lines its outcome calls for. The result of each write goes to Count or
 * CountOnChannel, so that a lost line shows later in Status().
 */
#include "run/Step.h"

#include <algorithm>

#include "run/HelpText.h"

namespace mirvo {

Step Ended(Outcome outcome, std::string_view name, std::optional<IoFailure> failure) {
    // An outcome not listed as a success below falls to the default and gives 1, so a new one that
    // should end with 0 must be added to the list.
    bool success = false;
    switch (outcome) {
        case Outcome::GoOn:
        case Outcome::LocalTable:
        case Outcome::Usage:
        case Outcome::Help:
        case Outcome::Version:
        case Outcome::LeftAlone:
        case Outcome::ReadsBack:
        case Outcome::Translated: success = true; break;
        default: break;
    }
    // The name is a view, so the text behind it must outlive the step. The last member, why,
    // starts empty: an outcome whose line prints it needs it set on the step afterwards.
    return {outcome, name, failure, success ? 0 : 1, {}};
}

void Reporter::CountOnChannel(bool written, bool onStandardError) {
    Count(written);
    // A line lost on standard error has no other channel to be told on; it is counted and nothing
    // more.
    if (written || onStandardError || lossTold_) return;
    lossTold_ = true;
    const std::string_view parts[] = {"Write error on standard output."};
    // The result can be dropped, since the loss that led here is already counted.
    static_cast<void>(Messages(platform_, true).Line(parts));
}

// The result says whether the next step may follow, not whether this one succeeded: Translated has
// status 0 and still gives false, as it ends the run.
bool Reporter::Take(const Step& step) {
    // Taking the highest keeps an earlier failure: statuses 0, 1, 0 leave 1.
    status_ = std::max(status_, step.status);
    const bool failure = step.status != 0;
    const Messages messages = ChannelFor(failure);
    const auto line = [&](std::initializer_list<std::string_view> texts) {
        // Asked with the same failure flag that chose the channel above, so that a loss is told of
        // the stream really written to.
        CountOnChannel(messages.Line(texts), ToStandardError(failure));
    };
    // The usage screen and the lines of the original command line.
    const auto formatLine = [&](std::initializer_list<std::string_view> texts) {
        CountOnChannel(messages.FormatLine(texts), ToStandardError(failure));
    };
    switch (step.outcome) {
        case Outcome::GoOn: break;
        case Outcome::LocalTable:
            if (!quiet_) formatLine({"Using local translation file."});
            break;
        case Outcome::Usage:
            for (const std::string_view text : UsageLines()) formatLine({text});
            break;
        case Outcome::Help:
            for (const std::string_view text : HelpLines()) line({text});
            break;
        case Outcome::LateTable:
            line({"Only the first word can name a table: ", step.name,
                  " (a file of that name is ./", step.name, ")"});
            break;
        case Outcome::OptionsFirst:
            line({"Options come first: ", step.name, " (a file of that name is ./", step.name,
                  " or follows --)"});
            break;
        case Outcome::NoSuchOption:
            line({"No such option: ", step.name, " (mirvo --help lists the options)"});
            break;
        case Outcome::Version: line({"mirvo " MIRVO_VERSION}); break;
        case Outcome::NoInfile: formatLine({"No file to translate!"}); break;
        case Outcome::TooMany: line({"Too many arguments: ", step.name}); break;
        case Outcome::InfileNotFound:
            formatLine({"File not found: ", step.name});
            // Count and not CountOnChannel: this line goes to standard error even when the run's
            // channel is standard output, and its loss must not be told as a write error there.
            if (step.failure) Count(Messages(platform_, true).Failure(*step.failure));
            break;
        case Outcome::NoTable: formatLine({"No translation file found! Program aborted."}); break;
        case Outcome::TableMissing:
            line({"-t (--table) needs the name of a table after it."});
            break;
        case Outcome::TableTwice:
            line({"Only one of -t and @ can name the table: ", step.name});
            break;
        case Outcome::TableTooLarge: line({"Translation file too large: ", step.name}); break;
        case Outcome::SameFile: line({"Infile and outfile are the same file: ", step.name}); break;
        case Outcome::CannotTellSame:
            line({"Cannot tell whether infile and outfile are the same file: ", step.name});
            break;
        case Outcome::OutfileIsTable: line({"Outfile is the translation file: ", step.name}); break;
        case Outcome::PipeNeedsOutfile:
            line({"No outfile can be derived from a pipe: give outfile"});
            break;
        case Outcome::StreamNeedsOutfile:
            line({"No outfile can be derived from an alternate data stream: give outfile"});
            break;
        case Outcome::Failed:
            if (step.failure) {
                CountOnChannel(messages.Failure(*step.failure), ToStandardError(failure));
            }
            break;
        case Outcome::OutputLost: line({"Write error on standard output."}); break;
        // "succesful" is spelled so on purpose: scripts compare this line.
        case Outcome::Translated:
            if (!quiet_) formatLine({"Translation succesful!"});
            break;
        case Outcome::NotReplaced:
            if (step.failure) {
                // The line is made from the failure: step.name is the file left as it was,
                // failure->file the one that could not be created.
                line({"Not translated: ", step.name, " (cannot create ", step.failure->file, ": ",
                      platform_.Reason(step.failure->error), ")"});
            }
            break;
        case Outcome::NotTranslated:
        // Same words, but in a quiet run not always the same channel: NotTranslated has status 1
        // and moves to standard error, while LeftAlone has 0 and stays on the run's own.
        case Outcome::LeftAlone: line({"Not translated: ", step.name, " (", step.why, ")"}); break;
        case Outcome::CannotReadBack:
            line({"Cannot read the table back: ", step.name, " (", step.why, ")"});
            break;
        case Outcome::Unmatched:
            line({"Cannot translate back: ", step.name, " (", step.why, ")"});
            break;
        case Outcome::ReadsBack: line({"Can be read back: ", step.name}); break;
    }
    return step.GoesOn();
}

}  // namespace mirvo
