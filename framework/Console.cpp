// The drop-down console and its history; see Console.h and ConsoleLocal.h.
//
// [SECTION] Settings and commands
// [SECTION] Start and stop
// [SECTION] Text ring
// [SECTION] Scrolling and the open fraction
// [SECTION] Events
// [SECTION] Drawing
// [SECTION] Overlays
// [SECTION] History
//
// Prints arrive from any thread under the platform's print lock; Draw, Dump and Clear take
// the same lock, so a print never lands in a half-drawn or half-dumped ring. The rest runs
// on the main thread.

#include "framework/ConsoleLocal.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/EventLoop.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "renderer/RenderSystem.h"
#include "sys/KeyNames.h"
#include "sys/Sys.h"
#include "tools/imgui/EditorTools.h"
#include "zxlib/Heap.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"
#include "zxlib/math/Vector.h"

// DrawVersion joins these four as version, a dot, the build number, a space, the OS, a dash and
// the CPU.
static const char *const ENGINE_VERSION = "Norv 1.5.4 - Pre release 2";
static const int BUILD_NUMBER = 1306;
static const char *const BUILD_OS = "linux";
static const char *const BUILD_CPU = "x86_64";

// AddToHistory writes this name and LoadHistoryFile reads it back, so both must go on using the
// same constant.
static const char *const HISTORY_FILE_NAME = "consoleHistory.txt";

// Colour 5 is cyan, the console's own colour; 7 the text's default.
static const int CONSOLE_COLOR = 5;
static const int TEXT_COLOR = 7;

// The floating rectangle read from con_floatingGeometry is kept to this range, so that
// truncating it to integers and growing it by zoom steps stays defined.
static const float MAX_GEOMETRY = 100000.0f;

zxConsoleLocal localConsole;
zxConsoleHistory consoleHistory;

// Wrapped because Sys_Milliseconds needs a function of matching type behind the Milliseconds
// pointer. Callers cast the unsigned result to int and work with differences.
static unsigned int PlatformMilliseconds() {
	return Sys_Milliseconds();
}

// Falls back to the platform clock while there is no event loop, so the key repeat timing works
// with a null eventLoop.
static int EventLoopMilliseconds() {
	return eventLoop ? eventLoop->Milliseconds() : static_cast<int>(Sys_Milliseconds());
}

// Two clocks behind replaceable static pointers: Milliseconds times line stamps, the sliding and
// the overlays, EventMilliseconds times the paging keys alone. A value from one must not be
// subtracted from a value of the other.
unsigned int (*zxConsoleLocal::Milliseconds)() = PlatformMilliseconds;
int (*zxConsoleLocal::EventMilliseconds)() = EventLoopMilliseconds;
#ifndef NORV_DEDICATED
// Drops the text while the editor tools do not exist; Print reaches this through the
// MaterialEditorPrint pointer.
static void EditorsMaterialEditorPrint(const char *text) {
	if (editorTools) {
		editorTools->MaterialEditorPrintConsole(text);
	}
}
void (*zxConsoleLocal::MaterialEditorPrint)(const char *text) = EditorsMaterialEditorPrint;
#endif

// [SECTION] Settings and commands

zxCVar con_speed("con_speed", "3", CVAR_SYSTEM, "speed at which the console moves up and down");
// In seconds; DrawNotify multiplies by 1000 before comparing with the line stamps.
zxCVar con_notifyTime("con_notifyTime", "3", CVAR_SYSTEM,
					  "time messages are displayed onscreen when console is pulled up");
// While this is set, which is the default, Draw skips DrawNotify; the lines are still stored in
// the ring and appear when the console is opened.
zxCVar con_noPrint("con_noPrint", "1", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
				   "print on the console but not onscreen when console is pulled up");
zxCVar con_size("con_size", "0.5", CVAR_FLOAT | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE, "screen size of console");
zxCVar con_floating("con_floating", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE, "enable floating console");
// Read in two places: Close leaves the open fraction alone when it is set, and the drawing then
// shows text without background, version or input line until the console catches keys again.
zxCVar con_alwaysShow("con_alwaysShow", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
					  "text always show when console is closed");
zxCVar con_floatingGeometry("con_floatingGeometry", "100 50 300 200", CVAR_SYSTEM | CVAR_ARCHIVE,
							"floating console geometry. format is '<left> <top> <width> <height>'");
// Growth in width and height for one wheel step. ZoomFloatConsole moves the corner by half of it,
// so a value of 1 halves to 0 and does nothing.
zxCVar con_floatZoomStep("con_floatZoomStep", "10", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE,
						 "zoom step of the console in floating mode");
zxCVar con_noBackground("con_noBackground", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE,
						"don't draw the console background");

static void Con_Clear_f(const zxCmdArgs &args) {
	localConsole.Clear();
}

static void Con_Dump_f(const zxCmdArgs &args) {
	// The count includes the command name itself, so 2 means exactly one argument.
	if (args.Argc() != 2) {
		common->Printf("usage: conDump <filename>\n");
		return;
	}
	zxStr fileName = args.Argv(1);
	// Supplies .txt when the typed name has no extension.
	fileName.DefaultFileExtension(".txt");
	common->Printf("Dumped console text to %s.\n", fileName.c_str());
	localConsole.Dump(fileName.c_str());
}

static void Con_History_f(const zxCmdArgs &args) {
	consoleHistory.PrintHistory();
}

static void Con_ClearHistory_f(const zxCmdArgs &args) {
	consoleHistory.ClearHistory();
}

// [SECTION] Start and stop

zxConsoleLocal::zxConsoleLocal() : overlayText(16) {
	charSetShader = nullptr;
	whiteShader = nullptr;
	consoleShader = nullptr;
	consoleX = consoleY = consoleW = consoleH = 0;
	drag = false;
	LOCALSAFE_LEFT = LOCALSAFE_RIGHT = LOCALSAFE_TOP = LOCALSAFE_BOTTOM = 0;
	LOCALSAFE_WIDTH = LOCALSAFE_HEIGHT = 0;
	LINE_WIDTH = 0;
	TOTAL_LINES = 0;
	keyCatching = false;
	memset(text, 0, sizeof(text));
	current = 0;
	x = 0;
	display = 0;
	lastKeyEvent = -1;
	displayFrac = 0.0f;
	finalFrac = 0.0f;
	fracTime = 0;
	vislines = 0;
	memset(times, 0, sizeof(times));
}

