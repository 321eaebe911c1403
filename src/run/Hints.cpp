#include "run/Hints.h"

#include "text/TextOps.h"

namespace mirvo {

void PointToHelp(Platform& platform, Reporter& report, const Options& options, const Step& step) {
    // Also when something of that name is there but cannot be read (a
    // directory -d): that was most likely meant as an option too.
    if (step.outcome != Outcome::InfileNotFound || options.ended || !LooksLikeOption(step.name)) {
        return;
    }
    report.Count(Messages(platform, true)
                     .Line({"No such option: ", step.name, " (mirvo --help lists the options)"}));
}

void PointToStandardInput(Platform& platform, Reporter& report) {
    report.Count(Messages(platform, true).Line({"(give - to read standard input)"}));
}

void WarnOfCutName(Platform& platform, Reporter& report, const RunNames& names) {
    if (!names.outfileDerived || names.outfile.isStandardStream) return;
    if (SplitPath(names.infile.name).name.size() <= SplitPath(names.outfile.name).name.size()) {
        return;
    }
    if (platform.LookAt(names.outfile.name).error != 0) return;
    report.Count(Messages(platform, true)
                     .Line({"Warning: ", names.outfile.name, " (the name of ", names.infile.name,
                            " cut short) is there already and is replaced."}));
}

}  // namespace mirvo
