// Everything the program writes to and reads from the terminal it was started from: the
// print routines every engine message ends in, the console log in the save path, the
// interactive terminal line (raw mode, editing, history), the signal handlers for terminal
// ownership and crashes, the crash report with a symbolised stack trace, and Sys_Error.
//
// [SECTION] Prints
// [SECTION] Console log and signal handlers
// [SECTION] Restoring the terminal
// [SECTION] Crash report
// [SECTION] Terminal set-up
// [SECTION] Reading a line
//
// Depends on libbacktrace (GCC's) for the stack trace and on the edit field for the line.

#include <backtrace.h>
#include <cxxabi.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/EditField.h"
#include "framework/KeyInput.h"
#include "sys/posix/Posix.h"
#include "zxlib/Str.h"

static const char *const ENGINE_VERSION = "Norv 1.5.4 - Pre release 2";

static const int MAX_HISTORY = 64;

static FILE *consoleLog;
static backtrace_state *bt_state;

static bool tty_enabled;
static int input_hide; // nesting of tty_Hide; the input line is drawn while 0
static termios tty_tc;
static int tty_fileFlags = -1; // standard input's status flags before it was made non-blocking
// Set while tty_tc and tty_fileFlags hold what a signal or the exit must give back.
static volatile sig_atomic_t tty_saved;
static volatile sig_atomic_t disableTTYinput;

static zxEditField input_field;
static zxStr history[MAX_HISTORY];
static int history_start;   // ring index of the oldest line once the ring is full
static int history_count;   // lines stored, at most MAX_HISTORY
static int history_current; // 0: the line being typed, 1: newest ... history_count: oldest
static zxEditField history_backup;
static char input_ret[256];

// Standard input that is not a terminal: bytes read but not yet handed out as a line.
static char pipe_buf[512];
static int pipe_len;
static bool pipe_dropping; // inside a line too long for input_ret, up to its newline

static zxCVar in_tty("in_tty", "1", CVAR_SYSTEM | CVAR_BOOL | CVAR_STATIC | CVAR_INIT,
					 "terminal tab-completion and history", zxCmdSystem::ArgCompletion_Boolean);

// [SECTION] Prints

// One lock for every print and for the terminal line: prints come from any thread, and
// each erases and redraws the half-typed line. Recursive, since printing happens while
// the line is being handled.
static pthread_mutex_t printLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

void Sys_LockPrints() {
	pthread_mutex_lock(&printLock);
}

void Sys_UnlockPrints() {
	pthread_mutex_unlock(&printLock);
}

// Raw output to descriptor 1, which may share standard input's non-blocking mode.
static void WriteOut(const char *text, size_t len) {
	while (len > 0) {
		ssize_t n = write(STDOUT_FILENO, text, len);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			if (errno == EAGAIN) {
				fd_set fds;
				FD_ZERO(&fds);
				FD_SET(STDOUT_FILENO, &fds);
				select(STDOUT_FILENO + 1, nullptr, &fds, nullptr, nullptr);
				continue;
			}
			return;
		}
		text += n;
		len -= (size_t)n;
	}
}

static void VPrintUnlocked(const char *msg, va_list arg) {
	va_list copy;
	va_copy(copy, arg);
	vfprintf(stdout, msg, arg);
	if (consoleLog) {
		vfprintf(consoleLog, msg, copy);
	}
	va_end(copy);
}

static void tty_Del() {
	WriteOut("\b \b", 3);
}

static void tty_Left() {
	WriteOut("\b", 1);
}

static void tty_Right() {
	WriteOut("\033[C", 3);
}

static void tty_Hide() {
	if (!tty_enabled) {
		return;
	}
	if (input_hide > 0) {
		input_hide++;
		return;
	}
	fflush(stdout);
	const int len = (int)strlen(input_field.GetBuffer());
	for (int i = input_field.GetCursor(); i < len; i++) {
		tty_Right();
	}
	for (int i = len; i > 0; i--) {
		tty_Del();
	}
	input_hide = 1;
}

