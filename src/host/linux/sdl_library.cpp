/*
 * Fills a table of SDL function pointers at run time, all or nothing: Load does the work and
 * LoadSdlLibrary keeps its result.
 */
#include "host/linux/sdl_library.h"

#include <dlfcn.h>

namespace host {

namespace {

SdlLibrary* Load() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static SdlLibrary sdl;
  bool complete = true;
#define ZARYSEK_SDL_RESOLVE(name)                                               \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(dlsym(handle, "SDL_" #name)); \
  complete = complete && sdl.name;
  ZARYSEK_SDL_FUNCTIONS(ZARYSEK_SDL_RESOLVE)
#undef ZARYSEK_SDL_RESOLVE
  sdl.GetWindowWMInfo =
      reinterpret_cast<decltype(sdl.GetWindowWMInfo)>(dlsym(handle, "SDL_GetWindowWMInfo"));
  complete = complete && sdl.GetWindowWMInfo;
  if (complete) return &sdl;
  // Closed only on failure: after success the pointers in `sdl` lead into the library.
  dlclose(handle);
  return nullptr;
}

}  // namespace

const SdlLibrary* LoadSdlLibrary() {
  // A nullptr is kept too, so a failed load is not tried again.
  static const SdlLibrary* const library = Load();
  return library;
}

}  // namespace host
