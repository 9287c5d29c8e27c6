/* The replay: the system calls that pelvor's observable behaviour requires of the fixed run, in
 * the same literal form and with the same bytes, and nothing computed. What it costs is the least
 * a run that keeps every promise of pelvor's can cost; pelvor's time over the replay's is the
 * price of its own work.
 *
 * The calls, in pelvor's order:
 * - one poll of the standard handles, which answers POLLNVAL for a closed one, and each closed
 *   one filled with the null device (none is closed in the timed runs), that no file the run or
 *   the pause's command opens takes a standard handle's place;
 * - the floating-point traps armed (no system call) and the SIGFPE handler set, that a trap ends
 *   the run with its report;
 * - SIGPIPE and SIGXFSZ ignored, that a write past a dead pipe or the size limit fails with an
 *   error that is reported instead of killing the run; SIGINT, SIGTERM and SIGHUP caught, that
 *   the end of the run keeps the report file whole; one call each, which also gives the old
 *   disposition, with the three blocked while they are set;
 * - the report file created with O_EXCL and locked; over an existing file (which the timed runs
 *   never meet) looked at, opened without truncating it, locked and cut;
 * - one write per screen record as it is completed (the advance and the text), the pause's line
 *   end and prompt, the test of what standard input is and a read of the reply, the stop's line
 *   end and message, the end of the run's CR LF;
 * - the report file in 1024-byte blocks as the buffer fills, the last part block and the close
 *   at the end of the run;
 * - the end by _exit, as pelvor ends.
 *
 * replay_bytes.h (bench/replay_bytes.py) holds the golden bytes, the sizes of the screen's writes
 * and where the blocks and the pause fall among them. run.sh builds this file twice: cc -O2
 * -static, against which the static build is measured, and with the package's build flags,
 * against which the package is. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#if defined(__x86_64__)
#include <xmmintrin.h>
#else
#include <fenv.h>
#endif

#include "replay_bytes.h"

enum { blockSize = 1024, replySize = 128 };

static volatile sig_atomic_t taken;

static void onTrap(int signal, siginfo_t* info, void* context) {
    (void)info;
    (void)context;
    _exit(128 + signal);
}

static void onTermination(int signal) {
    taken = signal;
}

/* Invalid operation, division by zero and overflow trap, from a clean state. As pelvor does, but
 * without the math library, which pelvor's builds do not load either: the flags' own instructions
 * on x86-64. */
static void armTraps(void) {
#if defined(__x86_64__)
    unsigned short control;
    __asm__ volatile("fnclex\n\tfnstcw %0" : "=m"(control));
    control &= (unsigned short)~0x0D; /* x87: invalid, zero divide, overflow unmasked */
    __asm__ volatile("fldcw %0" : : "m"(control));
    _mm_setcsr((_mm_getcsr() & ~0x3Fu) &
               ~(unsigned)(_MM_MASK_INVALID | _MM_MASK_DIV_ZERO | _MM_MASK_OVERFLOW));
#else
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
}

/* A closed standard handle is filled with the null device, opened the other way round and not
 * blocking, and kept only where it is the null device on that very descriptor. */
static void guardStandardHandles(void) {
    struct pollfd handles[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (poll(handles, 3, 0) < 0) {
        return;
    }
    for (size_t i = 0; i < sizeof handles / sizeof handles[0]; ++i) {
        if ((handles[i].revents & POLLNVAL) == 0) {
            continue;
        }
        const int flags =
            (handles[i].fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_NOCTTY;
        const int fd = open("/dev/null", flags, 0);
        struct stat st;
        if (fd == handles[i].fd && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
            major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) {
            continue;
        }
        if (fd >= 0) {
            close(fd);
        }
    }
}

static void setDispositions(void) {
    struct sigaction trap = {0};
    trap.sa_sigaction = onTrap;
    trap.sa_flags = SA_SIGINFO;
    sigemptyset(&trap.sa_mask);
    sigaction(SIGFPE, &trap, NULL);

    struct sigaction ignore = {0};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old;
    sigaction(SIGPIPE, &ignore, &old);
    sigaction(SIGXFSZ, &ignore, &old);

    struct sigaction catch = {0};
    catch.sa_handler = onTermination;
    catch.sa_flags = SA_NODEFER;
    sigemptyset(&catch.sa_mask);
    const int caught[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t these;
    sigset_t before;
    sigemptyset(&these);
    for (size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i) {
        sigaddset(&these, caught[i]);
    }
    sigprocmask(SIG_BLOCK, &these, &before);
    for (size_t i = 0; i < sizeof caught / sizeof caught[0]; ++i) {
        if (sigaction(caught[i], &catch, &old) == 0 && old.sa_handler == SIG_IGN) {
            sigaction(caught[i], &old, NULL);
        }
    }
    sigprocmask(SIG_SETMASK, &before, NULL);
}

static int openReport(void) {
    const int fd = open("pelvor.doc", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        return flock(fd, LOCK_EX | LOCK_NB) == 0 ? fd : -1;
    }
    struct stat st;
    if (errno != EEXIST || stat("pelvor.doc", &st) != 0) {
        return -1;
    }
    const int old = open("pelvor.doc", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (old < 0 || flock(old, LOCK_EX | LOCK_NB) != 0 || ftruncate(old, 0) != 0) {
        return -1;
    }
    return old;
}

static int writeWhole(int fd, const unsigned char* bytes, size_t size) {
    return write(fd, bytes, size) == (ssize_t)size;
}

int main(void) {
    guardStandardHandles();
    armTraps();
    setDispositions();
    const int report = openReport();
    if (report < 0) {
        _exit(1);
    }
    const unsigned char* screen = screenBytes;
    size_t block = 0;
    const size_t blocks = sizeof blockAfter / sizeof blockAfter[0];
    for (size_t i = 0; i < sizeof screenWrites / sizeof screenWrites[0]; ++i) {
        if (!writeWhole(STDOUT_FILENO, screen, screenWrites[i])) {
            _exit(1);
        }
        screen += screenWrites[i];
        if (i == pauseAfter) {
            struct stat st;
            char reply[replySize];
            if (fstat(STDIN_FILENO, &st) != 0 || read(STDIN_FILENO, reply, sizeof reply) < 0) {
                _exit(1);
            }
        }
        for (; block < blocks && blockAfter[block] == i; ++block) {
            const size_t at = block * blockSize;
            const size_t rest = sizeof reportBytes - at;
            if (!writeWhole(report, reportBytes + at, rest < blockSize ? rest : blockSize)) {
                _exit(1);
            }
            if (block + 1 == blocks && close(report) != 0) {
                _exit(1);
            }
        }
    }
    _exit(0);
}