static void tty_Show() {
	if (!tty_enabled || input_hide <= 0) {
		return;
	}
	if (--input_hide > 0) {
		return;
	}
	// Text printed before must reach the terminal ahead of the redrawn line.
	fflush(stdout);
	const char *buf = input_field.GetBuffer();
	const int len = (int)strlen(buf);
	if (len > 0) {
		WriteOut(buf, (size_t)len);
		for (int i = len - input_field.GetCursor(); i > 0; i--) {
			tty_Left();
		}
	}
}

void Sys_VPrintf(const char *msg, va_list arg) {
	zxPrintLock lock;
	VPrintUnlocked(msg, arg);
}

void Sys_Printf(const char *msg, ...) {
	zxPrintLock lock;
	tty_Hide();
	va_list argptr;
	va_start(argptr, msg);
	VPrintUnlocked(msg, argptr);
	va_end(argptr);
	tty_Show();
}

void Sys_DebugVPrintf(const char *fmt, va_list arg) {
	zxPrintLock lock;
	tty_Hide();
	VPrintUnlocked(fmt, arg);
	tty_Show();
}

void Sys_DebugPrintf(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	Sys_DebugVPrintf(fmt, argptr);
	va_end(argptr);
}

void Sys_Error(const char *error, ...) {
	Sys_Printf("Sys_Error: ");
	va_list argptr;
	va_start(argptr, error);
	Sys_DebugVPrintf(error, argptr);
	va_end(argptr);
	Sys_Printf("\n");
	Posix_Exit(1);
}

// [SECTION] Restoring the terminal

// Gives the terminal and standard input's file flags back as they were found. Only
// async-signal-safe calls: the signal handlers use it. SIGTTOU is held off, since a
// background process may change the terminal only with it blocked; else the kernel
// refuses and the terminal stays raw.
static int RestoreTerminal(int when) {
	sigset_t ttou, saved;
	sigemptyset(&ttou);
	sigaddset(&ttou, SIGTTOU);
	pthread_sigmask(SIG_BLOCK, &ttou, &saved);
	const int result = tcsetattr(STDIN_FILENO, when, &tty_tc);
	const int error = errno;
	if (tty_fileFlags != -1) {
		fcntl(STDIN_FILENO, F_SETFL, tty_fileFlags);
	}
	pthread_sigmask(SIG_SETMASK, &saved, nullptr);
	tty_saved = 0;
	errno = error;
	return result;
}

// Not waiting for pending output: nobody may be reading it any more.
static void RestoreTerminalOnSignal() {
	if (tty_saved) {
		const int error = errno;
		RestoreTerminal(TCSANOW);
		errno = error;
	}
}

// For an exit that does not go through Posix_Exit.
static void RestoreTerminalAtExit() {
	if (tty_saved) {
		RestoreTerminal(TCSADRAIN);
	}
}

// [SECTION] Crash report

// Takes no lock: the crash may have happened inside a print.
static void CrashPrintf(const char *fmt, ...) ZX_SYS_PRINTF(1, 2);
static void CrashPrintf(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	VPrintUnlocked(fmt, argptr);
	va_end(argptr);
}

static void BacktraceError(void *data, const char *msg, int errnum) {
	CrashPrintf("libbacktrace ERROR: %d - %s\n", errnum, msg);
}

static void BacktraceSilentError(void *data, const char *msg, int errnum) {
}

// Paths inside the source tree print relative to its root.
static const char *SourcePath(const char *file) {
#ifdef NORV_SOURCE_ROOT
	const size_t len = strlen(NORV_SOURCE_ROOT);
	if (strncmp(file, NORV_SOURCE_ROOT, len) == 0) {
		return file + len;
	}
#endif
	return file;
}

// Calls print with the demangled name, or the raw one when it does not demangle.
template<class printFunc>
static void WithDemangled(const char *name, printFunc print) {
	int status = 0;
	char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
	print(status == 0 && demangled ? demangled : name);
	free(demangled);
}

static int BacktraceFunction(void *data, uintptr_t pc, const char *filename, int lineno, const char *function) {
	if (!function) {
		return 0;
	}
	*static_cast<bool *>(data) = true;
	WithDemangled(function, [&](const char *name) {
		if (filename) {
			CrashPrintf("  %zu %s:%d %s\n", (size_t)pc, SourcePath(filename), lineno, name);
		} else {
			CrashPrintf("  %zu %s\n", (size_t)pc, name);
		}
	});
	return 0;
}

