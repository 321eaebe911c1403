/* The floor of translating files in place safely: per file only the calls
 * that cannot be left out when the file replaced must be the file read,
 * with access never wider, LF to CR LF in a plain loop. The file's
 * directory is held open (each opened once, as mirvo holds them), the
 * file looked at and opened there without following a link, the new file
 * made there under a random name for its creator alone, given the file's
 * extended attributes (none here: one listing each) and mode, written, and
 * renamed over the file in that directory; every read until one gives 0
 * bytes. No error handling, no checks: a yardstick for bench/batch.py, not a
 * tool.
 *   replace_loop FILE... */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static unsigned char in[8192];
static unsigned char out[2 * 8192];
static char names[2][65536];

/* The directories held, by the names the files give them. */
static char heldNames[256][256];
static int heldHandles[256];
static int heldCount;

static int Directory(const char* name, size_t length) {
    for (int h = 0; h < heldCount; ++h) {
        if (strlen(heldNames[h]) == length && strncmp(heldNames[h], name, length) == 0) {
            return heldHandles[h];
        }
    }
    memcpy(heldNames[heldCount], name, length);
    heldNames[heldCount][length] = '\0';
    heldHandles[heldCount] =
        open(length ? heldNames[heldCount] : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return heldHandles[heldCount++];
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* slash = strrchr(argv[i], '/');
        const size_t length = slash ? (size_t)(slash - argv[i] + 1) : 0;
        const char* entry = argv[i] + length;
        const int directory = Directory(argv[i], length);
        struct stat st;
        fstatat(directory, entry, &st, AT_SYMLINK_NOFOLLOW);
        const int fd = openat(directory, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        fstat(fd, &st);
        uint64_t random;
        getrandom(&random, sizeof random, 0);
        char temporary[4200];
        snprintf(temporary, sizeof temporary, "%s.%016llx", entry, (unsigned long long)random);
        const int o = openat(directory, temporary,
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat made;
        fstat(o, &made);
        flistxattr(fd, names[0], sizeof names[0]);
        flistxattr(o, names[1], sizeof names[1]);
        fchmod(o, st.st_mode & 01777);
        ssize_t n;
        while ((n = read(fd, in, sizeof in)) > 0) {
            size_t fill = 0;
            for (ssize_t k = 0; k < n; ++k) {
                if (in[k] == '\n') out[fill++] = '\r';
                out[fill++] = in[k];
            }
            write(o, out, fill);
        }
        close(fd);
        close(o);
        renameat(directory, temporary, directory, entry);
    }
    return 0;
}
