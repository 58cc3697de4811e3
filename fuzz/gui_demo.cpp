// The GUI model's demo record. Input: the bytes of a demo file after its header (the
// pass-through codec), read by ReadFromDemo into the demo model; unknown material names
// give default materials. A read that is refused ends with an error, which is a correct
// answer; otherwise the model is emitted as a full-screen view over a counting OpenGL. A
// crash, a huge allocation or a store outside a list is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "framework/DemoFile.h"
#include "fuzz/support/FuzzFileSystem.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/HeadlessRenderer.h"

namespace {

const std::string &Start() {
	static const std::string root = [] {
		const std::string r = FuzzStartFileSystem();
		std::filesystem::create_directories(r + "/base/materials");
		std::filesystem::create_directories(r + "/base/demos");
		std::ofstream(r + "/base/materials/gui.mtr") << "_default { { map _default } }\n"
													 << "gui/a { { blend blend map _white colored } }\n";
		fileSystemLocal.ClearDirCache();
		declManagerLocal.Init();
		static zxCountingQgl qgl;
		qgl.ReplaceAll();
		qgl.keepLog = false;
		zxStartHeadlessRenderer(0);
		cvarSystem->SetCVarBool("r_frontBuffer", true); // no window to swap
		atexit([] {
			tr.Shutdown();
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
		return r;
	}();
	return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 20) {
		return 0;
	}
	const std::string &root = Start();
	{
		std::ofstream out(root + "/base/demos/fuzz.demo", std::ios::binary);
		static const char header[] = "Norv RDEMO";
		out.write(header, sizeof(header));
		const char codec[4] = { 0, 0, 0, 0 };
		out.write(codec, 4);
		out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	}
	zxDemoFile demo;
	if (!demo.OpenForReading("demos/fuzz.demo")) {
		abort();
	}
	tr.BeginFrame(640, 480);
	try {
		tr.demoGuiModel->ReadFromDemo(&demo);
		tr.demoGuiModel->EmitFullScreen();
	} catch (const zxException &) {
		// refused
	}
	tr.demoGuiModel->Clear();
	tr.EndFrame(nullptr, nullptr);
	return 0;
}
