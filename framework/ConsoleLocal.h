#ifndef NORV_FRAMEWORK_CONSOLELOCAL_H
#define NORV_FRAMEWORK_CONSOLELOCAL_H

// The console's one implementation and the command-line history behind its prompt.
//
// The text ring: line n takes the LINE_WIDTH cells from (n mod TOTAL_LINES) * LINE_WIDTH; a
// cell is (colour << 8) | character, colour an index of zxStr::ColorForIndex. `current`
// grows without bound; `display` is the line shown at the bottom and follows `current`
// while it equals it.

#include <cstdint>

#include "framework/Console.h"
#include "framework/EditField.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"

class zxMaterial;
class zxCVar;

struct overlayText_t {
	zxStr text;
	justify_t justify;
	textSize_t size;
	int time;
	bool showbackground;
};

class zxConsoleHistory {
public:
	static const int COMMAND_HISTORY = 64;

	zxConsoleHistory() : upPoint(0), downPoint(0), returnLine(0), numHistory(0) {}

	// Registers history and clearHistory.
	void Init();
	void Shutdown();

	// With writeFile the held lines are written to "consoleHistory.txt" in the save path.
	void AddToHistory(const char *line, bool writeFile = true);
	// The next older (backward) or newer line; empty when there is none.
	zxStr RetrieveFromHistory(bool backward);
	void PrintHistory();
	// Forgets every line; the file stays as it is.
	void ClearHistory();
	// Adds the lines of the history file without writing it back.
	void LoadHistoryFile();

private:
	int upPoint;    // the line Up returns next
	int downPoint;  // the line Down returns next
	int returnLine; // the line returned last
	int numHistory; // lines ever added; only the last COMMAND_HISTORY are held
	zxStr historyLines[COMMAND_HISTORY];
};

extern zxConsoleHistory consoleHistory;

class zxConsoleLocal : public zxConsole {
public:
	static const int TEXT_CELLS = 0x30000;
	static const short BLANK_CELL = 0x0520; // cyan space
	static const int NUM_CON_TIMES = 4;

	zxConsoleLocal();

	void Init() override;
	void Shutdown() override;
	void LoadGraphics() override;
	bool ProcessEvent(const sysEvent_t *event, bool forceAccept) override;
	bool Active() override { return keyCatching; }
	void ClearNotifyLines() override;
	void Close() override;
	void Draw(bool forceFullScreen) override;
	void Print(const char *text) override;
	void PrintOverlay(zxOverlayHandle &handle, justify_t justify, const char *fmt, bool showBackground,
					  int size, ...) override ZX_PRINTF_ATTR(4, 7);

	// Writes the text below fs_savepath, one CRLF line per ring line, trailing blanks cut.
	void Dump(const char *fileName);
	// Blanks every cell.
	void Clear();
	void KeyDownEvent(int key);

	void Linefeed();
	void PageUp();
	void PageDown();
	void Top();
	void Bottom();
	// Repeats a held Page Up or Page Down once it has been held 200 ms.
	void Scroll();

	void SetDisplayFraction(float frac);
	void UpdateDisplayFraction();
	void ZoomFloatConsole(int inOut);

	// The clocks the console reads: the platform's and the event loop's. Tests set them.
	static unsigned int (*Milliseconds)();
	static int (*EventMilliseconds)();
#ifndef NORV_DEDICATED
	// Where text goes for the material editor's console pane while that editor runs.
	static void (*MaterialEditorPrint)(const char *text);
#endif

	// Drawing.
	void DrawSolidConsole(float frac);
	void DrawFloatConsole();
	void DrawInput();
	void DrawNotify();
	void DrawOverlayText(float &leftY, float &rightY, float &centerY);
	float DrawTextSmallLeftAlign(float x, float &y, const char *fmt, ...) ZX_PRINTF_ATTR(4, 5);
	float DrawTextSmallRightAlign(float x, float &y, const char *fmt, ...) ZX_PRINTF_ATTR(4, 5);
	float DrawTextBigLeftAlign(float x, float &y, const char *fmt, ...) ZX_PRINTF_ATTR(4, 5);
	float DrawTextBigRightAlign(float x, float &y, const char *fmt, ...) ZX_PRINTF_ATTR(4, 5);
	float DrawFPS(float y);
	float DrawMemoryUsage(float y);
	float DrawAsyncStats(float y);
	float DrawSoundDecoders(float y);

	// Fields in the order of the engine's console object.
	const zxMaterial *charSetShader;
	int consoleY;
	int consoleX;
	int consoleW;
	int consoleH;
	bool drag;
	int LOCALSAFE_LEFT;
	int LOCALSAFE_RIGHT;
	int LOCALSAFE_TOP;
	int LOCALSAFE_BOTTOM;
	int LOCALSAFE_WIDTH;
	int LOCALSAFE_HEIGHT;
	int LINE_WIDTH;
	int TOTAL_LINES;
	bool keyCatching;
	short text[TEXT_CELLS];
	int current;
	int x;
	int display;
	int lastKeyEvent;
	float displayFrac;
	float finalFrac;
	int fracTime;
	int vislines;
	int times[NUM_CON_TIMES];
	zxEditField consoleField;
	zxList<overlayText_t> overlayText;
	const zxMaterial *whiteShader;
	const zxMaterial *consoleShader;

private:
	void LinefeedAt(int now);
	// The storage row of a line number, which may be negative.
	int Row(int line) const;
	// The version text in colour 5, ending at right, on row y.
	void DrawVersion(int right, int y);
	// The input line at (left, y): the suggestion underlay, the prompt and the field.
	void DrawInputAt(int left, int y);
	// Parses con_floatingGeometry into the floating rectangle; false when it does not
	// hold four numbers.
	bool ParseFloatingGeometry();
	// Writes the floating rectangle back into con_floatingGeometry.
	void StoreFloatingGeometry();
	// The first line the text area shows; draws the scroll-back marks when scrolled.
	int FirstDrawnLine(bool versionShown, int left, int markColumns, int markY, int &textY, int &rows);
	void DrawTextLine(const char *text, float x, float y, textSize_t size, bool rightAlign);
};

extern zxConsoleLocal localConsole;

// The console's settings.
extern zxCVar con_speed;
extern zxCVar con_notifyTime;
extern zxCVar con_noPrint;
extern zxCVar con_size;
extern zxCVar con_floating;
extern zxCVar con_alwaysShow;
extern zxCVar con_floatingGeometry;
extern zxCVar con_floatZoomStep;
extern zxCVar con_noBackground;

#endif