// Fixes the layout that the ring depends on, then blanks it, registers the commands and sets the
// floating rectangle. It must run before text can be stored. LINE_WIDTH has to be known before
// TOTAL_LINES and the input field's width, which are derived from it.
void zxConsoleLocal::Init() {
	keyCatching = false;
	LOCALSAFE_LEFT = 32;
	LOCALSAFE_RIGHT = 608;
	LOCALSAFE_TOP = 24;
	LOCALSAFE_BOTTOM = 456;
	LOCALSAFE_WIDTH = LOCALSAFE_RIGHT - LOCALSAFE_LEFT;
	LOCALSAFE_HEIGHT = LOCALSAFE_BOTTOM - LOCALSAFE_TOP;
	// The safe area is 608 - 32 = 576 units wide. Two columns are given up because text is drawn
	// from column 1, leaving a margin on the left; with characters 8 units wide this would be 576
	// / 8 - 2 = 70.
	LINE_WIDTH = LOCALSAFE_WIDTH / SMALLCHAR_WIDTH - 2;
	// Rounded down, so the ring holds whole lines and any remaining cells at the end of the array
	// are not used by Row.
	TOTAL_LINES = TEXT_CELLS / LINE_WIDTH;
	lastKeyEvent = -1;
	// Blank from the start: a never-written cell would show the font's glyph 0.
	{
		zxPrintLock lock;
		for (int i = 0; i < TEXT_CELLS; i++) {
			text[i] = BLANK_CELL;
		}
	}
	consoleField.Clear();
	consoleField.SetWidthInChars(LINE_WIDTH);

	cmdSystem->AddCommand("clear", Con_Clear_f, CMD_FL_SYSTEM, "clears the console");
	cmdSystem->AddCommand("conDump", Con_Dump_f, CMD_FL_SYSTEM, "dumps the console text to a file");

	// The fallback applies when the cvar does not hold four numbers. Parsing assigns nothing in
	// that case, so all four sides are set here.
	if (!ParseFloatingGeometry()) {
		consoleX = 200;
		consoleY = 50;
		consoleW = 300;
		consoleH = 200;
	}
	drag = false;
	consoleHistory.Init();
}

void zxConsoleLocal::Shutdown() {
	cmdSystem->RemoveCommand("clear");
	cmdSystem->RemoveCommand("conDump");
	consoleHistory.Shutdown();
}

// Until this has found the character set, Draw returns early and shows nothing. It can be called
// while declManager is null, in which case the three materials keep their earlier values.
void zxConsoleLocal::LoadGraphics() {
	if (!declManager) {
		return;
	}
	charSetShader = declManager->FindMaterial("textures/bigchars", true);
	whiteShader = declManager->FindMaterial("_white", true);
	consoleShader = declManager->FindMaterial("console", true);
}

// Must be applied before a float is cast to int, since casting a value outside the int range is
// undefined.
static float ClampGeometry(float v) {
	// NaN compares false both ways and lands on 0.
	if (!(v > -MAX_GEOMETRY)) {
		return v != v ? 0.0f : -MAX_GEOMETRY;
	}
	return v < MAX_GEOMETRY ? v : MAX_GEOMETRY;
}

// A side of the floating rectangle moved by a zoom step or a mouse motion, kept within
// the same range so that the arithmetic stays defined.
static int MovedSide(int side, int64_t by) {
	// The sum is formed in 64 bits so that it cannot overflow for an int side and the steps passed
	// here. For example 99990 moved by 50 gives 100040, which is cut to 100000; floats hold whole
	// numbers of that size exactly.
	return (int)ClampGeometry((float)((int64_t)side + by));
}

// All or nothing: unless four numbers are read, it returns false and leaves the rectangle as it
// was. Fractions are cut off, so 100.9 becomes 100.
bool zxConsoleLocal::ParseFloatingGeometry() {
	float left, top, width, height;
	if (sscanf(con_floatingGeometry.GetString(), "%f %f %f %f", &left, &top, &width, &height) != 4) {
		return false;
	}
	consoleX = (int)ClampGeometry(left);
	consoleY = (int)ClampGeometry(top);
	consoleW = (int)ClampGeometry(width);
	consoleH = (int)ClampGeometry(height);
	return true;
}

void zxConsoleLocal::StoreFloatingGeometry() {
	con_floatingGeometry.SetString(va("%d %d %d %d", consoleX, consoleY, consoleW, consoleH));
	// The members already hold what was just written. Leaving the flag set would make
	// DrawFloatConsole parse the string again on its next call.
	con_floatingGeometry.ClearModified();
}

// A stamp of 0 means nothing to show, so DrawNotify skips these lines until they are stamped
// again. The text itself stays in the ring.
void zxConsoleLocal::ClearNotifyLines() {
	for (int i = 0; i < NUM_CON_TIMES; i++) {
		times[i] = 0;
	}
}

// Gives up the keyboard and the drag state and hides the notify lines. Draw also calls it on each
// forced full screen frame and then sets keyCatching again.
void zxConsoleLocal::Close() {
	keyCatching = false;
	if (!con_alwaysShow.GetBool()) {
		// Closing is immediate; only opening slides.
		finalFrac = 0.0f;
		displayFrac = 0.0f;
		fracTime = (int)Milliseconds();
	}
	ClearNotifyLines();
	drag = false;
}

// [SECTION] Text ring

int zxConsoleLocal::Row(int line) const {
	const int row = line % TOTAL_LINES;
	return row < 0 ? row + TOTAL_LINES : row;
}

void zxConsoleLocal::Clear() {
	zxPrintLock lock;
	for (int i = 0; i < TEXT_CELLS; i++) {
		text[i] = BLANK_CELL;
	}
	// Line numbers are not restarted; the view only returns to the bottom, and printing goes on at
	// the same line and column.
	display = current;
}

void zxConsoleLocal::Linefeed() {
	LinefeedAt((int)Milliseconds());
}

// Ends the current line at the given time and starts a blank one. Print passes a single clock
// value for its whole text, while Linefeed reads the clock itself.
void zxConsoleLocal::LinefeedAt(int now) {
	if (current >= 0) {
		times[current % NUM_CON_TIMES] = now;
	}
	x = 0;
	// Tested before current moves on: a view at the bottom follows new text, while one that was
	// scrolled back stays on the line it shows.
	if (display == current) {
		display++;
	}
	current++;
	// Once the ring is full, this row still holds the oldest line. It is blanked because Print
	// writes just the cells it needs, and old characters would otherwise show behind shorter text.
	short *line = text + Row(current) * LINE_WIDTH;
	for (int i = 0; i < LINE_WIDTH; i++) {
		line[i] = BLANK_CELL;
	}
}

