/* Preloaded (LD_PRELOAD) into the programs the window start-up benchmark measures, the game
 * and the bare SDL2 window alike, so that both are timed from outside and the same way, as
 * a profiler would: it wraps SDL_RenderPresent and, right after the first present returns,
 * writes one line to the descriptor named by QUILLFEN_BENCH_PICTURE_FD,
 *   "first-picture <monotonic ns> <processor ns>\n"
 * (CLOCK_MONOTONIC, and the process's processor time of all its threads so far), then
 * closes it.  Without that variable (or with one that is no descriptor number) it only
 * passes the call on.  The programs know nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef void (*PresentFunction)(SDL_Renderer*);

static void ReportFirstPicture(void) {
    const char* fdText = getenv("QUILLFEN_BENCH_PICTURE_FD");
    if (!fdText || !*fdText) return;
    char* end = NULL;
    const long fd = strtol(fdText, &end, 10);
    if (*end != '\0' || fd < 0 || fd > (1L << 20)) return;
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
    if (!reported) {
        reported = 1;
        ReportFirstPicture();
    }
}