static void BacktraceSymbol(void *data, uintptr_t pc, const char *symname, uintptr_t symval, uintptr_t symsize) {
	*static_cast<bool *>(data) = true;
	if (symname) {
		WithDemangled(symname, [&](const char *name) { CrashPrintf("  %zu %s\n", (size_t)pc, name); });
	} else {
		CrashPrintf("  %zu (unknown symbol)\n", (size_t)pc);
	}
}

static int BacktraceFrame(void *data, uintptr_t pc) {
	// The unwinder's end of the stack, not a frame.
	if (pc == (uintptr_t)-1) {
		return 0;
	}
	bool named = false;
	backtrace_pcinfo(bt_state, pc, BacktraceFunction, BacktraceSilentError, &named);
	if (!named) {
		bool answered = false;
		backtrace_syminfo(bt_state, pc, BacktraceSymbol, BacktraceSilentError, &answered);
		if (!answered) {
			CrashPrintf("  %zu (unknown symbol)\n", (size_t)pc);
		}
	}
	return 0;
}

static const char *SignalName(int sig) {
	switch (sig) {
	case SIGILL:
		return "SIGILL";
	case SIGABRT:
		return "SIGABRT";
	case SIGFPE:
		return "SIGFPE";
	case SIGSEGV:
		return "SIGSEGV";
	case SIGBUS:
		return "SIGBUS";
	case SIGSYS:
		return "SIGSYS";
	case SIGTRAP:
		return "SIGTRAP";
	default:
		return "";
	}
}

static void CrashHandler(int sig) {
	// First, so that the terminal comes back even when the report itself fails.
	RestoreTerminalOnSignal();
	CrashPrintf("\n\nLooks like %s crashed with signal %s (%d) - sorry!\n", ENGINE_VERSION, SignalName(sig), sig);
	if (bt_state) {
		backtrace_simple(bt_state, 1, BacktraceFrame, BacktraceError, nullptr);
	} else {
		CrashPrintf("(No backtrace because libbacktrace state is NULL)\n");
	}
	Posix_FlushConsoleOutput();
	// SA_RESETHAND put back the default action: termination (and a core dump) follows.
	raise(sig);
}

// [SECTION] Console log and signal handlers

static void TerminalSignalHandler(int sig) {
	if (sig == SIGTTIN && tty_enabled) {
		// Given back before the message, so that whoever reads it finds the terminal as it
		// was; the message is still framed like any print while the line is shown.
		RestoreTerminal(TCSADRAIN);
		Sys_Printf("Sent to background, disabling terminal support.\n");
		in_tty.SetBool(false);
		tty_enabled = false;
	}
	disableTTYinput = 1;
}

// Every other signal whose default action ends the process: the terminal back as it was,
// then the end the signal would have brought.
static void QuitSignalHandler(int sig) {
	RestoreTerminalOnSignal();
	// SA_RESETHAND put back the default action; the signal stays blocked until the return.
	raise(sig);
}

// The crash report runs on its own stack so that a stack overflow still reports.
// Symbolising reads the debug information, which takes a good deal of stack.
alignas(16) static char crashStack[1 << 20];

static void InstallSignal(int sig, void (*handler)(int), int flags) {
	struct sigaction sa;
	memset(&sa, 0, sizeof(sa));
	sa.sa_handler = handler;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = flags;
	sigaction(sig, &sa, nullptr);
}

static bool ActionIs(int sig, void (*handler)(int)) {
	struct sigaction old;
	return sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == handler;
}

// For a signal whose default action ends the process. Only over the default action: one
// ignored from the start (nohup, a background job, a parent that ignores SIGPIPE) stays
// ignored, and a handler installed before start-up stays.
static void InstallQuitSignal(int sig) {
	if (ActionIs(sig, SIG_DFL)) {
		InstallSignal(sig, QuitSignalHandler, SA_RESETHAND);
	}
}

// Every other thread gets an alternate signal stack of its own, so that a stack overflow
// there reports too; the thread start-up of the platform layer calls these two.
static thread_local void *threadCrashStack;

