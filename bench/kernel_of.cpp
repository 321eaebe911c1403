// kernel_of [-r] TRANSFILE...: for each table file, the kernel of the pass
// that this build of mirvo chooses for it on this machine, as the run
// chooses it (under the instruction-set cap of the environment, if one is
// set), so that bench/run can say what it timed; with -r, the kernel of the
// way back (and of --mend).
#include <cstdio>
#include <cstring>

#include "platform/PosixPlatform.h"
#include "stream/BackKernels.h"
#include "stream/Kernels.h"
#include "table/ReadBack.h"
#include "table/TableLoader.h"

int main(int argc, char** argv) {
    static mirvo::PosixPlatform platform(argv[0]);
    static mirvo::TranslationTable table;
    static mirvo::TableFileBuffer file;
    static mirvo::BackTable back;
    const bool reverse = argc > 1 && std::strcmp(argv[1], "-r") == 0;
    int status = 0;
    for (int i = reverse ? 2 : 1; i < argc; ++i) {
        if (mirvo::LoadTable(platform, argv[i], file, table)) {
            std::fprintf(stderr, "kernel_of: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        if (reverse) {
            back.Build(table);
            std::printf("%s %s\n", argv[i],
                        mirvo::KernelName(mirvo::ChooseBackKernel(back, mirvo::RunCpu())));
            continue;
        }
        std::printf(
            "%s %s\n", argv[i],
            mirvo::KernelName(mirvo::ChooseKernel(mirvo::PlanPass(table), mirvo::RunCpu())));
    }
    return status;
}
