/* Preloaded (LD_PRELOAD) into the programs the window benchmarks measure, the game and the
 * bare SDL2 window alike, so that both are timed from outside and the same way, as a
 * profiler would.  The programs know nothing of it.
 *
 * The first picture: it wraps SDL_RenderPresent and, once the first present has returned,
 * waits until that picture is really on the X server (the GL drawing finished, then a round
 * trip on the window's own connection: what the server shows now holds it), then writes one
 * line to the descriptor named by QUILLFEN_BENCH_PICTURE_FD,
 *   "first-picture <returned ns> <processor ns> <shown ns> <processor ns> <called ns>\n"
 * (CLOCK_MONOTONIC when the present returned and when the picture was known to be shown,
 * each with the process's processor time of all its threads so far, and when the present
 * was called), then closes it.  A reader that wants only the present's return reads the
 * first two numbers.
 *
 * Every present: with QUILLFEN_BENCH_PRESENTS_FD it also writes, after every present,
 *   "present <monotonic ns>\n"
 * to that descriptor, so that a script can count the frames a screen shows a second
 * (bench/screen_rates.sh).
 *
 * The first sound: with QUILLFEN_BENCH_SOUND_FD it wraps SDL_OpenAudioDevice's callback and
 * writes, from SDL's audio thread,
 *   "audio-running <monotonic ns>\n"   when the device first asks for samples, and
 *   "first-sound <monotonic ns>\n"     when the callback first hands it a sample that is not
 *                                      silence (the earliest moment it can be heard)
 * then closes it.
 *
 * Without these variables (or with ones that are no descriptor numbers) it only passes the
 * calls on.  It links nothing of SDL or X: what it calls it finds in the process, which has
 * them loaded already, so that a script may preload it into its own launcher too. */
#define _GNU_SOURCE
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The descriptor a variable names, or -1. */
static long DescriptorIn(const char* variable) {
    const char* fdText = getenv(variable);
    if (!fdText || !*fdText) return -1;
    char* end = NULL;
    const long fd = strtol(fdText, &end, 10);
    if (*end != '\0' || fd < 0 || fd > (1L << 20)) return -1;
    return fd;
}

