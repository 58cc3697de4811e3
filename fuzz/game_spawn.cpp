// Map files as our game module starts them: the input is the .map given to the built module's
// InitFromNewMap (over the real collision model), whose player is spawned, run for a few
// frames and drawn. A reported error is a correct answer; otherwise the player stands
// somewhere with a finite value and the view is drawn.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzCollision.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/RenderWorld.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"

namespace {

class LastViewWorld : public zxRenderWorld {
public:
	void RenderScene(const renderView_t *view) override {
		last = *view;
		drawn = true;
	}
	renderView_t last;
	bool drawn = false;
};

zxGame *module = nullptr;

void Release() {
	module->MapShutdown();
	collisionModelManager->FreeMap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/fuzz.map", data, size);
	fileSystem = &fs;
	static bool loaded = false;
	if (!loaded) {
		loaded = true;
		FuzzStartCollisionMaterials(fs);
		// The module keeps the file system of its loading: the one of the whole run.
		module = LoadGameModule(NORV_GAME_MODULE);
		FuzzCheck(module != nullptr);
	}
	// no .cm file of the last input: the collision model is built from this one
	fs.RemoveFile("maps/fuzz.cm");
	static LastViewWorld world;
	world.drawn = false;
	try {
		module->InitFromNewMap("maps/fuzz.map", &world, nullptr, true, false, 0, 0);
	} catch (const zxException &) {
		Release();
		return 0;
	}
	module->SpawnPlayer(0);
	usercmd_t cmds[32];
	memset(cmds, 0, sizeof(cmds));
	cmds[0].forwardmove = 127;
	cmds[0].rightmove = -40;
	cmds[0].upmove = 127;
	for (int i = 0; i < 4; i++) {
		cmds[0].angles[1] = static_cast<int16_t>(i * 3000);
		module->RunFrame(cmds, 0);
	}
	FuzzCheck(module->Draw(0) && world.drawn);
	const zxVec3 &eye = world.last.vieworg;
	FuzzCheck(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z));
	FuzzCheck(module->GetPersistentPlayerInfo(0).GetInt("health") == 100);
	Release();
	return 0;
}
