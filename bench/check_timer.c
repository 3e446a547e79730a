/* Preloaded into a run of telvo-backend: adds up the wall time spent inside
 * Z3_optimize_check and, at exit, appends "<check seconds> <process seconds>"
 * to the file named by TELVO_CHECK_TIMER. The process time runs from this
 * library's constructor to its destructor. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*check_fn)(void*, void*, unsigned, void* const*);

static double check_seconds;
static double start;

static double now(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

__attribute__((constructor)) static void timer_start(void) { start = now(); }

__attribute__((destructor)) static void timer_report(void) {
    const char* path = getenv("TELVO_CHECK_TIMER");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    fprintf(f, "%.6f %.6f\n", check_seconds, now() - start);
    fclose(f);
}

int Z3_optimize_check(void* c, void* o, unsigned n, void* const* assumptions) {
    static check_fn real;
    if (!real) real = (check_fn)dlsym(RTLD_NEXT, "Z3_optimize_check");
    const double t0 = now();
    const int r = real(c, o, n, assumptions);
    check_seconds += now() - t0;
    return r;
}
