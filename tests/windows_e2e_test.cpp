// The built program with what only Windows has: drive letters, backslashes,
// letter case, UTF-16 names.
#include <gtest/gtest.h>
