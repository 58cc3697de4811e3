#ifndef NORV_FUZZ_SUPPORT_FUZZDECLS_H
#define NORV_FUZZ_SUPPORT_FUZZDECLS_H

// Declarations of one type from fuzz input: the bytes become "<folder>/input<extension>", the
// declaration manager is started over it and each declaration of the type is handed to visit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzFileSystem.h"

template<class Decl, class Visit>
void FuzzDeclFile(const char *folder, const char *extension, declType_t type, const uint8_t *data, size_t size,
				  Visit visit) {
	const std::string root = FuzzStartFileSystem();
	std::filesystem::create_directories(root + "/base/" + folder);
	{
		std::ofstream out(root + "/base/" + folder + "/input" + extension, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	}
	fileSystemLocal.ClearDirCache();
	declManagerLocal.Init();
	declManager->RegisterDeclFolder(folder, extension, type);
	for (int i = 0; i < declManager->GetNumDecls(type); i++) {
		visit(const_cast<Decl *>(static_cast<const Decl *>(declManager->DeclByIndex(type, i, true))));
	}
	declManagerLocal.Shutdown();
}

// Rebuilds the declaration's text, returns it, and parses the declaration again from it.
template<class Decl>
std::vector<char> FuzzWriteAndReparse(Decl *decl) {
	decl->RebuildTextSource();
	std::vector<char> text(decl->GetTextLength() + 1);
	decl->GetText(text.data());
	decl->Invalidate();
	declManager->FindType(decl->GetType(), decl->GetName());
	return text;
}

// Written text must read back into what writes the same text again. The first write may
// still round values to the written precision, so the second and third are compared.
template<class Decl>
bool FuzzWriteBackIsStable(Decl *decl) {
	FuzzWriteAndReparse(decl);
	const std::vector<char> second = FuzzWriteAndReparse(decl);
	return second == FuzzWriteAndReparse(decl);
}

#endif
