// mirvo [options] [@transfile] infile [outfile], mirvo --in-place [@transfile] FILE...
#include "platform/PosixPlatform.h"
#include "run/Run.h"

int main(int argc, char** argv) {
    static mirvo::PosixPlatform platform(argc > 0 ? argv[0] : nullptr);
    static mirvo::RunState state;
    return mirvo::RunProgram(platform, state, mirvo::Words(argc, argv));
}
