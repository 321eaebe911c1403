// What a table's pass is made of, worked out once for the table: its plan
// and the kernel chosen for it, for every file a run translates with it.
#pragma once

#include "stream/Kernels.h"
#include "stream/PassPlan.h"
#include "table/TranslationTable.h"

namespace mirvo {

struct PassChoice {
    PassPlan plan;
    Kernel kernel = Kernel::PerByte;
};

// The plan of table and the fastest kernel for it on this processor, as
// capped by MIRVO_ISA.
PassChoice ChoosePass(const TranslationTable& table);

}  // namespace mirvo
