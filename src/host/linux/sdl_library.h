// The SDL2 library, loaded the first time a window is asked for: a headless run maps no
// SDL, nor the sound, X and D-Bus libraries behind it, and starts as fast as a small
// command-line tool. Each function the window uses is a member named as in SDL without
// its prefix (sdl.CreateWindow for SDL_CreateWindow).
#pragma once

#include <SDL.h>

struct SDL_SysWMinfo;

namespace host {

// clang-format off
#define ZARYSEK_SDL_FUNCTIONS(F) \
  F(CloseAudioDevice) F(ConvertPixels) F(CreateWindow) F(DestroyWindow) F(FillRect)        \
  F(GetCurrentVideoDriver) F(GetDisplayBounds) F(GetDisplayUsableBounds)                   \
  F(GetWindowDisplayIndex) F(GetWindowFlags) F(GetWindowPosition) F(GetWindowSize)         \
  F(GetWindowSurface) F(InitSubSystem) F(LockSurface) F(LogSetOutputFunction) F(MapRGB)    \
  F(OpenAudioDevice) F(PauseAudioDevice) F(PollEvent) F(Quit) F(QuitSubSystem) F(SetHint)  \
  F(SetWindowFullscreen) F(SetWindowPosition) F(SetWindowSize) F(ShowCursor)               \
  F(UnlockSurface) F(UpdateWindowSurface) F(UpdateWindowSurfaceRects) F(WaitEventTimeout)  \
  F(WasInit)
// clang-format on

struct SdlLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is the member's name, not a value
#define ZARYSEK_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  ZARYSEK_SDL_FUNCTIONS(ZARYSEK_SDL_MEMBER)
#undef ZARYSEK_SDL_MEMBER
  // Declared in SDL_syswm.h, which brings all of X's names with it.
  SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
};

// The library with every function found, loaded once and kept; nullptr when it is not
// installed or lacks one of them (then no window opens).
const SdlLibrary* LoadSdlLibrary();

}  // namespace host
