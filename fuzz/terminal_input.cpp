// Keys typed on the terminal console: editing keys, history browsing, and escape
// sequences known and unknown. Input: the bytes that arrive on standard input, which is a
// pseudo-terminal in raw mode. The line and the history carry over between inputs.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/support/FuzzHost.h"
#include "sys/Sys.h"
#include "sys/posix/Posix.h"

static int master = -1;

static bool Setup() {
	int slave = -1;
	if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
		return false;
	}
	// The input line and the messages are drawn on standard output: drop them.
	int devNull = open("/dev/null", O_WRONLY);
	if (devNull < 0 || dup2(slave, STDIN_FILENO) < 0 || dup2(devNull, STDOUT_FILENO) < 0) {
		return false;
	}
	close(devNull);
	close(slave);
	Posix_InitConsoleInput();
	return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static const bool ready = Setup();
	if (!ready || size > 1024) {
		return 0;
	}
	if (size > 0 && write(master, data, size) != (ssize_t)size) {
		return 0;
	}
	// The pseudo-terminal hands bytes over with a delay: read until it stays quiet.
	struct pollfd in = { STDIN_FILENO, POLLIN, 0 };
	while (poll(&in, 1, 2) > 0) {
		Sys_ConsoleInput();
	}
	return 0;
}