void Posix_InitThreadCrashStack() {
	const size_t size = 256 * 1024;
	void *stack = malloc(size);
	if (!stack) {
		return;
	}
	stack_t ss;
	memset(&ss, 0, sizeof(ss));
	ss.ss_sp = stack;
	ss.ss_size = size;
	if (sigaltstack(&ss, nullptr) != 0) {
		free(stack);
		return;
	}
	threadCrashStack = stack;
}

void Posix_ShutdownThreadCrashStack() {
	if (!threadCrashStack) {
		return;
	}
	stack_t ss;
	memset(&ss, 0, sizeof(ss));
	ss.ss_flags = SS_DISABLE;
	sigaltstack(&ss, nullptr);
	free(threadCrashStack);
	threadCrashStack = nullptr;
}

void Posix_InitSignalHandlers() {
	// Standard output to a file or pipe is block-buffered by default, and a quit signal ends
	// the process without a flush (the handler may not call stdio): whole lines go out at
	// once, as on a terminal, so that such an end loses at most a line not yet finished.
	setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

	const char *exePath = Posix_GetExePath();
	bt_state = backtrace_create_state(exePath[0] ? exePath : nullptr, 0, BacktraceError, nullptr);

	stack_t ss;
	memset(&ss, 0, sizeof(ss));
	ss.ss_sp = crashStack;
	ss.ss_size = sizeof(crashStack);
	const bool altStack = sigaltstack(&ss, nullptr) == 0;
	const int crashFlags = SA_RESETHAND | SA_RESTART | (altStack ? SA_ONSTACK : 0);
	for (int sig : { SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS, SIGSYS }) {
		InstallSignal(sig, CrashHandler, crashFlags);
	}
	// A failed check raises SIGTRAP and ends in the crash report too, unless the host
	// handles it already (the tests report failed checks their own way).
	if (ActionIs(SIGTRAP, SIG_DFL) || ActionIs(SIGTRAP, SIG_IGN)) {
		InstallSignal(SIGTRAP, CrashHandler, crashFlags);
	}
	InstallSignal(SIGTTIN, TerminalSignalHandler, 0);
	InstallSignal(SIGTTOU, TerminalSignalHandler, 0);
	for (int sig : { SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
					 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR }) {
		InstallQuitSignal(sig);
	}
	for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) {
		InstallQuitSignal(sig);
	}
	atexit(RestoreTerminalAtExit);

	const char *savePath = Posix_GetSavePath();
	const size_t len = strlen(savePath);
	if (len == 0 || len > 4095) {
		printf("WARNING: Posix_GetSavePath() returned path with invalid length '%zd'!\n", (ssize_t)len);
		return;
	}
	char folder[4096];
	zxStr::Copynz(folder, savePath, sizeof(folder));
	if (folder[len - 1] == '/') {
		folder[len - 1] = '\0';
	}
	if (!Posix_CreatePathRecursive(folder)) {
		printf("WARNING: Couldn't create save path '%s'!\n", folder);
		return;
	}

	char logPath[4096];
	const int logLen = snprintf(logPath, sizeof(logPath), "%s/qconsolelog.txt", folder);
	if (logLen < 0 || logLen > 4095) {
		printf("WARNING: Couldn't create qconsolelog.txt at '%s' because its length would be '%d' which is > PATH_MAX (%zd) or < 0!\n",
			   folder, logLen, (ssize_t)sizeof(logPath));
		return;
	}
	struct stat st;
	if (stat(logPath, &st) == 0) {
		char oldPath[4096];
		const int oldLen = snprintf(oldPath, sizeof(oldPath), "%s/qconsolelog-old.txt", folder);
		if (oldLen > 0 && oldLen <= 4095) {
			rename(logPath, oldPath);
		}
	}
	// Close-on-exec: programs started by the engine get no handle on the log. A symbolic
	// link in its place is refused: it could point anywhere outside the save folder.
	const int fd = open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
	consoleLog = fd != -1 ? fdopen(fd, "w") : nullptr;
	if (!consoleLog) {
		const int error = errno;
		if (fd != -1) {
			close(fd);
		}
		printf("WARNING: Couldn't open/create '%s', error was: %d (%s)\n", logPath, error, strerror(error));
		return;
	}
	// Whole lines reach the file at once, so that a signal that ends the process loses none.
	setvbuf(consoleLog, nullptr, _IOLBF, BUFSIZ);
	const time_t now = time(nullptr);
	struct tm local;
	char stamp[64];
	localtime_r(&now, &local);
	strftime(stamp, sizeof(stamp), "%F %H:%M:%S", &local);
	fprintf(consoleLog, "Opened this log at %s\n", stamp);
}

