// What every kernel of the pass works with, in one struct, and the one
// signature of a kernel's block function.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Platform.h"
#include "stream/PassPlan.h"
#include "stream/StreamState.h"
#include "table/TranslationTable.h"

namespace mirvo {

struct PassContext {
    const PassPlan& plan;
    const TranslationTable& table;
    Platform& platform;
    StreamState& state;
};

// A block function translates in, which is InBuffer from BufPos up to
// BytesRead, into OutBuffer, writing every block that fills; false once a
// write has failed. It is called once a block and may choose its method per
// block.
using BlockFunction = bool (*)(const PassContext& pass, std::span<const std::uint8_t> in);

}  // namespace mirvo