// Turns text into cells with the colour in the high byte and the character in the low one. x stays
// below LINE_WIDTH between characters, because a line feed follows as soon as the last column is
// filled; line must be found again after each feed, or writing would continue in the finished row.
void zxConsoleLocal::Print(const char *txt) {
#ifndef NORV_DEDICATED
	if (com_editors & EDITOR_MATERIAL) {
		MaterialEditorPrint(txt);
	}
#endif
	// With no layout, Row would divide by zero, so text printed before Init is dropped here.
	if (TOTAL_LINES == 0 || !txt) {
		return;
	}
	zxPrintLock lock;
	// One clock read serves every line of the text: they are all printed now.
	const int now = (int)Milliseconds();
	int color = CONSOLE_COLOR;
	// The current line's cells; found again after every line feed only.
	short *line = text + Row(current) * LINE_WIDTH;
	for (const unsigned char *p = reinterpret_cast<const unsigned char *>(txt); *p;) {
		const int c = *p;
		// An escape takes two bytes and no cell. The digit's low four bits are the colour, so '1'
		// (0x31) gives 1, while '0' returns to the console's own colour. An escape character
		// before a space or at the end of the text is printed like any other.
		if (c == C_COLOR_ESCAPE && p[1] != '\0' && p[1] != ' ') {
			color = p[1] == '0' ? CONSOLE_COLOR : (p[1] & 15);
			p += 2;
			continue;
		}
		// Word length is measured at the start of a word only: in column 0 or after a blank cell.
		// Looking at the cell rather than at the text also works when an earlier Print ended in
		// the middle of a word.
		if (c > ' ' && (x == 0 || (line[x - 1] & 0xff) <= ' ')) {
			// A word that does not fit moves to the next line; one as long as a line
			// breaks where it must. Bytes 0x80 and up end a word.
			int l = 0;
			bool caret = false;
			while (l < LINE_WIDTH && static_cast<signed char>(p[l]) > ' ') {
				caret |= p[l] == C_COLOR_ESCAPE;
				l++;
			}
			// A word that would reach the last column moves too. With 70 columns, 5 characters at
			// x = 65 give 70 and wrap, at x = 64 they stay. From x = 0 a shorter word cannot
			// trigger this, so no empty line arises. Escapes inside the word count towards its
			// length.
			if (l != LINE_WIDTH && x + l >= LINE_WIDTH) {
				LinefeedAt(now);
				line = text + Row(current) * LINE_WIDTH;
			}
			// A word without escapes that fits is stored whole, as the loop would store it
			// character by character. (A byte of 0x80 or more starts a word of length 0.)
			if (l > 0 && !caret && x + l < LINE_WIDTH) {
				for (int i = 0; i < l; i++) {
					line[x + i] = (short)((color << 8) | p[i]);
				}
				x += l;
				p += l;
				continue;
			}
		}
		p++;
		switch (c) {
		case '\n':
			LinefeedAt(now);
			line = text + Row(current) * LINE_WIDTH;
			break;
		case '\r':
			// The cells are kept, so what follows overwrites the line from the left and a shorter
			// text leaves the old tail visible.
			x = 0;
			break;
		case '\t':
			// Writes at least one space and stops at the next multiple of 4: from x = 5 it fills
			// columns 5, 6 and 7, from x = 8 it fills 8 to 11. A tab that reaches the end of the
			// line is cut off by the feed and does not continue on the next one.
			do {
				line[x] = (short)((color << 8) | ' ');
				x++;
				if (x >= LINE_WIDTH) {
					LinefeedAt(now);
					line = text + Row(current) * LINE_WIDTH;
					break;
				}
			} while (x & 3);
			break;
		default:
			line[x] = (short)((color << 8) | c);
			x++;
			if (x >= LINE_WIDTH) {
				LinefeedAt(now);
				line = text + Row(current) * LINE_WIDTH;
			}
			break;
		}
	}
	// Stamps the line still being written, so text without a closing newline is also shown by
	// DrawNotify.
	if (current >= 0) {
		times[current % NUM_CON_TIMES] = now;
	}
}

// Writes the lines still held, oldest first, without leading blank lines and without colours. The
// lock covers the loops, so the lines cannot be overwritten between finding the first one and
// writing the last.
void zxConsoleLocal::Dump(const char *fileName) {
	zxFile *f = zxLib::fileSystem ? zxLib::fileSystem->OpenFileWrite(fileName, "fs_savepath") : nullptr;
	if (!f) {
		common->Warning("couldn't open %s", fileName);
		return;
	}
	{
		zxPrintLock lock;
		int l = current - TOTAL_LINES + 1;
		if (l < 0) {
			l = 0;
		}
		// Leaves l at the first line with a visible character. If there is none, l ends up past
		// current and the next loop writes nothing.
		for (; l <= current; l++) {
			const short *line = text + Row(l) * LINE_WIDTH;
			int col = 0;
			while (col < LINE_WIDTH && (line[col] & 0xff) <= ' ') {
				col++;
			}
			if (col != LINE_WIDTH) {
				break;
			}
		}
		// Must have room for LINE_WIDTH characters plus the carriage return, the newline and the
		// terminator.
		char buffer[MAX_EDIT_LINE];
		for (; l <= current; l++) {
			const short *line = text + Row(l) * LINE_WIDTH;
			for (int col = 0; col < LINE_WIDTH; col++) {
				buffer[col] = (char)(line[col] & 0xff);
			}
			int end = LINE_WIDTH;
			// Trims the padding of the row; an empty line ends with end = 0 and is written as a
			// bare line break.
			while (end > 0 && static_cast<signed char>(buffer[end - 1]) <= ' ') {
				end--;
			}
			buffer[end] = '\r';
			buffer[end + 1] = '\n';
			buffer[end + 2] = '\0';
			f->Write(buffer, (int)strlen(buffer));
		}
	}
	zxLib::fileSystem->CloseFile(f);
}

// [SECTION] Scrolling and the open fraction

void zxConsoleLocal::PageUp() {
	display -= 2;
	if (current - display >= TOTAL_LINES) {
		display = current - TOTAL_LINES + 1;
	}
}

void zxConsoleLocal::PageDown() {
	display += 2;
	if (display > current) {
		display = current;
	}
}

void zxConsoleLocal::Top() {
	display = 0;
}

void zxConsoleLocal::Bottom() {
	display = current;
}

// The press itself paged once; the repeat starts 200 ms later and then pages every frame.
void zxConsoleLocal::Scroll() {
	if (lastKeyEvent == -1 || EventMilliseconds() < lastKeyEvent + 200) {
		return;
	}
	if (zxKeyInput::IsDown(K_PGUP)) {
		PageUp();
	} else if (zxKeyInput::IsDown(K_PGDN)) {
		PageDown();
	}
}

// Sets the target only; UpdateDisplayFraction moves displayFrac towards it. fracTime restarts
// because it is not advanced while the fraction rests, and the first step would otherwise cover
// all of the idle time.
void zxConsoleLocal::SetDisplayFraction(float frac) {
	finalFrac = frac;
	fracTime = (int)Milliseconds();
}

// con_speed is in screen heights per second.
void zxConsoleLocal::UpdateDisplayFraction() {
	const int now = (int)Milliseconds();
	const float speed = con_speed.GetFloat();
	// At such low speeds, and for negative ones, the fraction jumps straight to its target instead
	// of creeping or moving away from it.
	if (speed <= 0.1f) {
		fracTime = now;
		displayFrac = finalFrac;
		return;
	}
	// Elapsed milliseconds become a fraction of the screen: at speed 3 a 16 ms frame moves 3 * 16
	// * 0.001 = 0.048, so opening to 0.5 takes about 167 ms. Both branches below stop at the
	// target, so a long frame cannot overshoot.
	const float step = speed * (float)(now - fracTime) * 0.001f;
	if (finalFrac < displayFrac) {
		displayFrac -= step;
		if (finalFrac > displayFrac) {
			displayFrac = finalFrac;
		}
		fracTime = now;
	} else if (finalFrac > displayFrac) {
		displayFrac += step;
		if (finalFrac < displayFrac) {
			displayFrac = finalFrac;
		}
		fracTime = now;
	}
}

// Grows the rectangle for inOut = 1 and shrinks it for -1, around its centre. With the default
// step of 10, s is 5: the corner moves by -5, -5 and the size grows by 10 each way. The result is
// written back to the cvar.
void zxConsoleLocal::ZoomFloatConsole(int inOut) {
	const int64_t s = (int64_t)(con_floatZoomStep.GetInteger() / 2) * inOut;
	if (s == 0) {
		return;
	}
	consoleX = MovedSide(consoleX, -s);
	consoleY = MovedSide(consoleY, -s);
	consoleW = MovedSide(consoleW, 2 * s);
	consoleH = MovedSide(consoleH, 2 * s);
	StoreFloatingGeometry();
}

// [SECTION] Events

