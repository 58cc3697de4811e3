#ifndef NORV_FRAMEWORK_CONSOLE_H
#define NORV_FRAMEWORK_CONSOLE_H

// The drop-down console: every printed line lands in its text ring; it opens with the
// console key, takes command lines in an edit field with history and completion, scrolls
// back, and draws itself, the notify lines and the frame's overlay texts. The game module
// reaches it through this table, so the slot order below is fixed.

#include "framework/Common.h"

struct sysEvent_t;

enum justify_t {
	JUSTIFY_LEFT = 0,
	JUSTIFY_RIGHT = 1,
	JUSTIFY_CENTER_LEFT = 2,
	JUSTIFY_CENTER_RIGHT = 3
};

enum textSize_t {
	TEXTSIZE_SMALL = 0,
	TEXTSIZE_LARGE = 1
};

// The overlay a caller queued last; keeps one item from being queued twice in a frame.
class zxOverlayHandle {
public:
	zxOverlayHandle() : index(-1), time(0) {}
	int index;
	int time;
};

class zxConsole {
public:
	virtual ~zxConsole() {}

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	// Finds the materials once the renderer runs; nothing is drawn before.
	virtual void LoadGraphics() = 0;
	// True when the console used the event.
	virtual bool ProcessEvent(const sysEvent_t *event, bool forceAccept) = 0;
	virtual bool Active() = 0;
	virtual void ClearNotifyLines() = 0;
	virtual void Close() = 0;
	virtual void Draw(bool forceFullScreen) = 0;
	// Text with its colour escapes.
	virtual void Print(const char *text) = 0;
	// Queues a text for this frame's overlay pass. size is a textSize_t, passed as an int:
	// the last argument before the variable ones must not be of a promoted type.
	virtual void PrintOverlay(zxOverlayHandle &handle, justify_t justify, const char *fmt, bool showBackground,
							  int size, ...) ZX_PRINTF_ATTR(4, 7) = 0;
};

extern zxConsole *console;

#endif
