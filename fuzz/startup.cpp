// The program's arguments as start-up reads them: the bytes cut into arguments at each zero
// byte and line break, split into the "+" lines, their "set" lines applied (used up or
// kept), the safe-mode and tool lines found, and every line queued and run as a command.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/framework/support/CommonAccess.h"

using Access = zxCommonLocalTestAccess;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool started = false;
	FuzzInitHosts();
	if (!started) {
		started = true;
		FuzzStartCommandLayer(false);
	}
	cmdSystem->Shutdown();
	cmdSystem->Init();
	cvarSystem->Init();
	com_editors = 0;

	// The first byte chooses how the "set" lines are applied.
	if (size == 0) {
		return 0;
	}
	const uint8_t mode = data[0];
	std::vector<std::string> words(1);
	for (size_t i = 1; i < size && words.size() < 600; i++) {
		if (data[i] == '\0' || data[i] == '\n') {
			words.emplace_back();
		} else {
			words.back() += static_cast<char>(data[i]);
		}
	}
	std::vector<char *> argv;
	for (std::string &w : words) {
		argv.push_back(&w[0]);
	}
	int plusLines = 0;
	for (const std::string &w : words) {
		plusLines += w.c_str()[0] == '+';
	}

	Access::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
	const int lines = Access::NumConsoleLines();
	if (lines < 0 || lines > Access::MaxConsoleLines()) {
		abort();
	}
	// The table keeps the first lines; anything past it is dropped and reported.
	const int wanted = plusLines + (words[0].c_str()[0] != '+');
	const int kept = wanted < Access::MaxConsoleLines() ? wanted : Access::MaxConsoleLines();
	if (lines != kept || Access::ConsoleLinesDropped() != (wanted > kept)) {
		abort();
	}

	commonLocal.StartupVariable((mode & 1) ? "fuzz_var" : nullptr, (mode & 2) != 0);
	if (Access::NumConsoleLines() > lines) {
		abort();
	}
	if ((mode & 2) != 0 && !(mode & 1)) {
		// Every "set" line has been used up.
		for (int i = 0; i < Access::NumConsoleLines(); i++) {
			if (strcmp(Access::ConsoleLine(i).Argv(0), "set") == 0) {
				abort();
			}
		}
	}
	if (Access::SafeMode()) {
		// The line found is emptied and never runs.
		bool emptied = false;
		for (int i = 0; i < Access::NumConsoleLines(); i++) {
			emptied = emptied || Access::ConsoleLine(i).Argc() == 0;
		}
		if (!emptied) {
			abort();
		}
	}
	Access::CheckToolMode();
	if (com_editors & ~(EDITOR_GUI | EDITOR_DEBUGGER | EDITOR_TERRANE | EDITOR_MATERIAL)) {
		abort();
	}
	try {
		Access::AddStartupCommands();
		for (int frame = 0; frame < 4; frame++) {
			cmdSystem->ExecuteCommandBuffer();
		}
	} catch (const zxException &) {
	}
	Access::ClearCommandLine();
	com_editors = 0;
	return 0;
}
