// One line of a transfile as ParseTableLine (TableLoader.h) reads it: the
// source byte and the whole decoded replacement, of which the table keeps the
// first 50 bytes.
#pragma once

#include <cstdint>

#include "text/TextOps.h"

namespace mirvo {

struct TableLine {
    std::uint8_t source = 0;
    Text replacement;
};

}  // namespace mirvo
