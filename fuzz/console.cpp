// What reaches the console: printed texts, typed characters and key presses (Ctrl held or
// not), Tab completion, Enter, pastes from a clipboard whose text may hold any byte (the
// paste code 22 included), and drawing through a renderer that draws nothing. Input: a
// sequence of operations, each a byte naming it and the bytes it takes. After each the
// field keeps cursor <= length <= 255 and the ring's column stays below 70.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/ConsoleLocal.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/Material.h"
#include "renderer/RenderSystem.h"
#include "sys/Sys.h"
#include "tests/support/ForwardingDeclManager.h"
#include "zxlib/Lib.h"

namespace {

class FuzzClipboard : public zxClipboard {
public:
	std::string text;
	char *Get() override { return strdup(text.c_str()); }
	void Free(char *t) override { free(t); }
	void Set(const char *t) override { text = t; }
};

// The console needs its materials to draw; the fuzzed renderer never looks into them.
class FuzzDecls : public zxForwardingDeclManager {
public:
	const zxMaterial *FindMaterial(const char *, bool) override { return &material; }
	zxMaterial material;
};

// Every 2D call does nothing; the console's own arithmetic still runs.
class FuzzRenderer : public zxRenderSystem {
public:
	bool IsOpenGLRunning() const override { return true; }
};

FuzzClipboard clipboard;
FuzzDecls decls;
FuzzRenderer renderer;

void Check() {
	const char *text = localConsole.consoleField.GetBuffer();
	const int len = (int)strlen(text);
	const int cursor = localConsole.consoleField.GetCursor();
	if (cursor < 0 || cursor > len || len > 255 || localConsole.x < 0 || localConsole.x >= 70) {
		abort();
	}
}

void Event(sysEventType_t type, int value, int value2) {
	sysEvent_t ev = { type, value, value2, 0, nullptr };
	localConsole.ProcessEvent(&ev, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool started = false;
	FuzzInitHosts();
	if (!started) {
		started = true;
		FuzzStartCommandLayer(true, [] { localConsole.Shutdown(); });
		editFieldClipboard = &clipboard;
		declManager = &decls;
		renderSystem = &renderer;
		localConsole.Init();
		localConsole.LoadGraphics();
	}
	if (size > 4096) {
		return 0;
	}
	size_t pos = 0;
	auto next = [&]() -> int { return pos < size ? data[pos++] : 0; };
	auto bytes = [&](size_t n) {
		std::string s(reinterpret_cast<const char *>(data + pos), n < size - pos ? n : size - pos);
		pos += s.size();
		return std::string(s.c_str());
	};
	try {
		while (pos < size) {
			const int op = next();
			switch (op % 9) {
			case 0:
				localConsole.Print(bytes(next()).c_str());
				break;
			case 1:
				Event(SE_CHAR, next(), 0);
				break;
			case 2: {
				const bool ctrl = (op & 0x80) != 0;
				const int key = (next() | (next() << 8)) % MAX_KEYS;
				zxKeyInput::PreliminaryKeyEvent(K_CTRL, ctrl);
				Event(SE_KEY, key, 1);
				Event(SE_KEY, key, 0);
				zxKeyInput::PreliminaryKeyEvent(K_CTRL, false);
				break;
			}
			case 3:
				Event(SE_KEY, K_TAB, 1);
				break;
			case 4:
				Event(SE_KEY, K_ENTER, 1);
				break;
			case 5:
				clipboard.text = bytes(next());
				Event(SE_CHAR, 22, 0);
				break;
			case 6:
				Event(SE_KEY, K_CONSOLE, 1);
				break;
			case 7:
				Event(SE_KEY, next() & 1 ? K_PGUP : K_PGDN, 1);
				break;
			default:
				localConsole.Draw(op & 0x80);
				break;
			}
			Check();
		}
	} catch (const zxException &) {
	}
	// The command buffer is never run: typed lines must not run commands here.
	cmdSystem->Shutdown();
	cmdSystem->Init();
	localConsole.Shutdown();
	localConsole.Init();
	return 0;
}
