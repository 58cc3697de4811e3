#ifndef NORV_FUZZ_SUPPORT_FUZZEDITORFILE_H
#define NORV_FUZZ_SUPPORT_FUZZEDITORFILE_H

// The editors' readers take their files through the file system: the input becomes that
// file below "base" of the scratch file system, with a headless ImGui context for the
// controls that draw.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/support/FuzzFileSystem.h"
#include "fuzz/support/FuzzImGui.h"

inline void FuzzEditorFile(const char *relativePath, const uint8_t *data, size_t size) {
	static const bool started = (FuzzStartImGui(1024.0f, 768.0f), true);
	(void)started;
	const std::filesystem::path path = std::filesystem::path(FuzzStartFileSystem()) / "base" / relativePath;
	std::filesystem::create_directories(path.parent_path());
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	}
	fileSystemLocal.ClearDirCache();
}

#endif
