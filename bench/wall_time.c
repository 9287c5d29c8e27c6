/* Wall time and peak resident memory of whole runs, programs measured against each other.
 *
 *   wall_time RUNS DIR PROGRAM...
 *
 * Every round runs two copies of each PROGRAM once each, in DIR, with /dev/null as standard input
 * and standard output, in a fresh random order: so no program always follows the same
 * predecessor, and whatever else the machine does falls on all of them alike. Before each round
 * every binary is written afresh to a new file (from a copy read into memory at the start), in a
 * fresh random order of its own, so that where a binary's pages sit in the page cache is new each
 * round and favours none of them. Each run is timed from just before posix_spawn to the return
 * of wait4. The report file left by one run is removed before the next, so every run creates it
 * afresh. A few unmeasured rounds come first.
 *
 * A program's two copies are its A/A control: they are the same bytes, so the median of their
 * per-round ratio shows what the measurement itself can tell apart. A ratio of one program over
 * another is printed beside the control of the one it is measured against, and is valid only
 * when that control lies within 0.98 and 1.02; ratios are printed to two decimals, no finer than
 * that.
 *
 * The peak resident set is taken apart from the timed runs: wait4's ru_maxrss also counts the
 * memory the child shared with this driver before its exec, so each program runs a few more
 * times under ptrace, stopped at its exit, where VmHWM of /proc/PID/status is the high-water
 * mark of the program's own address space alone. The page faults of a timed run, minor and
 * major, are wait4's: posix_spawn runs the child in the driver's memory until the exec, where its
 * pages are present already, so they are all but the program's own.
 *
 * Prints the seed of the rounds' orders (WALL_TIME_SEED=N repeats them) and the rounds:
 *   seed 0xN rounds N
 * then, for each program in the order given (its first copy):
 *   program PATH median_ns N min_ns N peak_rss_kib N page_faults N (the median)
 * then each program's control, the median over the rounds of its second copy's time divided by
 * its first's:
 *   control PATH R valid yes|no
 * and for each program and each program given before it, the median over the rounds of the
 * first copies' times divided, the later over the earlier, in the same round:
 *   ratio PATH OVER PATH R
 * Exits with 1 when a run fails or ends with a status other than 0, with 3 when every run
 * succeeded but a control lies outside its bounds. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { warmUpRounds = 20, peakRounds = 5, maxPrograms = 6, maxRuns = 2 * maxPrograms };

static const double controlLow = 0.98;
static const double controlHigh = 1.02;

static long long nowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int failed(const char* program) {
    fprintf(stderr, "wall_time: %s did not run to status 0\n", program);
    return 0;
}

/* A binary's bytes, read once, and the file it is written to for the current round. */
struct Binary {
    const char* name; /* as given, for the output */
    unsigned char* bytes;
    size_t size;
    char path[64];
};

static int readWhole(struct Binary* binary) {
    const int fd = open(binary->name, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(binary->name);
        return 0;
    }
    binary->size = (size_t)st.st_size;
    binary->bytes = malloc(binary->size);
    size_t done = 0;
    while (binary->bytes != NULL && done < binary->size) {
        const ssize_t n = read(fd, binary->bytes + done, binary->size - done);
        if (n <= 0) {
            break;
        }
        done += (size_t)n;
    }
    close(fd);
    return binary->bytes != NULL && done == binary->size;
}

/* Writes the binary to a new file for round r; the previous round's file is removed. */
static int copyFresh(struct Binary* binary, int index, int round) {
    if (binary->path[0] != '\0') {
        unlink(binary->path);
    }
    snprintf(binary->path, sizeof binary->path, "./.bin/%d.%d", index, round + warmUpRounds);
    const int fd = open(binary->path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) {
        perror(binary->path);
        return 0;
    }
    size_t done = 0;
    while (done < binary->size) {
        const ssize_t n = write(fd, binary->bytes + done, binary->size - done);
        if (n <= 0) {
            break;
        }
        done += (size_t)n;
    }
    /* Closed before it is run: an exec of a file open for writing fails with ETXTBSY. */
    return close(fd) == 0 && done == binary->size;
}

