// The anchor of the window start-up benchmark: the least an SDL2 program does to show the
// game's first picture.  It opens the same 1024x768 window with an accelerated renderer on
// the same driver the game uses (opengl), makes one streaming texture of the whole screen,
// fills it with a picture, copies it to the window and presents it once, then waits to be
// ended, as the game would go on running.  The benchmark times its first present from
// outside, as it times the game's (bench/first_picture/first_picture.c).  With QUILLFEN_BARE_KEEP_PRESENTING set it goes on presenting that picture,
// cleared and copied afresh, 60 times a second: the least a frame costs in such a window.
// Built on SDL2 alone: no part of the game is linked in.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 1024, kHeight = 768;

int OpenGlDriverIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, "opengl") == 0) return i;
    }
    return -1;
}

int Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, SDL_GetError());
    return 1;
}

}  // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("SDL_Init");
    SDL_Window* window = SDL_CreateWindow("bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                                          kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return Fail("SDL_CreateWindow");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, OpenGlDriverIndex(), SDL_RENDERER_ACCELERATED);
    if (!renderer) return Fail("SDL_CreateRenderer");
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!picture) return Fail("SDL_CreateTexture");
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, nullptr, &pixels, &pitch) != 0) return Fail("SDL_LockTexture");
    // A picture with something in every pixel: a gradient, so no driver can take a short cut.
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < kWidth; ++x)
            row[x] = 0xFF000000u | uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 | 0x60u;
    }
    SDL_UnlockTexture(picture);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    // Runs on like a program showing its picture, until it is ended or its window closed.
    const bool keepPresenting = std::getenv("QUILLFEN_BARE_KEEP_PRESENTING") != nullptr;
    Uint64 next = SDL_GetTicks64();
    for (;;) {
        SDL_Event ev;
        if (!keepPresenting) {
            if (SDL_WaitEventTimeout(&ev, 1000) && ev.type == SDL_QUIT) break;
            continue;
        }
        bool quit = false;
        while (SDL_PollEvent(&ev)) quit = quit || ev.type == SDL_QUIT;
        if (quit) break;
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += 17;  // about 60 a second, as the game paces its frames
        const Uint64 now = SDL_GetTicks64();
        if (next > now) SDL_Delay(static_cast<Uint32>(next - now));
        else next = now;
    }
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