bool zxConsoleLocal::ProcessEvent(const sysEvent_t *event, bool forceAccept) {
	const bool shift = zxKeyInput::IsDown(K_SHIFT);
	const int consoleKey = Sys_GetConsoleKey(shift);
	const int key = event->evValue;
	const bool consoleKeyEvent =
		event->evType == SE_KEY && (key == K_CONSOLE || key == consoleKey || (key == K_ESCAPE && shift));

	// With forceAccept the toggle is skipped, so a console key cannot close the console and is
	// treated like any other key further down.
	if (consoleKeyEvent && !forceAccept) {
		// The release is swallowed as well, so the caller does not see half of a key press.
		if (!event->evValue2) {
			return true;
		}
		consoleField.ClearAutoComplete();
		if (keyCatching) {
			Close();
			cvarSystem->SetCVarBool("ui_chat", false);
			return true;
		}
		consoleField.Clear();
		keyCatching = true;
		// Shift opens a fifth of the screen and Ctrl all of it. Escape needs Shift just to be
		// recognised as a console key, so for it the modifiers are ignored and con_size decides.
		if (shift && key != K_ESCAPE) {
			finalFrac = 0.2f;
		} else if (zxKeyInput::IsDown(K_CTRL) && key != K_ESCAPE) {
			finalFrac = 1.0f;
		} else {
			finalFrac = con_size.GetFloat();
			// Written as a negated comparison so that NaN also ends up at 0.1. The lower limit
			// keeps an opened console from having no height.
			if (!(finalFrac >= 0.1f)) {
				finalFrac = 0.1f;
			} else if (finalFrac > 1.0f) {
				finalFrac = 1.0f;
			}
		}
		// displayFrac is left where it is, so the console slides from its present position,
		// counted from this moment.
		fracTime = (int)Milliseconds();
		cvarSystem->SetCVarBool("ui_chat", true);
		return true;
	}

	if (!keyCatching && !forceAccept) {
		return false;
	}

	switch (event->evType) {
	case SE_CHAR:
		// The console key's own character is never typed.
		if (key == consoleKey) {
			return true;
		}
		consoleField.CharEvent(key);
		return true;
	case SE_KEY:
		if (con_floating.GetBool() && key == K_MOUSE1) {
			// Follows both press and release of the button, and must therefore come before the
			// test that passes on presses alone.
			drag = event->evValue2 != 0;
		}
		if (event->evValue2) {
			KeyDownEvent(key);
		}
		return true;
	case SE_MOUSE:
		if (con_floating.GetBool() && drag && (event->evValue != 0 || event->evValue2 != 0)) {
			consoleX = MovedSide(consoleX, event->evValue);
			consoleY = MovedSide(consoleY, event->evValue2);
			StoreFloatingGeometry();
		}
		// Motion is reported as unused even while it drags the window.
		return false;
	default:
		return false;
	}
}

// Tries the console's own keys in order and hands the rest to the input field. The order matters:
// zooming has to be tested before plain wheel scrolling, and the Ctrl combinations before the
// field can take the letter.
void zxConsoleLocal::KeyDownEvent(int key) {
	const bool ctrl = zxKeyInput::IsDown(K_CTRL);

	if (key >= K_F1 && key <= K_F12) {
		zxKeyInput::ExecKeyBinding(key);
		return;
	}
	if (key == 'l' && ctrl) {
		Clear();
		return;
	}
	if (key == K_ENTER || key == K_KP_ENTER) {
		// The pointer comes from the field, so printing, queuing and storing the line all have to
		// happen before the field is cleared.
		const char *line = consoleField.GetBuffer();
		common->Printf("]%s\n", line);
		// The command is queued at the end of the command buffer, not run here. The newline that
		// follows ends it, so that text appended later does not join the same command.
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, line);
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "\n");
		if (line[0] && line[0] != '\n') {
			consoleHistory.AddToHistory(line);
		}
		consoleField.Clear();
		consoleField.SetWidthInChars(LINE_WIDTH);
		// The line shows before a slow command runs.
		if (session) {
			session->UpdateScreen(true);
		}
		return;
	}
	if (key == K_TAB) {
		consoleField.AutoComplete();
		return;
	}
	if (key == 'v' && ctrl) {
		consoleField.Paste();
		return;
	}
	if ((key == K_MWHEELUP || key == K_MWHEELDOWN) && con_floating.GetBool() && (drag || ctrl)) {
		ZoomFloatConsole(key == K_MWHEELUP ? 1 : -1);
		return;
	}
	if (key == K_UPARROW || (ctrl && (key == 'p' || key == 'P'))) {
		// At the oldest entry the result is empty and the field keeps what it shows. The down key
		// differs: past the newest entry it empties the field.
		const zxStr line = consoleHistory.RetrieveFromHistory(true);
		if (!line.IsEmpty()) {
			consoleField.SetBuffer(line.c_str());
		}
		return;
	}
	if (key == K_DOWNARROW || (ctrl && (key == 'n' || key == 'N'))) {
		const zxStr line = consoleHistory.RetrieveFromHistory(false);
		if (!line.IsEmpty()) {
			consoleField.SetBuffer(line.c_str());
		} else {
			consoleField.Clear();
		}
		return;
	}
	if (key == K_PGUP || key == K_PGDN) {
		if (key == K_PGUP) {
			PageUp();
		} else {
			PageDown();
		}
		// Starts the 200 ms wait after which Scroll repeats the paging for as long as the key is
		// down.
		lastKeyEvent = EventMilliseconds();
		return;
	}
	if (key == K_MWHEELUP) {
		PageUp();
		return;
	}
	if (key == K_MWHEELDOWN) {
		PageDown();
		return;
	}
	if (key == K_HOME && ctrl) {
		Top();
		return;
	}
	if (key == K_END && ctrl) {
		Bottom();
		return;
	}
	consoleField.KeyDownEvent(key);
}

// [SECTION] Drawing

// Calls draw(column, character) for each of the first count cells of a line that is not a
// space, setting the renderer's colour to the cell's first whenever it changes.
template<class drawFunc>
static void ForEachShownCell(const short *line, int count, int &currentColor, drawFunc draw) {
	for (int col = 0; col < count; col++) {
		if ((line[col] & 0xff) == ' ') {
			continue;
		}
		const int color = (line[col] >> 8) & 15;
		if (color != currentColor) {
			currentColor = color;
			renderSystem->SetColor(zxStr::ColorForIndex(color));
		}
		draw(col, line[col] & 0xff);
	}
}

// Advances the scrolling and the sliding, draws the console or the notify lines, and puts the
// overlays on top. The statistics methods merely queue text, so DrawOverlayText has to come last.
void zxConsoleLocal::Draw(bool forceFullScreen) {
	if (!charSetShader || !renderSystem) {
		// Overlays are emptied by drawing them; without this they would pile up for as long as
		// nothing can be drawn.
		overlayText.Clear();
		return;
	}
	zxPrintLock lock;
	if (forceFullScreen) {
		// Close may set displayFrac to 0, so the full height is passed explicitly below. It also
		// releases the keyboard, which the forced console needs, hence the assignment after it.
		Close();
		keyCatching = true;
		Scroll();
		UpdateDisplayFraction();
		DrawSolidConsole(1.0f);
	} else {
		Scroll();
		UpdateDisplayFraction();
		if (displayFrac != 0.0f) {
			DrawSolidConsole(displayFrac);
		} else if (!con_noPrint.GetBool()) {
			DrawNotify();
		}
	}

	float leftY = (float)LOCALSAFE_TOP;
	float rightY = (float)LOCALSAFE_TOP;
	float centerY = (float)LOCALSAFE_TOP;
	if (com_showFPS.GetBool()) {
		rightY = DrawFPS(rightY);
	}
	if (com_showMemoryUsage.GetBool()) {
		rightY = DrawMemoryUsage(rightY);
	}
	if (com_showAsyncStats.GetBool()) {
		rightY = DrawAsyncStats(0);
	}
	if (com_showSoundDecoders.GetBool()) {
		rightY = DrawSoundDecoders(0);
	}
	DrawOverlayText(leftY, rightY, centerY);
}

