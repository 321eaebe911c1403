/* The floor of translating files in place: per file only the calls that
 * cannot be left out (open, fstat, read, create the new file with its mode,
 * write, close both, rename over the file), LF to CR LF in a plain loop.
 * No error handling, no checks: a yardstick for bench/batch.py, not a tool.
 *   replace_loop FILE... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned char in[8192];
static unsigned char out[2 * 8192];

int main(int argc, char** argv) {
    umask(0);
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY);
        struct stat st;
        fstat(fd, &st);
        char temporary[4200];
        snprintf(temporary, sizeof temporary, "%s.tmp", argv[i]);
        const int o = open(temporary, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
        ssize_t n;
        while ((n = read(fd, in, sizeof in)) > 0) {
            size_t fill = 0;
            for (ssize_t k = 0; k < n; ++k) {
                if (in[k] == '\n') out[fill++] = '\r';
                out[fill++] = in[k];
            }
            write(o, out, fill);
            if (n < (ssize_t)sizeof in) break;
        }
        close(fd);
        close(o);
        rename(temporary, argv[i]);
    }
    return 0;
}