bool Posix_ConsoleLogIsOpen() {
	return consoleLog != nullptr;
}

void Posix_CloseConsoleLog() {
	zxPrintLock lock;
	if (consoleLog) {
		fclose(consoleLog);
		consoleLog = nullptr;
	}
}

void Posix_FlushConsoleOutput() {
	fflush(stdout);
	if (consoleLog) {
		fflush(consoleLog);
	}
}

// [SECTION] Terminal set-up

void Posix_InitConsoleInput() {
	common->StartupVariable("in_tty", false);
	if (!in_tty.GetBool()) {
		common->Printf("terminal support disabled\n");
		return;
	}
	if (isatty(STDIN_FILENO) != 1) {
		common->Printf("terminal support disabled: stdin is not a tty\n");
		in_tty.SetBool(false);
		return;
	}
	if (tcgetattr(STDIN_FILENO, &tty_tc) == -1) {
		common->Printf("tcgetattr failed. disabling terminal support: %s\n", strerror(errno));
		in_tty.SetBool(false);
		return;
	}
	const int flags = fcntl(STDIN_FILENO, F_GETFL, 0);
	if (flags != -1) {
		// From here on what was found is given back on a signal and at any exit.
		tty_fileFlags = flags;
		tty_saved = 1;
	}
	if (flags == -1 || fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK) == -1) {
		common->Printf("fcntl STDIN non blocking failed.  disabling terminal support: %s\n", strerror(errno));
		in_tty.SetBool(false);
		return;
	}

	termios tc = tty_tc;
	tc.c_lflag &= ~(ECHO | ICANON);
	tc.c_iflag &= ~(ISTRIP | INPCK);
	tc.c_cc[VMIN] = 1;
	tc.c_cc[VTIME] = 0;
	if (tcsetattr(STDIN_FILENO, TCSADRAIN, &tc) == -1) {
		// A background process is stopped from changing the terminal: SIGTTOU said so.
		if (disableTTYinput) {
			common->Printf("Running in background, disabling terminal support.\n");
			in_tty.SetBool(false);
			return;
		}
		common->Printf("tcsetattr failed: %s (%d)\n", strerror(errno), errno);
		common->Printf("terminal support may not work correctly. Use +set in_tty 0 to disable it\n");
	}

	tty_enabled = true;
	const char *term = getenv("TERM");
	if (term && strcmp(term, "linux") != 0 && strcmp(term, "xterm") != 0 && strncmp(term, "xterm-", 6) != 0 &&
		strcmp(term, "screen") != 0) {
		common->Printf("WARNING: terminal type '%s' is unknown. terminal support may not work correctly\n", term);
	}
	common->Printf("terminal support enabled ( use +set in_tty 0 to disable )\n");
}

void Posix_ShutdownConsoleInput() {
	if (!tty_enabled) {
		return;
	}
	Sys_Printf("shutdown terminal support\n");
	zxPrintLock lock;
	// The shell gets its terminal back as it left it, blocking.
	if (RestoreTerminal(TCSADRAIN) == -1) {
		Sys_Printf("tcsetattr failed: %s\n", strerror(errno));
	}
	tty_enabled = false;
}

void Posix_ClearConsoleHistory() {
	for (int i = 0; i < MAX_HISTORY; i++) {
		history[i].Clear();
	}
}

// [SECTION] Reading a line

// The next pending byte of standard input (non-blocking in terminal mode). An interrupted
// read counts as none pending: in the background every read is refused with SIGTTIN, and
// retrying would spin there for good.
static bool tty_GetKey(int &key) {
	unsigned char c;
	if (read(STDIN_FILENO, &c, 1) == 1) {
		key = c;
		return true;
	}
	return false;
}

