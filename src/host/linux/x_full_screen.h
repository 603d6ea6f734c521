// Full screen on X as window managers understand it (EWMH): whether one runs that puts
// windows in full screen on request, the window's real state as it keeps it, and the
// request. Kept apart from the window code so that X's names stay in one file.
#pragma once

struct SDL_Window;

namespace host {

struct SdlLibrary;

// A window of an X display (Display* and Window, as SDL gives them).
struct XWindowRef {
  void* display = nullptr;
  unsigned long window = 0;
};

// The X window behind an SDL window; none (display null) on another video driver.
XWindowRef XWindowOf(const SdlLibrary& sdl, SDL_Window* window);

// A window manager runs and says it supports _NET_WM_STATE_FULLSCREEN.
bool WindowManagerDoesFullScreen(const XWindowRef& window);
// The window manager shows the window in full screen now, whoever asked for it.
bool WindowManagerShowsFullScreen(const XWindowRef& window);
// Asks the window manager to put the window in full screen, or take it out.
void AskWindowManagerForFullScreen(const XWindowRef& window, bool on);

}  // namespace host
