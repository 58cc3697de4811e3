// Declaration files. Input: one byte choosing the folder's default type, then the bytes of
// a declaration file. The folder is registered (the file cut into declarations) and every
// declaration of every type is found and parsed, then the manager stops again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1 || size > 65536) {
		return 0;
	}
	const std::string root = FuzzStartFileSystem();
	std::filesystem::create_directories(root + "/base/fuzz");
	{
		std::ofstream out(root + "/base/fuzz/input.decl", std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char *>(data + 1), static_cast<std::streamsize>(size - 1));
	}
	fileSystemLocal.ClearDirCache();

	static const declType_t defaults[] = { DECL_TABLE, DECL_MATERIAL, DECL_SKIN, DECL_SOUND,
										   DECL_ENTITYDEF, DECL_FX, DECL_PARTICLE, DECL_BEAM,
										   DECL_AF, DECL_MAPDEF, DECL_MAX_TYPES };
	declManagerLocal.Init();
	declManager->RegisterDeclFolder("fuzz", ".decl", defaults[data[0] % (sizeof(defaults) / sizeof(defaults[0]))]);
	for (int type = 0; type < declManager->GetNumDeclTypes(); type++) {
		if (!declManagerLocal.GetDeclType(type)) {
			continue;
		}
		// Finds may add declarations (media an effect names); those are parsed too.
		for (int i = 0; i < declManager->GetNumDecls(static_cast<declType_t>(type)); i++) {
			const zxDecl *decl = declManager->DeclByIndex(static_cast<declType_t>(type), i, false);
			declManager->FindType(static_cast<declType_t>(type), decl->GetName(), false);
		}
	}
	// A reload of the same file takes the update path of every declaration.
	declManager->Reload(true);
	declManagerLocal.Shutdown();
	return 0;
}
