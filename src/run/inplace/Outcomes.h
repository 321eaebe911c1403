// How the work on one file ended, and what the run says of it: under -i a
// line of a file that was not translated; under --check one line a file,
// "NAME: N of M bytes would change", "NAME: no byte would change" or "NAME:
// would be left alone (why)", with a status as diff gives it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/IoFailure.h"
#include "platform/Platform.h"
#include "run/Step.h"
#include "stream/Stream.h"

namespace mirvo {

// What stopped the translation of one file, when it was not translated.
enum class InPlaceStop {
    Done,
    NotFound,
    StandardStream,  // "-"
    Directory,
    NotRegular,  // a FIFO, a device, a socket
    OtherLinks,  // its other names would keep the old bytes
    TableFile,
    Repeated,     // made by this run: given before under another name
    GivenTwice,   // made by this run: given before under this name
    Moved,        // replaced by another file while it was looked at
    Changed,      // written to while it was translated
    Foreseen,     // --check: -i would be refused for what foreseen says
    HeldBack,     // what the guard leaves alone (stream/guard/FileGuard.h); no failure
    ForeignLink,  // a link of neither the user nor the file's owner
    Unkept,       // the replacement could not be given unkept
    Failed,       // a file call failed; failure says which
    Unmatched,    // -r: a byte that no entry matches (the store's why says where)
    NothingBack,  // -r, --mend: nothing to read back or to mend; no failure
};

struct [[nodiscard]] FileOutcome {
    InPlaceStop stop = InPlaceStop::Done;
    std::optional<IoFailure> failure;
    // A replacement that could not be removed after a failure, and why.
    std::optional<IoFailure> leftOver;
    // Unkept: what the replacement could not be given.
    Unkept unkept = Unkept::Nothing;
    // Foreseen: why -i would be refused.
    Foreseen foreseen = Foreseen::Nothing;
    // Done under --check: the bytes read and those the table would change.
    ChangeCount counted;
};

inline FileOutcome Refused(InPlaceStop stop) {
    FileOutcome outcome;
    outcome.stop = stop;
    return outcome;
}

inline FileOutcome FailedAt(IoOperation operation, std::string_view name, int error) {
    FileOutcome outcome;
    outcome.stop = InPlaceStop::Failed;
    outcome.failure = IoFailure{operation, name, error};
    return outcome;
}

inline FileOutcome Unkeeping(Unkept unkept) {
    FileOutcome outcome;
    outcome.stop = InPlaceStop::Unkept;
    outcome.unkept = unkept;
    return outcome;
}

// A failure that letting go of the directories held may mend: no descriptor
// was left for an open.
inline bool OutOfDescriptors(const FileOutcome& outcome) {
    return outcome.stop == InPlaceStop::Failed &&
           (outcome.failure->error == EMFILE || outcome.failure->error == ENFILE);
}

// The step of one file, Done or not; heldBack is the guard's why for a file
// held back for what it holds, or where the way back stopped.
Step StepOf(Platform& platform, std::string_view name, const FileOutcome& outcome,
            std::string_view heldBack);

// The statuses of a check, as diff gives them.
inline constexpr int kNoChange = 0;
inline constexpr int kWouldChange = 1;
inline constexpr int kTrouble = 2;

// The line of one file of a check, from the step -i would have come to (the
// file's, or GoOn with what the counting pass found); its status.
int ReportChecked(Platform& platform, Reporter& report, std::string_view name, const Step& step,
                  const ChangeCount& counted);

}  // namespace mirvo