/* One timed run: its wall time in ns and its page faults, minor and major; 0 when it failed. */
static int timeOnce(const char* path, const char* name, long long* ns, long long* faults) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {(char*)name, NULL};
    unlink("pelvor.doc");

    const long long start = nowNs();
    pid_t pid;
    const int spawned = posix_spawn(&pid, path, &actions, NULL, argv, environ);
    int status = 0;
    struct rusage usage;
    const int waited = spawned == 0 ? wait4(pid, &status, 0, &usage) : -1;
    *ns = nowNs() - start;
    *faults = usage.ru_minflt + usage.ru_majflt;

    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failed(name);
    }
    return 1;
}

static long highWaterKib(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    long kib = -1;
    char line[256];
    while (status != NULL && fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = atol(line + 6);
        }
    }
    if (status != NULL) {
        fclose(status);
    }
    return kib;
}

/* One traced run: the peak resident set of the program's own address space in KiB; -1 when it
 * failed. */
static long peakOnce(const char* program) {
    unlink("pelvor.doc");
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) {
            _exit(127);
        }
        close(in);
        close(out);
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execl(program, program, (char*)NULL);
        _exit(127);
    }
    long kib = -1;
    int status = 0;
    /* Stopped by the exec first; from then on every stop but the exit's passes its signal on. */
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        return -1;
    }
    ptrace(PTRACE_SETOPTIONS, pid, NULL, (void*)(long)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, NULL, NULL);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int pass = WSTOPSIG(status);
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            kib = highWaterKib(pid);
            pass = 0;
        }
        ptrace(PTRACE_CONT, pid, NULL, (void*)(long)pass);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return kib;
}

/* xorshift64*: the rounds' orders; seeded from the clock, and the seed printed. */
static uint64_t randomState;

static uint64_t nextRandom(void) {
    randomState ^= randomState >> 12;
    randomState ^= randomState << 25;
    randomState ^= randomState >> 27;
    return randomState * 0x2545F4914F6CDD1DULL;
}

