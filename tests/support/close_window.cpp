// close_window DISPLAY WINDOW-ID: asks the window's client to close it, as a window
// manager's close button does (a WM_PROTOCOLS client message with WM_DELETE_WINDOW).
// Xvfb runs no window manager, and xdotool has no such command.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: close_window DISPLAY WINDOW-ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (!display) return 1;
  const Window window = std::strtoul(argv[2], nullptr, 0);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
