/* Wall time and peak resident memory of whole runs, measured side by side.
 *
 *   wall_time RUNS DIR PROGRAM...
 *
 * Runs every PROGRAM RUNS times in DIR, with /dev/null as standard input and standard output, in
 * alternating order (round r starts with program r mod n), so that whatever else the machine is
 * doing falls on all of them alike. Each run is timed from just before posix_spawn to the return
 * of wait4. The report file left by one run is removed before the next, so every run creates it
 * afresh. A few unmeasured rounds come first to warm the page cache.
 *
 * The peak resident set is taken apart from the timed runs: wait4's ru_maxrss also counts the
 * memory the child shared with this driver before its exec, so each program runs a few more
 * times under ptrace, stopped at its exit, where VmHWM of /proc/PID/status is the high-water
 * mark of the program's own address space alone.
 *
 * Prints, for each program in the order given:
 *   program PATH median_ns N min_ns N peak_rss_kib N
 * and for each program but the last, the median over the rounds of its time divided by the last
 * program's time in the same round:
 *   ratio PATH R
 * Exits with 1 when a run fails or ends with a status other than 0. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { warmUpRounds = 20, peakRounds = 5, maxPrograms = 8 };

static long long nowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int failed(const char* program) {
    fprintf(stderr, "wall_time: %s did not run to status 0\n", program);
    return 0;
}

/* One timed run: its wall time in ns; 0 when it failed. */
static int timeOnce(const char* program, long long* ns) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {(char*)program, NULL};
    unlink("pelvor.doc");

    const long long start = nowNs();
    pid_t pid;
    const int spawned = posix_spawn(&pid, program, &actions, NULL, argv, environ);
    int status = 0;
    struct rusage usage;
    const int waited = spawned == 0 ? wait4(pid, &status, 0, &usage) : -1;
    *ns = nowNs() - start;

    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return failed(program);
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

int main(int argc, char** argv) {
    if (argc < 4 || argc - 3 > maxPrograms || atoi(argv[1]) < 1) {
        fprintf(stderr, "usage: wall_time RUNS DIR PROGRAM...\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    const int n = argc - 3;
    char** programs = argv + 3;
    if (chdir(argv[2]) != 0) {
        perror("wall_time: DIR");
        return 2;
    }

    long long* times = calloc((size_t)rounds * (size_t)n, sizeof *times);
    double* ratios = calloc((size_t)rounds, sizeof *ratios);
    long peaks[maxPrograms] = {0};
    if (times == NULL || ratios == NULL) {
        return 2;
    }

    for (int r = -warmUpRounds; r < rounds; ++r) {
        for (int k = 0; k < n; ++k) {
            const int p = ((r < 0 ? -r : r) + k) % n;
            long long ns = 0;
            if (!timeOnce(programs[p], &ns)) {
                return 1;
            }
            if (r >= 0) {
                times[(size_t)p * (size_t)rounds + (size_t)r] = ns;
            }
        }
    }
    for (int r = 0; r < peakRounds; ++r) {
        for (int p = 0; p < n; ++p) {
            const long kib = peakOnce(programs[p]);
            if (kib < 0) {
                failed(programs[p]);
                return 1;
            }
            peaks[p] = kib > peaks[p] ? kib : peaks[p];
        }
    }

    const long long* last = times + (size_t)(n - 1) * (size_t)rounds;
    for (int p = 0; p < n; ++p) {
        long long* own = times + (size_t)p * (size_t)rounds;
        if (p < n - 1) {
            for (int r = 0; r < rounds; ++r) {
                ratios[r] = (double)own[r] / (double)last[r];
            }
            qsort(ratios, (size_t)rounds, sizeof *ratios, compareDouble);
            printf("ratio %s %.4f\n", programs[p], ratios[rounds / 2]);
        }
        /* Sorting last: the ratios above pair the runs of one round. */
        qsort(own, (size_t)rounds, sizeof *own, compareLongLong);
        printf("program %s median_ns %lld min_ns %lld peak_rss_kib %ld\n", programs[p],
               own[rounds / 2], own[0], peaks[p]);
    }
    return 0;
}