static void tty_FlushIn() {
	int key;
	while (tty_GetKey(key)) {
		Sys_Printf("'%d' ", key);
	}
	Sys_Printf("\n");
}

// Ends the reading of an unknown sequence: the rest of the input is printed, not typed.
static char *DropRest() {
	tty_FlushIn();
	tty_Show();
	return nullptr;
}

static void CursorToEnd() {
	input_field.SetCursor((int)strlen(input_field.GetBuffer()));
}

static void BrowseHistory(bool older) {
	const int n = history_count < MAX_HISTORY ? history_count : MAX_HISTORY;
	if (history_current == 0) {
		history_backup = input_field;
		history_current = older ? 1 % (n + 1) : n;
	} else if (older) {
		history_current = (history_current + 1) % (n + 1);
	} else {
		history_current = (history_current + n) % (n + 1);
	}
	if (history_current == 0) {
		input_field = history_backup;
	} else {
		input_field.SetBuffer(history[(history_start + n - history_current) % MAX_HISTORY].c_str());
	}
}

static char *CommitLine() {
	zxStr::Copynz(input_ret, input_field.GetBuffer(), sizeof(input_ret));
	tty_Show();
	// Written directly: a framed print would move the finished line down with it. The log
	// gets it as from any print.
	WriteOut("\n", 1);
	if (consoleLog) {
		fputs("\n", consoleLog);
	}
	input_field.Clear();
	if (history_count < MAX_HISTORY) {
		history[history_count++] = input_ret;
	} else {
		history[history_start] = input_ret;
		history_start = (history_start + 1) % MAX_HISTORY;
	}
	history_current = 0;
	return input_ret;
}

// After ESC. True when reading goes on; false when the call is over (the line is shown).
static bool EscapeSequence() {
	int c1, c2, c3;
	if (!tty_GetKey(c1)) {
		Sys_Printf("dropping sequence: '27' ");
		DropRest();
		return false;
	}
	if (c1 == 'O') {
		if (!tty_GetKey(c2)) {
			Sys_Printf("dropping sequence: '27' '79' ");
			DropRest();
			return false;
		}
		if (c2 == 'F') {
			CursorToEnd();
			return true;
		}
		if (c2 == 'H') {
			input_field.SetCursor(0);
			return true;
		}
		Sys_Printf("dropping sequence: '27' '79' '%d' ", c2);
		DropRest();
		return false;
	}
	if (c1 != '[') {
		Sys_Printf("dropping sequence: '27' '%d' ", c1);
		DropRest();
		return false;
	}
	if (!tty_GetKey(c2)) {
		Sys_Printf("dropping sequence: '27' '91' ");
		DropRest();
		return false;
	}
	switch (c2) {
	case 'A':
	case 'B':
		BrowseHistory(c2 == 'A');
		tty_Show();
		return false;
	case 'C':
		input_field.KeyDownEvent(K_RIGHTARROW);
		return true;
	case 'D':
		input_field.KeyDownEvent(K_LEFTARROW);
		return true;
	case '1':
	case '2':
	case '4':
		if (!tty_GetKey(c3)) {
			Sys_Printf("dropping sequence: '27' '91' '%d' ", c2);
			DropRest();
			return false;
		}
		if (c3 != '~') {
			Sys_Printf("dropping sequence: '27' '91' '%d' '%d' ", c2, c3);
			DropRest();
			return false;
		}
		if (c2 == '1') {
			input_field.SetCursor(0);
		} else if (c2 == '2') {
			input_field.KeyDownEvent(K_INS);
		} else {
			CursorToEnd();
		}
		return true;
	case '3':
		if (!tty_GetKey(c3)) {
			Sys_Printf("dropping sequence: '27' '91' '51' ");
			DropRest();
			return false;
		}
		if (c3 != '~') {
			Sys_Printf("dropping sequence: '27' '91' '51' '%d'", c3);
			DropRest();
			return false;
		}
		input_field.KeyDownEvent(K_DEL);
		return true;
	default:
		Sys_Printf("dropping sequence: '27' '91' '%d' ", c2);
		DropRest();
		return false;
	}
}

