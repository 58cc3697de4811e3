/*
 * Turns printf-style calls into strings kept in two process-wide host objects, where tests read
 * them back. Both error calls store their text and then leave by exception, so neither returns to
 * its caller. InstallTestHosts points the library at these objects and sets a trap handler that
 * reads the debug text gathered here.
 */
#include "tests/support/TestHost.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tests/support/ProgramServices.h"
#include "tests/support/TestFileSystem.h"

// A va_list can be walked once, so the measuring pass uses a copy. The buffer has one byte more
// for the terminator: "abc" gives n = 3, a buffer of 4 and a result cut back to 3.
static std::string FormatV(const char *fmt, va_list arg) {
	va_list copy;
	va_copy(copy, arg);
	int n = vsnprintf(nullptr, 0, fmt, copy);
	va_end(copy);
	if (n < 0) {
		return std::string();
	}
	std::string out(static_cast<size_t>(n) + 1, '\0');
	vsnprintf(&out[0], out.size(), fmt, arg);
	out.resize(static_cast<size_t>(n));
	return out;
}

// Needs a parameter named fmt in the enclosing function, and fits once per scope because it
// declares argptr_.
#define FORMAT_ARGS(var)                     \
	va_list argptr_;                         \
	va_start(argptr_, fmt);                  \
	std::string var = FormatV(fmt, argptr_); \
	va_end(argptr_)

void zxTestCommon::Reset() {
	printed.clear();
	warnings.clear();
	dwarnings.clear();
	errors.clear();
}

void zxTestCommon::Printf(const char *fmt, ...) {
	va_list argptr;
	va_start(argptr, fmt);
	VPrintf(fmt, argptr);
	va_end(argptr);
}

void zxTestCommon::VPrintf(const char *fmt, va_list arg) {
	printed += FormatV(fmt, arg);
}

void zxTestCommon::DPrintf(const char *fmt, ...) {
	FORMAT_ARGS(text);
	printed += text;
}

void zxTestCommon::Warning(const char *fmt, ...) {
	FORMAT_ARGS(text);
	warnings.push_back(text);
	printed += "WARNING: " + text + "\n";
}

void zxTestCommon::DWarning(const char *fmt, ...) {
	FORMAT_ARGS(text);
	dwarnings.push_back(text);
}

void zxTestCommon::Error(const char *fmt, ...) {
	FORMAT_ARGS(text);
	errors.push_back(text);
	throw zxException(text.c_str());
}

void zxTestCommon::FatalError(const char *fmt, ...) {
	FORMAT_ARGS(text);
	errors.push_back(text);
	throw zxTestFatalError{ text };
}

void zxTestSys::DebugPrintf(const char *fmt, ...) {
	FORMAT_ARGS(text);
	debugPrinted += text;
}

void zxTestSys::DebugVPrintf(const char *fmt, va_list arg) {
	debugPrinted += FormatV(fmt, arg);
}

zxTestCommon &TestCommon() {
	static zxTestCommon host;
	return host;
}

zxTestSys &TestSys() {
	static zxTestSys host;
	return host;
}

// The assertion's text is the last the debug print received.
static void AbortOnAssertionTrap(int) {
	const std::string &text = TestSys().debugPrinted;
	// Searching from the end skips the text of earlier assertions still in the record.
	const size_t at = text.rfind("\n\nASSERTION FAILED!");
	if (at != std::string::npos && write(2, text.data() + at, text.size() - at) < 0) {
		// nothing more to say on a closed stderr
	}
	abort();
}

void InstallTestHosts() {
	InstallHostsAsEngine(&TestCommon(), &TestSys());
	zxLib::sys = &TestSys();
	zxLib::common = &TestCommon();
	zxLib::fileSystem = &TestFileSystem();
	signal(SIGTRAP, AbortOnAssertionTrap);
}
