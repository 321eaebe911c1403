/* The floor of a translating run: the reads and writes a run of mirvo
 * makes, with no work between them. infile is read in 8192-byte blocks and
 * OUTSIZE bytes (infile's size when it is left out) are written in
 * 8192-byte writes, the last one the rest, spread over the reads as a
 * translation that makes OUTSIZE bytes of infile's size would write them:
 * open, read, write, close and, with OUTSIZE, one fstat for infile's size.
 * Without OUTSIZE, outfile is a copy of infile wherever every read but the
 * last gives a whole block (a regular file); with it, what the bytes are is
 * of no account. No checks: a yardstick for bench/bench.py, not a tool.
 *   floor INFILE OUTFILE [OUTSIZE] */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

enum { Block = 8192 };

static unsigned char block[Block];

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) return 1;
    long long outSize = -1, inSize = 0;
    if (argc > 3) {
        struct stat st;
        outSize = atoll(argv[3]);
        if (fstat(in, &st) == 0) inSize = st.st_size;
    }
    long long readTotal = 0, due = 0, written = 0;
    ssize_t n;
    while ((n = read(in, block, Block)) > 0) {
        readTotal += n;
        due = outSize < 0 ? readTotal : inSize > 0 ? readTotal * outSize / inSize : 0;
        for (; due - written >= Block; written += Block) {
            if (write(out, block, Block) != Block) return 1;
        }
    }
    if (n < 0) return 1;
    if (outSize >= 0) due = outSize;
    while (due > written) {
        const long long left = due - written;
        const size_t size = left < Block ? (size_t)left : Block;
        if (write(out, block, size) != (ssize_t)size) return 1;
        written += (long long)size;
    }
    return close(in) != 0 || close(out) != 0;
}
