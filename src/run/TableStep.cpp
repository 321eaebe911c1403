#include "run/TableStep.h"

#include "run/FindFiles.h"
#include "run/TableHint.h"
#include "run/TrapWarnings.h"
#include "table/TableLoader.h"

namespace mirvo {

bool TakeTable(Platform& platform, Reporter& report, RunNames& names, TableStepStore store,
               TranslationTable& table, TableTraps& traps) {
    const Step found = FindTable(platform, names, store.names, store.shipped);
    if (!report.Take(found)) {
        if (found.outcome == Outcome::NoTable && !names.transfile.empty()) {
            report.Count(WriteTableHint(platform, Messages(platform, true), names.base,
                                        names.transfile, store.shipped));
        }
        return false;
    }
    TrapDetector detector;
    if (const std::optional<IoFailure> failure =
            LoadTable(platform, names.transfile, store.names.tableFile, table, &detector)) {
        report.Take(failure->error == kTableTooLarge
                        ? Ended(Outcome::TableTooLarge, names.transfile)
                        : Failed(*failure));
        return false;
    }
    traps = detector.Traps();
    // The warnings go to standard error whatever the run's other lines'
    // channel: a table's mistakes are no part of what a script reads.
    report.Count(WarnOfTraps(Messages(platform, true), names.transfile, traps));
    return true;
}

}  // namespace mirvo
