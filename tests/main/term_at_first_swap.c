/* Preloaded into the program by the end tests: the program sends itself a
 * SIGTERM right after its first buffer swap, the first of its black start-up
 * frames, as if ended from outside at that moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>

typedef void (*Swap)(void*);

void SDL_GL_SwapWindow(void* window) {
  static int swapped = 0;
  const Swap real = (Swap)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (!swapped) {
    swapped = 1;
    raise(SIGTERM);
  }
}
