// The pair table's block code: building the table in the pass's scratch
// when a pass first asks for it, and putting a block out through it, pair by
// pair. The table itself is in stream/PairTable.h.
#pragma once

#include <cstdint>
#include <span>

#include "stream/PairTable.h"

namespace mirvo {

struct PassContext;

namespace kernels {

// The pair table in the pass's scratch, built from the pass's table when
// first asked for.
const PairTable& BuiltPairTable(const PassContext& pass);

// Translates in through pairs, writing every block that fills; false once a
// write has failed. Where every byte below 0x80 stays, windows of 8 such
// bytes go out whole.
bool PutPairs(const PairTable& pairs, const PassContext& pass, std::span<const std::uint8_t> in);

}  // namespace kernels
}  // namespace mirvo
