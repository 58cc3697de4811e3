// Standard input given as a pipe, cut into lines of at most 255 characters (longer ones
// are dropped). Input: the text that arrives, then the end of the input.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzHost.h"
#include "sys/Sys.h"

// The dropped-line message is printed on standard output: drop it.
static bool QuietOutput() {
	int devNull = open("/dev/null", O_WRONLY);
	return devNull >= 0 && dup2(devNull, STDOUT_FILENO) >= 0 && close(devNull) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static const bool quiet = QuietOutput();
	(void)quiet;
	// A pipe holds this much without a reader.
	if (size > 4096) {
		return 0;
	}
	int fds[2];
	if (pipe(fds) != 0) {
		return 0;
	}
	if (size > 0 && write(fds[1], data, size) != (ssize_t)size) {
		close(fds[0]);
		close(fds[1]);
		return 0;
	}
	close(fds[1]);
	dup2(fds[0], STDIN_FILENO);
	close(fds[0]);
	// Each call hands out a line or reads at least one byte: this many reach the end.
	for (size_t i = 0; i < size + 4; i++) {
		if (const char *line = Sys_ConsoleInput()) {
			if (strlen(line) > 255) {
				__builtin_trap();
			}
		}
	}
	return 0;
}
