// norv_close_window: asks the program's window on this (private) display to close, as a
// window manager's close button does (WM_DELETE_WINDOW), once the window exists: the first
// window that names its process. Status 0 when the request was sent, 1 when no such window
// appeared within 60 s.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

static Window FindProgramWindow(Display *display, Window window, Atom pidAtom) {
	Atom type;
	int format;
	unsigned long count, after;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
						   &data) == Success &&
		data) {
		XFree(data);
		if (count == 1) {
			return window;
		}
	}
	Window root, parent, *children = nullptr;
	unsigned int n = 0;
	Window found = 0;
	if (XQueryTree(display, window, &root, &parent, &children, &n)) {
		for (unsigned int i = 0; i < n && !found; i++) {
			found = FindProgramWindow(display, children[i], pidAtom);
		}
		if (children) {
			XFree(children);
		}
	}
	return found;
}

int main() {
	Display *display = XOpenDisplay(nullptr);
	if (!display) {
		fprintf(stderr, "no display\n");
		return 2;
	}
	const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
	const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
	const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
	for (int tries = 0; tries < 600; tries++) {
		const Window window = FindProgramWindow(display, DefaultRootWindow(display), pidAtom);
		if (window) {
			XEvent ev = {};
			ev.xclient.type = ClientMessage;
			ev.xclient.window = window;
			ev.xclient.message_type = protocols;
			ev.xclient.format = 32;
			ev.xclient.data.l[0] = static_cast<long>(deleteWindow);
			ev.xclient.data.l[1] = CurrentTime;
			XSendEvent(display, window, False, NoEventMask, &ev);
			XFlush(display);
			XCloseDisplay(display);
			return 0;
		}
		usleep(100000);
	}
	XCloseDisplay(display);
	return 1;
}