static char *TerminalInput() {
	int key;
	if (!tty_GetKey(key)) {
		return nullptr;
	}
	tty_Hide();
	do {
		if (key == 127 || key == 8) {
			input_field.CharEvent(127);
		} else if ((key >= 32 && key <= 126) || key >= 128) {
			input_field.CharEvent(key);
		} else if (key == 9) {
			input_field.AutoComplete();
		} else if (key == 1) {
			input_field.SetCursor(0);
		} else if (key == 5) {
			CursorToEnd();
		} else if (key == 10) {
			return CommitLine();
		} else if (key == 27) {
			if (!EscapeSequence()) {
				return nullptr;
			}
		} else {
			Sys_Printf("dropping sequence: '%d' ", key);
			return DropRest();
		}
	} while (tty_GetKey(key));
	tty_Show();
	return nullptr;
}

static void DropLongLine() {
	Sys_Printf("read overflow: dropping a line of more than %d characters\n", (int)sizeof(input_ret) - 1);
}

// Hands out the first complete line held in pipe_buf, without its newline. A line too long
// for input_ret is skipped up to its newline.
static char *TakePipeLine() {
	for (;;) {
		char *nl = static_cast<char *>(memchr(pipe_buf, '\n', pipe_len));
		if (!nl) {
			if (pipe_len >= (int)sizeof(input_ret)) {
				if (!pipe_dropping) {
					DropLongLine();
				}
				pipe_dropping = true;
				pipe_len = 0;
			}
			return nullptr;
		}
		const int lineLen = (int)(nl - pipe_buf);
		bool dropped = pipe_dropping;
		if (!dropped && lineLen >= (int)sizeof(input_ret)) {
			DropLongLine();
			dropped = true;
		}
		if (!dropped) {
			memcpy(input_ret, pipe_buf, lineLen);
			input_ret[lineLen] = '\0';
		}
		pipe_len -= lineLen + 1;
		memmove(pipe_buf, nl + 1, pipe_len);
		pipe_dropping = false;
		if (!dropped) {
			return input_ret;
		}
	}
}

// Lines are buffered until their newline; one read may carry several, or part of one.
// Set once standard input has ended for good (a file or a device such as /dev/null): every
// frame would otherwise pay two system calls to hear the end again.
static bool pipe_ended = false;

static char *PipeInput() {
	if (char *line = TakePipeLine()) {
		return line;
	}
	if (pipe_ended) {
		return nullptr;
	}
	fd_set fds;
	FD_ZERO(&fds);
	FD_SET(STDIN_FILENO, &fds);
	struct timeval timeout = { 0, 0 };
	if (select(STDIN_FILENO + 1, &fds, nullptr, nullptr, &timeout) <= 0 || !FD_ISSET(STDIN_FILENO, &fds)) {
		return nullptr;
	}
	const ssize_t n = read(STDIN_FILENO, pipe_buf + pipe_len, sizeof(pipe_buf) - pipe_len);
	if (n < 0) {
		if (errno != EAGAIN && errno != EINTR) {
			Sys_Printf("read failed: %s\n", strerror(errno));
		}
		return nullptr;
	}
	if (n == 0) {
		// End of input: a last line without its newline still counts. TakePipeLine keeps
		// what is held below the size of input_ret.
		const bool lastLine = pipe_len > 0 && !pipe_dropping;
		if (lastLine) {
			memcpy(input_ret, pipe_buf, pipe_len);
			input_ret[pipe_len] = '\0';
		}
		pipe_len = 0;
		pipe_dropping = false;
		// A named pipe ends with its last writer and may get a new one, and a terminal
		// reads an end at every ^D at a line's start; nothing else starts again.
		struct stat st;
		pipe_ended = fstat(STDIN_FILENO, &st) != 0 || (!S_ISFIFO(st.st_mode) && !isatty(STDIN_FILENO));
		return lastLine ? input_ret : nullptr;
	}
	pipe_len += (int)n;
	return TakePipeLine();
}

char *Sys_ConsoleInput() {
	if (tty_enabled) {
		zxPrintLock lock;
		return TerminalInput();
	}
	return PipeInput();
}
