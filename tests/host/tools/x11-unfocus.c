/* x11-unfocus
 * Takes the keyboard focus away from every window, as switching to another program would:
 * lets the host tests see the window unfocused without a window manager. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x11-unfocus: cannot open the display\n");
    return 1;
  }
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
