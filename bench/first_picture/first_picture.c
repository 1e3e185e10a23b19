/* Preloaded (LD_PRELOAD) into the programs the window start-up benchmark measures, the game
 * and the bare SDL2 window alike, so that both are timed from outside and the same way, as
 * a profiler would: it wraps SDL_RenderPresent and, right after the first present returns,
 * writes one line to the descriptor named by QUILLFEN_BENCH_PICTURE_FD,
 *   "first-picture <monotonic ns> <processor ns>\n"
 * (CLOCK_MONOTONIC, and the process's processor time of all its threads so far), then
 * closes it.  With QUILLFEN_BENCH_PRESENTS_FD it also writes, after every present,
 *   "present <monotonic ns>\n"
 * to that descriptor, so that a script can count the frames a screen shows a second
 * (bench/screen_rates.sh).  Without these variables (or with ones that are no descriptor
 * numbers) it only passes the call on.  The programs know nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef void (*PresentFunction)(SDL_Renderer*);

/* The descriptor a variable names, or -1. */
static long DescriptorIn(const char* variable) {
    const char* fdText = getenv(variable);
    if (!fdText || !*fdText) return -1;
    char* end = NULL;
    const long fd = strtol(fdText, &end, 10);
    if (*end != '\0' || fd < 0 || fd > (1L << 20)) return -1;
    return fd;
}

static void ReportPresent(void) {
    static long fd = -2;
    if (fd == -2) fd = DescriptorIn("QUILLFEN_BENCH_PRESENTS_FD");
    if (fd < 0) return;
    struct timespec mono;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    char line[48];
    const int n = snprintf(line, sizeof line, "present %lld\n", (long long)mono.tv_sec * 1000000000LL + mono.tv_nsec);
    if (n > 0 && write((int)fd, line, (size_t)n) != n) fd = -1; /* the reader went: stop */
}

static void ReportFirstPicture(void) {
    const long fd = DescriptorIn("QUILLFEN_BENCH_PICTURE_FD");
    if (fd < 0) return;
    struct timespec mono, cpu;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[96];
    const int n = snprintf(line, sizeof line, "first-picture %lld %lld\n",
                           (long long)mono.tv_sec * 1000000000LL + mono.tv_nsec,
                           (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
    if (n > 0 && write((int)fd, line, (size_t)n) == n) {
    }
    close((int)fd);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    /* Both programs present from their main thread only. */
    static PresentFunction real = NULL;
    static int reported = 0;
    if (!real) real = (PresentFunction)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (real) real(renderer);
    ReportPresent();
    if (!reported) {
        reported = 1;
        ReportFirstPicture();
    }
}