static long long NowNs(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

/* A function of the process (SDL's, the GL driver's), or NULL. */
static void* InProcess(const char* name) { return dlsym(RTLD_DEFAULT, name); }

static void ReportPresent(void) {
    static long fd = -2;
    if (fd == -2) fd = DescriptorIn("QUILLFEN_BENCH_PRESENTS_FD");
    if (fd < 0) return;
    char line[48];
    const int n = snprintf(line, sizeof line, "present %lld\n", NowNs(CLOCK_MONOTONIC));
    if (n > 0 && write((int)fd, line, (size_t)n) != n) fd = -1; /* the reader went: stop */
}

/* Waits until what the window's renderer presented has reached the X server: the GL
 * drawing finished (a software rasteriser's picture is put to the window only then), then a
 * round trip on the connection the window was made on.  Elsewhere than on X11 it only
 * finishes the drawing. */
static void WaitUntilOnServer(SDL_Renderer* renderer) {
    typedef void (*FinishFunction)(void);
    typedef void* (*GetProcFunction)(const char*);
    typedef SDL_Window* (*WindowOfFunction)(SDL_Renderer*);
    typedef SDL_bool (*WmInfoFunction)(SDL_Window*, SDL_SysWMinfo*);
    typedef int (*SyncFunction)(Display*, int);
    GetProcFunction getProc = (GetProcFunction)InProcess("SDL_GL_GetProcAddress");
    FinishFunction finish = getProc ? (FinishFunction)getProc("glFinish") : NULL;
    if (finish) finish();
    WindowOfFunction windowOf = (WindowOfFunction)InProcess("SDL_RenderGetWindow");
    WmInfoFunction wmInfo = (WmInfoFunction)InProcess("SDL_GetWindowWMInfo");
    SDL_Window* window = windowOf ? windowOf(renderer) : NULL;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !wmInfo || !wmInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    /* SDL loaded Xlib itself; this finds the same library, never loads another. */
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    SyncFunction sync = xlib ? (SyncFunction)dlsym(xlib, "XSync") : NULL;
    if (sync) sync(info.info.x11.display, 0);
    if (xlib) dlclose(xlib);
}

static void ReportFirstPicture(SDL_Renderer* renderer, long long called) {
    const long fd = DescriptorIn("QUILLFEN_BENCH_PICTURE_FD");
    if (fd < 0) return;
    const long long returned = NowNs(CLOCK_MONOTONIC), returnedCpu = NowNs(CLOCK_PROCESS_CPUTIME_ID);
    WaitUntilOnServer(renderer);
    const long long shown = NowNs(CLOCK_MONOTONIC), shownCpu = NowNs(CLOCK_PROCESS_CPUTIME_ID);
    char line[192];
    const int n = snprintf(line, sizeof line, "first-picture %lld %lld %lld %lld %lld\n", returned, returnedCpu,
                           shown, shownCpu, called);
    if (n > 0 && write((int)fd, line, (size_t)n) == n) {
    }
    close((int)fd);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    /* Both programs present from their main thread only. */
    typedef void (*PresentFunction)(SDL_Renderer*);
    static PresentFunction real = NULL;
    static int reported = 0;
    if (!real) real = (PresentFunction)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    const long long called = NowNs(CLOCK_MONOTONIC);
    if (real) real(renderer);
    ReportPresent();
    if (!reported) {
        reported = 1;
        ReportFirstPicture(renderer, called);
    }
}

/* ---- the first sound ---- */

/* The program's own callback and what it was given, for the one device it opens. */
static SDL_AudioCallback programCallback = NULL;
static void* programUserdata = NULL;
static Uint8 silenceByte = 0;
static atomic_int soundFd = -1;
static int audioRunningTold = 0; /* only the audio thread reads and writes these two */
static int firstSoundTold = 0;

static void Tell(int fd, const char* what) {
    char line[64];
    const int n = snprintf(line, sizeof line, "%s %lld\n", what, NowNs(CLOCK_MONOTONIC));
    if (n > 0 && write(fd, line, (size_t)n) == n) {
    }
}

static void WatchedCallback(void* userdata, Uint8* stream, int len) {
    (void)userdata;
    programCallback(programUserdata, stream, len);
    const int fd = atomic_load(&soundFd);
    if (fd < 0 || firstSoundTold) return;
    if (!audioRunningTold) {
        audioRunningTold = 1;
        Tell(fd, "audio-running");
    }
    for (int i = 0; i < len; ++i)
        if (stream[i] != silenceByte) {
            firstSoundTold = 1;
            Tell(fd, "first-sound");
            atomic_store(&soundFd, -1);
            close(fd);
            return;
        }
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
    typedef SDL_AudioDeviceID (*OpenFunction)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static OpenFunction real = NULL;
    if (!real) real = (OpenFunction)dlsym(RTLD_NEXT, "SDL_OpenAudioDevice");
    if (!real) return 0;
    const long fd = DescriptorIn("QUILLFEN_BENCH_SOUND_FD");
    /* One device watched: the first playing one with a callback (the game opens one). */
    if (fd < 0 || iscapture || !desired || !desired->callback || programCallback)
        return real(device, iscapture, desired, obtained, allowed_changes);
    SDL_AudioSpec watched = *desired;
    programCallback = desired->callback;
    programUserdata = desired->userdata;
    /* The callback is handed samples in the format asked for whatever the device takes (SDL
     * converts), unless the program let SDL change it; silence is zero but for unsigned bytes. */
    const SDL_AudioFormat format = desired->format;
    silenceByte = format == AUDIO_U8 ? 0x80 : 0;
    atomic_store(&soundFd, (int)fd);
    watched.callback = WatchedCallback;
    watched.userdata = NULL;
    const SDL_AudioDeviceID id = real(device, iscapture, &watched, obtained, allowed_changes);
    if (id == 0) programCallback = NULL;
    return id;
}
