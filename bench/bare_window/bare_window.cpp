// The yardstick of bench/window_figures.py: the least an SDL program does to show a picture,
// opened as the window program opens its window (the same drivers, the software renderer
// where OpenGL would draw on the processor anyway), one blue 640 x 480 picture, then nothing
// until SIGTERM or SIGINT.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <string_view>

namespace {

volatile std::sig_atomic_t gEnd = 0;

extern "C" void OnEnd(int /*signal*/) {
  gEnd = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool software = argc > 1 && std::string_view(argv[1]) == "--software";
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGTERM, &OnEnd);
  std::signal(SIGINT, &OnEnd);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "karvellon-bare-window: %s\n", SDL_GetError());
    return 1;
  }
  if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("KARVELLON", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, software ? SDL_RENDERER_SOFTWARE : 0)
                        : nullptr;
  if (renderer == nullptr) {
    std::fprintf(stderr, "karvellon-bare-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 170, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  while (gEnd == 0) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_Delay(10);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
