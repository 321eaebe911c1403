// mirvo [options] [@transfile] infile [outfile], mirvo --in-place [@transfile] FILE...
#include "platform/PosixPlatform.h"
#include "run/Run.h"

int main(int argc, char** argv) {
    static mirvo::PosixPlatform platform(argc > 0 ? argv[0] : nullptr);
    // Zero bytes in static storage, as the system hands them over: nothing
    // of it is set before the run uses it.
    static constinit mirvo::RunState state;
    return mirvo::RunProgram(platform, state, mirvo::Words(argc, argv));
}