void zxConsoleLocal::DrawVersion(int right, int y) {
	char version[256];
	zxStr::snPrintf(version, sizeof(version), "%s.%i %s-%s", ENGINE_VERSION, BUILD_NUMBER, BUILD_OS, BUILD_CPU);
	const int n = (int)strlen(version);
	renderSystem->SetColor(zxStr::ColorForIndex(CONSOLE_COLOR));
	for (int i = 0; i < n; i++) {
		// Counts back from the right edge: the last character, i = n - 1, starts one character
		// width before it.
		renderSystem->DrawSmallChar(right - (n - i) * SMALLCHAR_WIDTH, y, version[i], charSetShader);
	}
}

// Picks the bottom line to draw. When the view is scrolled back, it first draws a row of '^' in
// every fourth column as a marker, then moves textY up one row and takes one from rows to make
// room for it. markY is passed separately because the floating console keeps textY relative to its
// window.
int zxConsoleLocal::FirstDrawnLine(bool versionShown, int left, int markColumns, int markY, int &textY,
								   int &rows) {
	if (display == current) {
		// Without the version text the partly written bottom line is left out.
		return versionShown ? current : current - 1;
	}
	renderSystem->SetColor(zxStr::ColorForIndex(CONSOLE_COLOR));
	for (int c = 0; c < markColumns; c += 4) {
		renderSystem->DrawSmallChar(left + c * SMALLCHAR_WIDTH + SMALLCHAR_WIDTH, markY, '^', charSetShader);
	}
	textY -= SMALLCHAR_HEIGHT;
	rows--;
	return display;
}

// Draws the console across the top of the screen: background and separator, then lines from the
// bottom up, then the input. For a partial height in floating mode it hands over to
// DrawFloatConsole; a full height is always drawn here.
void zxConsoleLocal::DrawSolidConsole(float frac) {
	if (frac < 1.0f && con_floating.GetBool()) {
		DrawFloatConsole();
		return;
	}
	const float h = frac * SCREEN_HEIGHT;
	int lines = (int)h;
	if (lines <= 0) {
		return;
	}
	if (lines > SCREEN_HEIGHT) {
		lines = SCREEN_HEIGHT;
	}
	// Leaves room for the separator, which is 2 units high and ends at the lower edge.
	float y = h - 2.0f;
	bool background = true;
	if (frac < 1.0f && y < 1.0f) {
		y = 0.0f;
		background = false;
	}

	const bool textOnly = con_alwaysShow.GetBool() && !keyCatching;
	if (!textOnly) {
		if (background && !con_noBackground.GetBool()) {
			// The texture starts at 1 - displayFrac, so at 0.5 its lower half is shown and the
			// picture appears to slide down with the console.
			renderSystem->DrawStretchPic(0, 0, SCREEN_WIDTH, y, 0, 1.0f - displayFrac, 1, 1, consoleShader);
		}
		renderSystem->SetColor(colorCyan);
		renderSystem->DrawStretchPic(0, y, SCREEN_WIDTH, 2, 0, 0, 0, 0, whiteShader);
		renderSystem->SetColor(colorCyan);
		DrawVersion(LOCALSAFE_WIDTH, lines - 20);
	}

	// DrawInput places the input line from this value, so it must be set before that call.
	vislines = lines;
	int rows = (lines - SMALLCHAR_WIDTH) / SMALLCHAR_WIDTH;
	int textY = lines - 3 * SMALLCHAR_HEIGHT;
	int row = FirstDrawnLine(!textOnly, LOCALSAFE_LEFT, LINE_WIDTH, textY, textY, rows);

	int currentColor = TEXT_COLOR;
	renderSystem->SetColor(zxStr::ColorForIndex(currentColor));
	for (int i = 0; i < rows; i++, row--, textY -= SMALLCHAR_HEIGHT) {
		if (row < 0) {
			break;
		}
		// Overwritten by the ring: the place stays empty.
		if (current - row >= TOTAL_LINES) {
			continue;
		}
		ForEachShownCell(text + Row(row) * LINE_WIDTH, LINE_WIDTH, currentColor, [&](int col, int ch) {
			renderSystem->DrawSmallChar(LOCALSAFE_LEFT + (col + 1) * SMALLCHAR_WIDTH, textY, ch, charSetShader);
		});
	}

	if (!textOnly) {
		DrawInput();
	}
	renderSystem->SetColor(colorCyan);
}

// Shared by both console forms. The underlay is drawn before the field, so the text lies on top of
// it.
void zxConsoleLocal::DrawInputAt(int left, int y) {
	const int completed = consoleField.GetAutoCompleteLength();
	const int len = (int)strlen(consoleField.GetBuffer());
	// With 4 characters typed and a completion of 10 in the buffer, the underlay covers the last
	// 6. Its offset adds two columns to the typed length, one for the margin and one for the
	// prompt.
	if (completed != 0 && len > completed) {
		// The suggested tail is underlaid in translucent red.
		renderSystem->SetColor4(0.8f, 0.2f, 0.2f, 0.45f);
		renderSystem->DrawStretchPic(left + completed * SMALLCHAR_WIDTH + 2 * SMALLCHAR_WIDTH, y + 2,
									 (len - completed) * SMALLCHAR_WIDTH, SMALLCHAR_HEIGHT - 2, 0, 0, 0, 0,
									 whiteShader);
	}
	renderSystem->SetColor(zxStr::ColorForIndex(CONSOLE_COLOR));
	renderSystem->DrawSmallChar(left + SMALLCHAR_WIDTH, y, ']', charSetShader);
	consoleField.Draw(left + 2 * SMALLCHAR_WIDTH, y, SCREEN_WIDTH - 3 * SMALLCHAR_WIDTH, true, charSetShader);
}

void zxConsoleLocal::DrawInput() {
	DrawInputAt(LOCALSAFE_LEFT, vislines - 2 * SMALLCHAR_HEIGHT);
}

