// The one shape of every step of a run (the command line, finding the files,
// loading the table, opening, the pass, closing): how it ended, the failure
// if any, and the exit status it gives. A Reporter turns each step into its
// message lines and keeps the run's status, so that a run over several files
// reports each the same way; a step with lines of its own (the table step's
// hints and traps, --show, the in-place driver's line a file) is handed the
// Reporter and writes them through it, so that each counts as the others.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "run/Messages.h"

namespace mirvo {

// How a step ended, and so what the run says of it.
enum class Outcome {
    GoOn,            // nothing to say; the next step follows
    LocalTable,      // "Using local translation file.", and the next step follows
    Usage,           // the usage screen
    Help,            // the help text
    LateTable,       // "Only the first word can name a table: " and the word
    OptionsFirst,    // "Options come first: " and the option word after the first word
    NoSuchOption,    // "No such option: " and the word
    Version,         // the version line
    NoInfile,        // "No file to translate!"
    TooMany,         // "Too many arguments: " and the first word too many
    InfileNotFound,  // "File not found: " and infile; why it cannot be opened, if it exists
    NoTable,         // "No translation file found! Program aborted."
    TableTooLarge,   // "Translation file too large: " and the table file
    TableMissing,    // -t without the name of a table
    TableTwice,      // "Only one of -t and @ can name the table: " and the word
    SameFile,        // "Infile and outfile are the same file: " and outfile
    CannotTellSame,  // "Cannot tell whether infile and outfile are the same file: " and outfile
    OutfileIsTable,  // "Outfile is the translation file: " and outfile
    Failed,          // the line of the failed call
    OutputLost,      // "Write error on standard output." (the table inspector)
    NotTranslated,   // "Not translated: ", the file and why (in place)
    LeftAlone,       // the same, for a file held back for what it holds: status 0
    NotReplaced,     // "Not translated: ", the file, and the replacement that could not be made
    Translated,      // "Translation succesful!"
    CannotReadBack,  // "Cannot read the table back: ", the table and why (-r, --mend)
    Unmatched,       // "Cannot translate back: ", the file and why (-r)
    ReadsBack,       // "Can be read back: " and the table (--check -r)
    // "No outfile can be derived from a pipe: give outfile"
    PipeNeedsOutfile,
    // "No outfile can be derived from an alternate data stream: give outfile"
    StreamNeedsOutfile,
};

struct [[nodiscard]] Step {
    Outcome outcome = Outcome::GoOn;
    // The word or file its line names.
    std::string_view name;
    // Failed: the failed call. InfileNotFound: why an infile that is there
    // cannot be opened, when it is.
    std::optional<IoFailure> failure;
    int status = 0;
    // NotTranslated, LeftAlone: the rule that refused the file.
    // CannotReadBack, Unmatched: what stands in the way.
    std::string_view why;

    bool GoesOn() const { return outcome == Outcome::GoOn || outcome == Outcome::LocalTable; }
};

// A step that ended so, with the status that ending gives: 0 for the ones
// that go on, the screens and a translation, 1 for every other.
Step Ended(Outcome outcome, std::string_view name = {},
           std::optional<IoFailure> failure = std::nullopt);
inline Step GoOn() {
    return Ended(Outcome::GoOn);
}
inline Step Failed(const IoFailure& failure) {
    return Ended(Outcome::Failed, failure.file, failure);
}

// The message lines of a run and its exit status.
class Reporter {
   public:
    // Messages go to standard output, or to standard error when the
    // translation (or the table shown) goes to standard output.
    Reporter(Platform& platform, bool toStandardError)
        : platform_(platform), toStandardError_(toStandardError) {}

    void SendToStandardError(bool toStandardError) { toStandardError_ = toStandardError; }
    // A quiet run (--quiet, --in-place) leaves out the lines that tell how it
    // goes, "Using local translation file." and "Translation succesful!";
    // every line of a failure stays, on standard error, so that standard
    // output holds only data.
    void Quiet(bool quiet) { quiet_ = quiet; }

    // Writes the lines of step and takes its status; true when the run goes
    // on. A line says why an infile that is there cannot be opened on
    // standard error whatever the channel of the others.
    bool Take(const Step& step);
    // A line of the run's own (a warning or a failure), counted as the
    // others are.
    void Line(std::span<const std::string_view> texts) {
        CountOnChannel(ChannelFor(true).Line(texts), ToStandardError(true));
    }
    // Where the run's lines go now, for lines written elsewhere; Count takes
    // whether they were all written.
    Messages Channel() const { return Messages(platform_, toStandardError_); }
    void Count(bool written) { linesLost_ = linesLost_ || !written; }
    // The same for a line on the run's own channel. When that is standard
    // output and a line is lost there, standard error says so, once: a run
    // whose messages vanish must not end in silence.
    void CountOnChannel(bool written) { CountOnChannel(written, toStandardError_); }

    // The highest status of the steps taken, or 1 when any line could not be
    // written: a lost message is a failed run, though a translation it
    // follows stands.
    int Status() const { return linesLost_ && status_ == 0 ? 1 : status_; }

   private:
    // Whether a line goes to standard error: a failure's line does in a
    // quiet run.
    bool ToStandardError(bool failure) const { return toStandardError_ || (quiet_ && failure); }
    Messages ChannelFor(bool failure) const {
        return Messages(platform_, ToStandardError(failure));
    }
    void CountOnChannel(bool written, bool onStandardError);

    Platform& platform_;
    bool toStandardError_;
    bool quiet_ = false;
    int status_ = 0;
    bool linesLost_ = false;
    bool lossTold_ = false;
};

}  // namespace mirvo
