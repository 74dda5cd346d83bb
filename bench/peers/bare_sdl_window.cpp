// The window benchmarks' peer: SDL alone, a window of the given size shown and filled once through
// a plain software surface (as the window layer shows its windows), then waiting until it is ended.
//
//   bare_sdl_window WIDTH HEIGHT
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (width <= 0 || height <= 0 || SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    if (!window)
        return 1;
    if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 58, 66, 80));
        SDL_UpdateWindowSurface(window);
    }
    for (;;) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100) && e.type == SDL_QUIT)
            break;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
