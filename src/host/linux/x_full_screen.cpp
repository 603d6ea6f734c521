/*
 * Talks to the X window manager through window properties and a client message, with the Xlib
 * functions looked up at run time. XWindowOf turns an SDL window into the display and window pair
 * that the other calls take. A pair without a display, or an X library that cannot be loaded,
 * makes the queries answer false and the request do nothing. The request does not wait for an
 * answer, so its effect shows only when the state is queried later.
 */
#include "host/linux/x_full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "host/linux/sdl_library.h"

namespace host {

namespace {

// The few X calls needed, from the X library SDL has already loaded.
struct XLibrary {
  decltype(&::XInternAtom) intern_atom = nullptr;
  decltype(&::XGetWindowProperty) get_property = nullptr;
  decltype(&::XFree) free = nullptr;
  decltype(&::XSendEvent) send_event = nullptr;
  decltype(&::XFlush) flush = nullptr;
  decltype(&::XDefaultRootWindow) root = nullptr;
};

// The lookup runs once, on the first call, and its result is kept, a failure too. It is all or
// nothing: one missing symbol gives null, so callers test only this pointer. The library is never
// closed, which keeps the function pointers valid.
const XLibrary* X() {
  static const XLibrary* const library = []() -> const XLibrary* {
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static XLibrary x;
    x.intern_atom = reinterpret_cast<decltype(x.intern_atom)>(dlsym(handle, "XInternAtom"));
    x.get_property =
        reinterpret_cast<decltype(x.get_property)>(dlsym(handle, "XGetWindowProperty"));
    x.free = reinterpret_cast<decltype(x.free)>(dlsym(handle, "XFree"));
    x.send_event = reinterpret_cast<decltype(x.send_event)>(dlsym(handle, "XSendEvent"));
    x.flush = reinterpret_cast<decltype(x.flush)>(dlsym(handle, "XFlush"));
    x.root = reinterpret_cast<decltype(x.root)>(dlsym(handle, "XDefaultRootWindow"));
    if (x.intern_atom && x.get_property && x.free && x.send_event && x.flush && x.root) return &x;
    return nullptr;
  }();
  return library;
}

Display* DisplayOf(const XWindowRef& window) {
  return static_cast<Display*>(window.display);
}

// Callers must have found X() non-null. False lets the server create a name it does not know yet,
// so an unknown name still gets an atom to compare with.
Atom AtomNamed(const XWindowRef& window, const char* name) {
  return X()->intern_atom(DisplayOf(window), name, False);
}

// The 32-bit items of a property (atoms or windows), at most `room` of them.
int PropertyItems(const XWindowRef& window, Window of, const char* name, Atom type,
                  unsigned long* items, int room) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so `room` serves as the item limit unchanged.
  if (X()->get_property(DisplayOf(window), of, AtomNamed(window, name), 0, room, False, type,
                        &actual_type, &format, &count, &after, &data) != Success)
    return 0;
  int taken = 0;
  // A property that is absent or of another type also returns Success, so type and format are
  // checked before the data is read.
  if (data && actual_type == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);  // longs, as Xlib gives
    for (; taken < static_cast<int>(count) && taken < room; ++taken) items[taken] = values[taken];
  }
  if (data) X()->free(data);
  return taken;
}

bool HasAtom(const XWindowRef& window, Window of, const char* property, const char* wanted) {
  unsigned long atoms[1024];  // window managers name a hundred or so
  const int count = PropertyItems(window, of, property, XA_ATOM, atoms, 1024);
  const Atom atom = AtomNamed(window, wanted);
  for (int i = 0; i < count; ++i)
    if (atoms[i] == atom) return true;
  return false;
}

}  // namespace

XWindowRef XWindowOf(const SdlLibrary& sdl, SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL looks at this version before it fills the struct, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!window || !sdl.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

bool WindowManagerDoesFullScreen(const XWindowRef& window) {
  if (!window.display || !X()) return false;
  const Window root = X()->root(DisplayOf(window));
  // A running window manager names a window of its own on the root, and the same
  // window names itself: a stale property of one that has ended names nothing.
  unsigned long check = 0, again = 0;
  if (PropertyItems(window, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) != 1)
    return false;
  if (PropertyItems(window, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &again, 1) != 1 ||
      again != check)
    return false;
  return HasAtom(window, root, "_NET_SUPPORTED", "_NET_WM_STATE_FULLSCREEN");
}

bool WindowManagerShowsFullScreen(const XWindowRef& window) {
  if (!window.display || !X()) return false;
  return HasAtom(window, window.window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
}

void AskWindowManagerForFullScreen(const XWindowRef& window, bool on) {
  if (!window.display || !X()) return;
  // Zeroed, so data.l[2], a second state to change, stays 0 and only full screen is changed.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.window;
  event.xclient.message_type = AtomNamed(window, "_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  event.xclient.data.l[1] = static_cast<long>(AtomNamed(window, "_NET_WM_STATE_FULLSCREEN"));
  event.xclient.data.l[3] = 1;  // from a normal application
  // Window managers listen on the root window with these masks; the event itself names the window
  // to change.
  X()->send_event(DisplayOf(window), X()->root(DisplayOf(window)), False,
                  SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Xlib buffers requests: without the flush this one could wait for a later call.
  X()->flush(DisplayOf(window));
}

}  // namespace host