// Works like DrawSolidConsole inside the rectangle consoleX, consoleY, consoleW, consoleH. Here
// textY counts from the top of the window, so consoleY is added whenever something is drawn.
void zxConsoleLocal::DrawFloatConsole() {
	if (!con_floating.GetBool()) {
		return;
	}
	// Picks up a change made to the cvar from outside. If the text cannot be parsed, the old
	// rectangle stays in use; the flag is cleared either way, so a bad string is not parsed again
	// each frame.
	if (con_floatingGeometry.IsModified()) {
		ParseFloatingGeometry();
		con_floatingGeometry.ClearModified();
	}
	if (consoleH <= 0) {
		return;
	}
	const int lines = consoleH < SCREEN_HEIGHT ? consoleH : SCREEN_HEIGHT;
	int y = consoleH - 2;
	bool background = true;
	if (y < 1) {
		y = 0;
		background = false;
	}
	// A window narrower than one character per line still shows one per row.
	int lw = (int)((float)LINE_WIDTH * (float)consoleW / (float)SCREEN_WIDTH);
	if (lw < 1) {
		lw = 1;
	}

	const bool textOnly = con_alwaysShow.GetBool() && !keyCatching;
	// While the window is dragged, its background and separator are left out and the text alone
	// moves.
	if (!textOnly && !drag) {
		if (background && !con_noBackground.GetBool()) {
			renderSystem->DrawStretchPic(consoleX, consoleY, consoleW, y, 0, 1.0f - displayFrac, 1, 1,
										 consoleShader);
		}
		renderSystem->SetColor(colorCyan);
		renderSystem->DrawStretchPic(consoleX, consoleY + y, consoleW, 2, 0, 0, 0, 0, whiteShader);
	}
	renderSystem->SetColor(colorWhite);
	if (!textOnly) {
		DrawVersion(consoleX + consoleW, consoleY + lines - 24);
	}

	vislines = lines;
	int rows = (lines - SMALLCHAR_WIDTH) / SMALLCHAR_WIDTH;
	int textY = lines - 3 * SMALLCHAR_HEIGHT;
	int row = FirstDrawnLine(!textOnly, consoleX, lw, consoleY + textY, textY, rows);

	int currentColor = TEXT_COLOR;
	renderSystem->SetColor(zxStr::ColorForIndex(currentColor));
	for (int i = 0; i < rows; i++, row--) {
		if (row < 0) {
			break;
		}
		if (current - row >= TOTAL_LINES) {
			textY -= SMALLCHAR_HEIGHT;
			continue;
		}
		const short *line = text + Row(row) * LINE_WIDTH;
		// Trailing blanks are dropped first, or each line would wrap as if it were LINE_WIDTH
		// characters long.
		int n = LINE_WIDTH;
		while (n > 0 && (line[n - 1] & 0xff) == ' ') {
			n--;
		}
		// A long line wraps into rows of lw characters, drawn top-down.
		textY -= ((n + lw - 1) / lw) * SMALLCHAR_HEIGHT;
		// This line would begin above the window, and older ones would lie higher still, so
		// drawing ends here.
		if (textY < 0) {
			break;
		}
		ForEachShownCell(line, n, currentColor, [&](int col, int ch) {
			renderSystem->DrawSmallChar(consoleX + (col % lw) * SMALLCHAR_WIDTH + SMALLCHAR_WIDTH,
										consoleY + textY + (col / lw) * SMALLCHAR_HEIGHT, ch, charSetShader);
		});
	}

	if (!textOnly) {
		DrawInputAt(consoleX, vislines + consoleY - 2 * SMALLCHAR_HEIGHT);
	}
	renderSystem->SetColor(colorCyan);
}

// Shows the latest NUM_CON_TIMES lines that are young enough, at the top of the screen. times is a
// small ring of its own, indexed by line number, so it can hold stamps for no more lines than this
// loop visits.
void zxConsoleLocal::DrawNotify() {
	if (con_noPrint.GetBool()) {
		return;
	}
	int currentColor = TEXT_COLOR;
	renderSystem->SetColor(zxStr::ColorForIndex(currentColor));
	const int now = (int)Milliseconds();
	const float shownFor = con_notifyTime.GetFloat() * 1000.0f;
	int v = 0;
	for (int i = current - NUM_CON_TIMES + 1; i <= current; i++) {
		if (i < 0) {
			continue;
		}
		const int time = times[i % NUM_CON_TIMES];
		// A stamp of 0 means ClearNotifyLines ran or the line was not stamped. Skipped lines do
		// not advance v, so the remaining ones close up.
		if (time == 0 || (float)(now - time) > shownFor) {
			continue;
		}
		ForEachShownCell(text + Row(i) * LINE_WIDTH, LINE_WIDTH, currentColor, [&](int col, int ch) {
			const char glyph[2] = { (char)ch, '\0' };
			renderSystem->DrawSmallStringExt(LOCALSAFE_LEFT + (col + 1) * SMALLCHAR_WIDTH, v, glyph,
											 zxStr::ColorForIndex(currentColor), false, true, (int)strlen(glyph),
											 charSetShader);
		});
		// Advanced once per line shown, after its characters, which are drawn one at a time so
		// that each can have its own colour.
		v += SMALLCHAR_HEIGHT;
	}
	renderSystem->SetColor(colorCyan);
}

// [SECTION] Overlays

void zxConsoleLocal::PrintOverlay(zxOverlayHandle &handle, justify_t justify, const char *fmt, bool showBackground,
								  int size, ...) {
	// The index alone is not enough, because after the queue is emptied another caller's overlay
	// can occupy the same slot; the time tells them apart.
	if (handle.index >= 0 && handle.index < overlayText.Num() && overlayText[handle.index].time == handle.time) {
		return;
	}
	char string[4096];
	va_list argptr;
	// size is the last named parameter and is an int, a type that default promotion leaves
	// unchanged, as va_start requires. Text that exceeds the buffer is cut off.
	va_start(argptr, size);
	zxStr::vsnPrintf(string, sizeof(string), fmt, argptr);
	va_end(argptr);

	overlayText_t overlay;
	overlay.text = string;
	overlay.justify = justify;
	overlay.size = (textSize_t)size;
	overlay.time = (int)Milliseconds();
	overlay.showbackground = showBackground;
	handle.index = overlayText.Append(overlay);
	handle.time = overlay.time;
}

// The parameter x hides the member of that name, the print column. For right alignment x is the
// right edge, so the text starts len character widths before it.
void zxConsoleLocal::DrawTextLine(const char *line, float x, float y, textSize_t size, bool rightAlign) {
	const int len = (int)strlen(line);
	const bool big = size == TEXTSIZE_LARGE;
	const int advance = big ? BIGCHAR_WIDTH : SMALLCHAR_WIDTH;
	const int drawX = (int)(rightAlign ? x - len * advance : x);
	const int drawY = (int)(y + 2);
	if (big) {
		renderSystem->DrawBigStringExt(drawX, drawY, line, colorWhite, true, true, len, charSetShader);
	} else {
		renderSystem->DrawSmallStringExt(drawX, drawY, line, colorWhite, true, true, len, charSetShader);
	}
}

// Generates the four variants, which differ in size and alignment only. Each one formats its text,
// draws it and moves the caller's y down by 20, so repeated calls stack lines; DrawOverlayText
// counts on the same 20 for its box height.
#define ZX_DRAW_TEXT_MEMBER(name, size, rightAlign)                    \
	float zxConsoleLocal::name(float x, float &y, const char *fmt, ...) { \
		char string[1024];                                              \
		va_list argptr;                                                 \
		va_start(argptr, fmt);                                          \
		zxStr::vsnPrintf(string, sizeof(string), fmt, argptr);          \
		va_end(argptr);                                                 \
		DrawTextLine(string, x, y, size, rightAlign);                   \
		y += 20;                                                        \
		return y;                                                       \
	}

ZX_DRAW_TEXT_MEMBER(DrawTextSmallLeftAlign, TEXTSIZE_SMALL, false)
ZX_DRAW_TEXT_MEMBER(DrawTextSmallRightAlign, TEXTSIZE_SMALL, true)
ZX_DRAW_TEXT_MEMBER(DrawTextBigLeftAlign, TEXTSIZE_LARGE, false)
ZX_DRAW_TEXT_MEMBER(DrawTextBigRightAlign, TEXTSIZE_LARGE, true)

#undef ZX_DRAW_TEXT_MEMBER

