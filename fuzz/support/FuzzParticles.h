#ifndef NORV_FUZZ_SUPPORT_FUZZPARTICLES_H
#define NORV_FUZZ_SUPPORT_FUZZPARTICLES_H

// Particle declarations from fuzz input: the bytes become "particles/input.prt", the
// declaration manager is started over it and each particle declaration is handed to visit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "framework/DeclParticle.h"
#include "framework/StandIns.h"
#include "fuzz/support/FuzzFileSystem.h"

template<class Visit>
void FuzzParticleFile(const uint8_t *data, size_t size, Visit visit) {
	const std::string root = FuzzStartFileSystem();
	std::filesystem::create_directories(root + "/base/particles");
	{
		std::ofstream out(root + "/base/particles/input.prt", std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	}
	fileSystemLocal.ClearDirCache();
	declManagerLocal.Init();
	declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
	for (int i = 0; i < declManager->GetNumDecls(DECL_PARTICLE); i++) {
		const zxDecl *decl = declManager->DeclByIndex(DECL_PARTICLE, i, true);
		visit(const_cast<zxDeclParticle *>(static_cast<const zxDeclParticle *>(decl)));
	}
	declManagerLocal.Shutdown();
	RenderModelStandIn_ClearFoundNames();
}

#endif
