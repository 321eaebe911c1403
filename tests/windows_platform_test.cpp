// The Windows platform's own rules: the command line split as the C runtime
// splits it, system errors as errno values, and the file calls on real
// files under wine.
#include <gtest/gtest.h>
