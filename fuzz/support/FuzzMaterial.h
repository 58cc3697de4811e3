#ifndef NORV_FUZZ_SUPPORT_FUZZMATERIAL_H
#define NORV_FUZZ_SUPPORT_FUZZMATERIAL_H

// The declaration manager over a folder holding the tables "rotate" needs and one table for
// lookups, started once per run; each input becomes the text of one material, parsed anew.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzFileSystem.h"
#include "renderer/Material.h"

// Writes the tables into the scratch folder's materials (with more material text when
// given); the declaration manager is started after it.
inline const std::string &FuzzWriteMaterialTables(const std::string &more = std::string()) {
	const std::string &root = FuzzStartFileSystem();
	std::filesystem::create_directories(root + "/base/materials");
	std::ofstream(root + "/base/materials/tables.mtr")
		<< "table sinTable { { 0, 1, 0, -1 } }\ntable cosTable { { 1, 0, -1, 0 } }\n"
		   "table ramp { clamp { 0, 10 } }\n"
		<< more;
	fileSystemLocal.ClearDirCache();
	return root;
}

// The text as the material "fuzz/input", parsed anew with the images in use.
inline const zxMaterial *FuzzReparseMaterial(const std::string &text) {
	zxDecl *decl = const_cast<zxDecl *>(declManager->FindType(DECL_MATERIAL, "fuzz/input", true));
	decl->SetText(text.c_str());
	decl->Invalidate();
	return declManager->FindMaterial("fuzz/input");
}

inline const zxMaterial *FuzzParseMaterial(const std::string &text) {
	static bool started = [] {
		FuzzWriteMaterialTables();
		declManagerLocal.Init();
		atexit([] {
			declManagerLocal.Shutdown();
			globalImages->Shutdown();
		});
		return true;
	}();
	(void)started;
	globalImages->Init();
	const zxMaterial *material = FuzzReparseMaterial(text);
	globalImages->Shutdown();
	return material;
}

#endif