static void shuffle(int* order, int n) {
    for (int i = n - 1; i > 0; --i) {
        const int j = (int)(nextRandom() % (uint64_t)(i + 1));
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
}

static int compareLongLong(const void* a, const void* b) {
    const long long x = *(const long long*)a;
    const long long y = *(const long long*)b;
    return (x > y) - (x < y);
}

static int compareDouble(const void* a, const void* b) {
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The median over the rounds of times[a][r] / times[b][r]. */
static double medianRatio(const long long* times, int a, int b, int rounds, double* scratch) {
    for (int r = 0; r < rounds; ++r) {
        scratch[r] = (double)times[(size_t)a * (size_t)rounds + (size_t)r] /
                     (double)times[(size_t)b * (size_t)rounds + (size_t)r];
    }
    qsort(scratch, (size_t)rounds, sizeof *scratch, compareDouble);
    return scratch[rounds / 2];
}

int main(int argc, char** argv) {
    if (argc < 4 || argc - 3 > maxPrograms || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: wall_time RUNS DIR PROGRAM...\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    const int programs = argc - 3;
    /* Run 2p and 2p+1: the two copies of program p. */
    const int n = 2 * programs;
    struct Binary binaries[maxRuns];
    memset(binaries, 0, sizeof binaries);
    for (int p = 0; p < n; ++p) {
        binaries[p].name = argv[3 + p / 2];
    }
    char* absolute[maxRuns];
    for (int p = 0; p < n; ++p) {
        absolute[p] = realpath(binaries[p].name, NULL);
        if (absolute[p] == NULL || !readWhole(&binaries[p])) {
            perror(binaries[p].name);
            return 2;
        }
    }
    if (chdir(argv[2]) != 0 || (mkdir(".bin", 0700) != 0 && errno != EEXIST)) {
        perror("wall_time: DIR");
        return 2;
    }

    long long* times = calloc((size_t)rounds * (size_t)n, sizeof *times);
    long long* faults = calloc((size_t)rounds * (size_t)n, sizeof *faults);
    double* scratch = calloc((size_t)rounds, sizeof *scratch);
    long peaks[maxRuns] = {0};
    if (times == NULL || faults == NULL || scratch == NULL) {
        return 2;
    }
    const char* seedText = getenv("WALL_TIME_SEED");
    randomState = seedText != NULL ? strtoull(seedText, NULL, 0) : (uint64_t)nowNs();
    randomState |= 1;
    const uint64_t seed = randomState;

    int order[maxRuns];
    int writing[maxRuns];
    for (int p = 0; p < n; ++p) {
        order[p] = p;
        writing[p] = p;
    }
    int status = 0;
    for (int r = -warmUpRounds; r < rounds && status == 0; ++r) {
        shuffle(writing, n);
        for (int k = 0; k < n; ++k) {
            if (!copyFresh(&binaries[writing[k]], writing[k], r)) {
                status = 2;
            }
        }
        shuffle(order, n);
        for (int k = 0; k < n && status == 0; ++k) {
            const int p = order[k];
            long long ns = 0;
            long long pageFaults = 0;
            if (!timeOnce(binaries[p].path, binaries[p].name, &ns, &pageFaults)) {
                status = 1;
            } else if (r >= 0) {
                times[(size_t)p * (size_t)rounds + (size_t)r] = ns;
                faults[(size_t)p * (size_t)rounds + (size_t)r] = pageFaults;
            }
        }
    }
    for (int p = 0; p < n; ++p) {
        unlink(binaries[p].path);
    }
    rmdir(".bin");
    if (status != 0) {
        return status;
    }
    for (int r = 0; r < peakRounds; ++r) {
        for (int p = 0; p < n; p += 2) {
            const long kib = peakOnce(absolute[p]);
            if (kib < 0) {
                failed(binaries[p].name);
                return 1;
            }
            peaks[p] = kib > peaks[p] ? kib : peaks[p];
        }
    }

    double controls[maxPrograms];
    int valid = 1;
    for (int q = 0; q < programs; ++q) {
        controls[q] = medianRatio(times, 2 * q + 1, 2 * q, rounds, scratch);
        valid = valid && controls[q] >= controlLow && controls[q] <= controlHigh;
    }
    double ratios[maxPrograms][maxPrograms];
    for (int a = 0; a < programs; ++a) {
        for (int b = 0; b < a; ++b) {
            ratios[a][b] = medianRatio(times, 2 * a, 2 * b, rounds, scratch);
        }
    }
    printf("seed 0x%llx rounds %d\n", (unsigned long long)seed, rounds);
    for (int p = 0; p < n; p += 2) {
        long long* own = times + (size_t)p * (size_t)rounds;
        long long* ownFaults = faults + (size_t)p * (size_t)rounds;
        qsort(own, (size_t)rounds, sizeof *own, compareLongLong);
        qsort(ownFaults, (size_t)rounds, sizeof *ownFaults, compareLongLong);
        printf("program %s median_ns %lld min_ns %lld peak_rss_kib %ld page_faults %lld\n",
               binaries[p].name, own[rounds / 2], own[0], peaks[p], ownFaults[rounds / 2]);
    }
    for (int q = 0; q < programs; ++q) {
        const int ok = controls[q] >= controlLow && controls[q] <= controlHigh;
        printf("control %s %.2f valid %s\n", argv[3 + q], controls[q], ok ? "yes" : "no");
    }
    for (int a = 0; a < programs; ++a) {
        for (int b = 0; b < a; ++b) {
            printf("ratio %s over %s %.2f\n", argv[3 + a], argv[3 + b], ratios[a][b]);
        }
    }
    return valid ? 0 : 3;
}
