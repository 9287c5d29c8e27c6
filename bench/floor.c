/* The floor: the least a process can do and still leave the fixed run's bytes behind. It writes
 * the run's exact standard output and report file, each in one write, and nothing else: what it
 * costs is the price of starting a C program and handing the kernel 3532 bytes, which is the
 * cost a run of pelvor is measured against.
 *
 * floor_bytes.h holds the two golden copies of the end-to-end tests as byte arrays; run.sh makes
 * it from them before it builds this file twice: cc -O2 -static, and with the package's build
 * flags, linked dynamically, each against the build of pelvor made the same way. */
#include <fcntl.h>
#include <unistd.h>

#include "floor_bytes.h"

static int writeWhole(int fd, const unsigned char* bytes, size_t size) {
    return write(fd, bytes, size) == (ssize_t)size;
}

int main(void) {
    /* Created when missing, cut to length 0 when present: every run replaces the file, as
     * pelvor's does. */
    int report = open("pelvor.doc", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (report < 0) {
        return 1;
    }
    if (!writeWhole(STDOUT_FILENO, screenBytes, sizeof screenBytes) ||
        !writeWhole(report, reportBytes, sizeof reportBytes)) {
        return 1;
    }
    return close(report) == 0 ? 0 : 1;
}