void zxConsoleLocal::DrawOverlayText(float &leftY, float &rightY, float &centerY) {
	for (int i = 0; i < overlayText.Num(); i++) {
		const overlayText_t &overlay = overlayText[i];
		zxStrList lines;
		const char *s = overlay.text.c_str();
		// Splits at newlines: "a\n\nb" gives three lines with an empty one in the middle, while a
		// newline at the very end adds no further line.
		while (*s) {
			const char *nl = strchr(s, '\n');
			const int len = nl ? (int)(nl - s) : (int)strlen(s);
			lines.Append(zxStr(s, 0, len));
			s += nl ? len + 1 : len;
		}
		int longest = 0;
		for (int j = 0; j < lines.Num(); j++) {
			if (lines[j].Length() > longest) {
				longest = lines[j].Length();
			}
		}
		// The longest line determines the width, which both centred alignments use to place all
		// their lines on a common edge.
		const float w = (float)((longest + 1) * SMALLCHAR_WIDTH);
		const float h = (float)(lines.Num() * 20);

		// The box has to be drawn before the lines, both to lie under the text and because drawing
		// them advances the y it starts from.
		if (overlay.showbackground) {
			float bx = 0.0f;
			float by = 0.0f;
			bool known = true;
			switch (overlay.justify) {
			case JUSTIFY_LEFT:
				bx = (float)(LOCALSAFE_LEFT - 4);
				by = leftY;
				break;
			case JUSTIFY_RIGHT:
				bx = (float)LOCALSAFE_RIGHT - w - 4;
				by = rightY;
				break;
			case JUSTIFY_CENTER_LEFT:
			case JUSTIFY_CENTER_RIGHT:
				bx = ((float)LOCALSAFE_WIDTH - w - 4) * 0.5f + LOCALSAFE_LEFT;
				by = centerY;
				break;
			default:
				known = false;
				break;
			}
			if (known) {
				const zxVec4 shade(0.0f, 0.0f, 0.0f, 0.75f);
				renderSystem->SetColor(shade);
				renderSystem->DrawStretchPic(bx, by, w, h, 0, 0, 0, 0, whiteShader);
				renderSystem->SetColor(shade);
			}
		}

		const bool big = overlay.size == TEXTSIZE_LARGE;
		for (int j = 0; j < lines.Num(); j++) {
			const char *line = lines[j].c_str();
			switch (overlay.justify) {
			case JUSTIFY_LEFT:
				// The line goes through "%s" because overlay text may contain percent signs, which
				// must not be read as a format.
				big ? DrawTextBigLeftAlign(LOCALSAFE_LEFT, leftY, "%s", line)
					: DrawTextSmallLeftAlign(LOCALSAFE_LEFT, leftY, "%s", line);
				break;
			case JUSTIFY_RIGHT:
				big ? DrawTextBigRightAlign(LOCALSAFE_RIGHT, rightY, "%s", line)
					: DrawTextSmallRightAlign(LOCALSAFE_RIGHT, rightY, "%s", line);
				break;
			case JUSTIFY_CENTER_LEFT: {
				const float cx = ((float)LOCALSAFE_WIDTH - w) * 0.5f + LOCALSAFE_LEFT;
				big ? DrawTextBigLeftAlign(cx, centerY, "%s", line) : DrawTextSmallLeftAlign(cx, centerY, "%s", line);
				break;
			}
			case JUSTIFY_CENTER_RIGHT: {
				// The right edge of the centred block. Lines end here, while the left variant
				// above starts its lines at the block's left edge.
				const float cx = ((float)LOCALSAFE_WIDTH + w) * 0.5f + LOCALSAFE_LEFT;
				big ? DrawTextBigRightAlign(cx, centerY, "%s", line)
					: DrawTextSmallRightAlign(cx, centerY, "%s", line);
				break;
			}
			default:
				break;
			}
		}
	}
	overlayText.Clear();
}

// The last six frame times, averaged.
float zxConsoleLocal::DrawFPS(float y) {
	static const int FPS_FRAMES = 6;
	static int previousTimes[FPS_FRAMES];
	static int index;
	static int previous;
	static zxOverlayHandle handle;

	const int t = (int)Milliseconds();
	// The first call measures from 0, which is no frame time. It goes into slot 0 and is
	// overwritten on the seventh call.
	const int frameTime = t - previous;
	previous = t;
	previousTimes[index % FPS_FRAMES] = frameTime;
	index++;
	// index has already been advanced, so the first average is taken on the seventh call, when all
	// six slots hold real frame times.
	if (index > FPS_FRAMES) {
		int total = 0;
		for (int i = 0; i < FPS_FRAMES; i++) {
			total += previousTimes[i];
		}
		// Works in thousandths to round to the nearest integer: six frames of 16 ms give 6000000 /
		// 96 = 62500, plus 500, divided by 1000 = 63. A total of 0, with frames shorter than a
		// clock tick, would divide by zero and reports 6000 instead.
		const int fps = total == 0 ? 6000 : (FPS_FRAMES * 1000000 / total + 500) / 1000;
		PrintOverlay(handle, JUSTIFY_RIGHT, "%ifps", false, TEXTSIZE_LARGE, fps);
	}
	return y + 20;
}

float zxConsoleLocal::DrawMemoryUsage(float y) {
	static zxOverlayHandle handle;
	memoryStats_t allocs, frees;
	Mem_GetStats(allocs);
	// Copied out now because the frame query below reuses allocs.
	const int total = allocs.num;
	const int totalKB = allocs.totalSize / 1024;
	Mem_GetFrameStats(allocs, frees);
	PrintOverlay(handle, JUSTIFY_LEFT,
				 "total allocated memory: %4d, %4dkB\nframe alloc: %4d, %4dkB  frame free: %4d, %4dkB", false,
				 TEXTSIZE_SMALL, total, totalKB, allocs.num, allocs.totalSize / 1024, frees.num,
				 frees.totalSize / 1024);
	// Restarts the counters after reading them, so the next call reports what happened since this
	// one.
	Mem_ClearFrameStats();
	return y + 20;
}

// Reports as a server if one is active, otherwise as a client, and queues nothing if neither is.
// The text is collected first and queued as a single overlay, whose newlines DrawOverlayText turns
// into separate lines.
float zxConsoleLocal::DrawAsyncStats(float y) {
	static zxOverlayHandle handle;
	const zxAsyncServer &server = zxAsyncNetwork::server;
	const zxAsyncClient &client = zxAsyncNetwork::client;
	zxStr msg;
	if (server.IsActive()) {
		msg += va("server delay = %d msec\n", server.GetGameTimeResidual());
		msg += va("total outgoing rate = %d KB/s\n", server.GetOutgoingRate() / 1024);
		msg += va("total incoming rate = %d KB/s\n", server.GetIncomingRate() / 1024);
		for (int i = 0; i < zxAsyncNetwork::MAX_ASYNC_CLIENTS; i++) {
			const int outRate = server.GetClientOutgoingRate(i);
			const int inRate = server.GetClientIncomingRate(i);
			// A slot that reports -1 for either rate is left out of the list.
			if (outRate > -1 && inRate > -1) {
				msg += va("client %d: out rate = %d B/s (% -2.1f%%), in rate = %d B/s (% -2.1f%%)\n", i, outRate,
						  server.GetClientOutgoingCompression(i), inRate, server.GetClientIncomingCompression(i));
			}
		}
		zxStr average;
		server.GetAsyncStatsAvgMsg(average);
		msg += va("%s", average.c_str());
	} else if (client.IsActive()) {
		const int outRate = client.GetOutgoingRate();
		const int inRate = client.GetIncomingRate();
		if (outRate != -1 && inRate != -1) {
			msg += va("out rate = %d B/s (% -2.1f%%), in rate = %d B/s (% -2.1f%%)\n", outRate,
					  client.GetOutgoingCompression(), inRate, client.GetIncomingCompression());
		}
		msg += va("packet loss = %d%%, client prediction = %d\n", (int)client.GetIncomingPacketLoss(),
				  client.GetPrediction());
		msg += va("predicted frames: %d\n", client.lastFrameDelta);
	} else {
		return y + 20;
	}
	PrintOverlay(handle, JUSTIFY_LEFT, "%s", false, TEXTSIZE_SMALL, msg.c_str());
	return y + 20;
}

