// Command text as configuration files and the console give it: the text is buffered and
// run a few frames long through the real command system, variable registry and key
// bindings; it is also the file "fuzz.cfg", and in the middle of a file bigger than the
// command buffer "big.cfg", for exec. Then the same text, stored as a variable's value
// and as a key's binding, is written as configuration lines and executed again: it must
// come back unchanged.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool started = false;
	FuzzInitHosts();
	if (!started) {
		started = true;
		FuzzStartCommandLayer(true);
	}
	// Each input starts from registered commands, an empty buffer and no stray variables.
	cmdSystem->Shutdown();
	cmdSystem->Init();
	cvarSystem->Init();
	zxKeyInput::Shutdown();
	zxKeyInput::Init();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "cvar_restart");

	const std::string text(reinterpret_cast<const char *>(data), size);
	// Comment lines around the text make the file bigger than the buffer, cheap to run.
	static const std::string comments = [] {
		std::string lines;
		for (int i = 0; i < 34; i++) {
			lines += "// " + std::string(1000, '-') + "\n";
		}
		return lines;
	}();
	FuzzInputAsFile("fuzz.cfg", data, size).AddFile("big.cfg", comments + text + "\n" + comments);
	try {
		cmdSystem->BufferCommandText(CMD_EXEC_APPEND, text.c_str());
		for (int frame = 0; frame < 8; frame++) {
			cmdSystem->ExecuteCommandBuffer();
		}
	} catch (const zxException &) {
	}

	// The round trip of configuration lines, for values the tokeniser takes whole.
	const std::string value = text.substr(0, strlen(text.c_str()));
	if (value.size() > 600) {
		return 0;
	}
	cmdSystem->Shutdown();
	cmdSystem->Init();
	cvarSystem->Init();
	zxKeyInput::Shutdown();
	zxKeyInput::Init();
	cvarSystem->SetCVarString("fuzz_value", value.c_str(), CVAR_ARCHIVE);
	zxKeyInput::SetBinding('k', value.c_str());
	zxTestMemoryFile file;
	zxKeyInput::WriteBindings(&file);
	CVar_WriteFlaggedVariables(CVAR_ARCHIVE, "seta", &file);
	cvarSystem->SetCVarString("fuzz_value", "-");
	zxKeyInput::SetBinding('k', "-");
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, file.Contents().c_str());
	cmdSystem->ExecuteCommandBuffer();
	if (value != cvarSystem->GetCVarString("fuzz_value")) {
		abort();
	}
	// An empty binding is not written, so the key stays unbound by the file's unbindall.
	if (value != zxKeyInput::GetBinding('k')) {
		abort();
	}
	return 0;
}
