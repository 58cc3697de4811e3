// Sound shaders. Input: the body of a sound shader declaration. It is parsed as the
// declaration manager would hand it over; its samples come from a cache over an empty file
// system, so every one of them is the beep.

#include <string>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzSound.h"
#include "sound/SoundShader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	FuzzStartSound();
	FuzzSoundFile("sound/none", nullptr, 0);
	zxSoundCache *cache = new zxSoundCache();
	soundSystemLocal.soundCache = cache;
	declManagerLocal.Init();
	const std::string text = "fuzz " + std::string(reinterpret_cast<const char *>(data), size);
	// The manager hands its declarations out read-only; the target parses this one itself.
	zxDecl *decl = const_cast<zxDecl *>(declManager->FindType(DECL_SOUND, "fuzz", true));
	decl->SetText(text.c_str());
	decl->Parse(text.c_str(), static_cast<int>(text.size()));
	declManagerLocal.Shutdown();
	soundSystemLocal.soundCache = nullptr;
	delete cache;
	return 0;
}