// Each decoder gets an overlay of its own: one shared handle would let only the first
// decoder of a frame through.
float zxConsoleLocal::DrawSoundDecoders(float y) {
	if (!soundSystem) {
		return y + 20;
	}
	soundDecoderInfo_t info;
	int index = -1;
	int n = 0;
	// The index returned for one decoder is passed back to get the next; -1 both starts the walk
	// and ends it.
	while ((index = soundSystem->GetSoundDecoderInfo(index, info)) != -1) {
		// Samples are counted over all channels, so they are divided by the channel count to be
		// comparable with the playing time. Without channels the length is 0 and the percentage
		// stays 0.
		const int64_t sampleTime = info.numChannels > 0 ? info.num44kHzSamples / info.numChannels : 0;
		const int64_t localTime = (int64_t)info.current44kHzTime - info.start44kHzTime;
		int percent;
		// An empty sample has no progress to show.
		if (sampleTime <= 0) {
			percent = 0;
		} else if (localTime > sampleTime) {
			// A looping sound shows its position in the current round: with 44100 samples and
			// 66150 played, the remainder is 22050, which is 50 percent. One that does not loop
			// stays at 100. The 64-bit type leaves room for the multiplication by 100.
			percent = info.looping ? (int)((localTime % sampleTime) * 100 / sampleTime) : 100;
		} else {
			percent = (int)(localTime * 100 / sampleTime);
		}
		zxOverlayHandle handle;
		PrintOverlay(handle, JUSTIFY_LEFT, "%3d: %3d%% (%1.2f) %s: %s (%dkB)", false, TEXTSIZE_SMALL, n, percent,
					 info.lastVolume, info.format.c_str(), info.name.c_str(), info.numBytes / 1024);
		n++;
	}
	return y + 20;
}

// [SECTION] History

void zxConsoleHistory::Init() {
	cmdSystem->AddCommand("history", Con_History_f, CMD_FL_SYSTEM, "Displays the console command history");
	cmdSystem->AddCommand("clearHistory", Con_ClearHistory_f, CMD_FL_SYSTEM, "Clears the console history");
}

void zxConsoleHistory::Shutdown() {
	cmdSystem->RemoveCommand("history");
	cmdSystem->RemoveCommand("clearHistory");
}

// Lines are numbered by an ever-growing numHistory and stored in slot number % COMMAND_HISTORY, so
// a new line replaces the oldest once the slots are full. Null, blank and repeated lines are not
// stored.
void zxConsoleHistory::AddToHistory(const char *line, bool writeFile) {
	if (!line) {
		return;
	}
	const char *p = line;
	while (*p && static_cast<signed char>(*p) <= ' ') {
		p++;
	}
	if (!*p) {
		return;
	}
	// Compares with the newest entry alone and ignores case, so an older duplicate is stored
	// again.
	if (numHistory > 0 && historyLines[(numHistory - 1) % COMMAND_HISTORY].Icmp(line) == 0) {
		// A repeat is stored once; recalling it and entering it again keeps the place.
		if (historyLines[returnLine % COMMAND_HISTORY].Icmp(line) == 0) {
			upPoint = returnLine;
		}
		return;
	}
	returnLine = upPoint = numHistory;
	downPoint = numHistory + 1;
	historyLines[numHistory % COMMAND_HISTORY] = line;
	numHistory++;

	if (!writeFile || !zxLib::fileSystem) {
		return;
	}
	// The file is rewritten in full for each new line, because the oldest entry has to drop out
	// once there are more than COMMAND_HISTORY.
	zxFile *f = zxLib::fileSystem->OpenFileWrite(HISTORY_FILE_NAME, "fs_savepath");
	if (!f) {
		return;
	}
	const int first = numHistory > COMMAND_HISTORY ? numHistory - COMMAND_HISTORY : 0;
	for (int i = first; i < numHistory; i++) {
		f->Printf("%s\n", historyLines[i % COMMAND_HISTORY].c_str());
	}
	zxLib::fileSystem->CloseFile(f);
}

zxStr zxConsoleHistory::RetrieveFromHistory(bool backward) {
	if (numHistory == 0) {
		return zxStr();
	}
	if (backward) {
		const int oldest = numHistory > COMMAND_HISTORY ? numHistory - COMMAND_HISTORY : 0;
		// upPoint moves one below the oldest line after that line was returned, so further calls
		// stop here and leave the position unchanged.
		if (upPoint < oldest) {
			return zxStr();
		}
		returnLine = upPoint;
		downPoint = upPoint + 1;
		upPoint--;
		return historyLines[returnLine % COMMAND_HISTORY];
	}
	if (downPoint >= numHistory) {
		// Past the newest line, upPoint is set back to it, so the next step up returns the newest
		// line again.
		upPoint = downPoint - 1;
		return zxStr();
	}
	returnLine = downPoint;
	upPoint = downPoint - 1;
	downPoint++;
	return historyLines[returnLine % COMMAND_HISTORY];
}

void zxConsoleHistory::PrintHistory() {
	const int first = numHistory > COMMAND_HISTORY ? numHistory - COMMAND_HISTORY : 0;
	for (int i = first; i < numHistory; i++) {
		// Marks the three positions with U, D and R, which shows where the arrow keys would
		// continue.
		common->Printf("%c%c%c%4i: %s\n", i == upPoint ? 'U' : ' ', i == downPoint ? 'D' : ' ',
					   i == returnLine ? 'R' : ' ', i, historyLines[i % COMMAND_HISTORY].c_str());
	}
}

// Resets the counters and leaves the stored strings, which cannot be reached while numHistory is
// 0. The history file keeps its contents until the next new line is added and rewrites it.
void zxConsoleHistory::ClearHistory() {
	upPoint = 0;
	downPoint = 0;
	returnLine = 0;
	numHistory = 0;
}

// Feeds the saved lines through AddToHistory in file order, so the newest ends up last, as when
// they were typed. Without a file the history stays as it is.
void zxConsoleHistory::LoadHistoryFile() {
	zxLexer lexer(LEXFL_NOERRORS | LEXFL_NOWARNINGS | LEXFL_NOFATALERRORS);
	if (!lexer.LoadFile(HISTORY_FILE_NAME)) {
		return;
	}
	zxStr line;
	for (;;) {
		lexer.ParseCompleteLine(line);
		// Tested before trailing whitespace is removed, so a line of whitespace does not end the
		// loading; AddToHistory skips it.
		if (line.IsEmpty()) {
			break;
		}
		line.StripTrailingWhitespace();
		// false keeps the file from being rewritten for each line while it is being loaded.
		AddToHistory(line.c_str(), false);
	}
}
