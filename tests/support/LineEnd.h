// The line end of the program's own lines on the system the tests run on,
// as a string literal to join with others. The usage screen and the
// original messages end in CR LF everywhere and are written out as such.
#pragma once

#ifdef _WIN32
#define EOL "\r\n"
#else
#define EOL "\n"
#endif
