/*
 * Builds the text of a material file from a folder's texture names and writes it below materials.
 * MatBuildDir_f checks the folder, lists its files, passes the names to MatBuild_MaterialText,
 * which touches no files itself, and commits the result through a replacement file. Other code
 * reaches the command through matBuilder, which MatBuild_InstallServices must set first.
 */
#include "tools/compilers/matbuild/MatBuild.h"

#include <cstring>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/MatBuildTools.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

std::string MatBuild_MaterialText(const char *folder, const char *extension, const zxStrList &names) {
	std::string text = "// NOTE:  THIS FILE IS WAS GENERATE BY THE ENGINE\n"
					   "// MANUAL EDITING MAY BE REQUIERED\n";
	for (int i = 0; i < names.Num(); i++) {
		const zxStr &name = names[i];
		// The other maps of a set are named by the diffuse one.
		if (name.Find("_local") >= 0 || name.Find("_spec") >= 0 || name.Find("_h") >= 0) {
			continue;
		}
		// The bare name is the stem for all four maps: rock_d.tga becomes rock, from which rock_d,
		// rock_local, rock_h and rock_spec are written.
		zxStr base = name;
		base.StripFileExtension();
		base.StripLeading("_d");
		base.StripTrailing("_d");
		const char *b = base.c_str();
		text += va("\ntextures/%s/%s\n{\n", folder, b);
		text += va("\tqer_editorimage textures/%s/%s_d.%s\n", folder, b, extension);
		text += va("\tdiffusemap textures/%s/%s_d\n", folder, b);
		text += va("\tbumpmap addnormals ( textures/%s/%s_local, heightmap ( textures/%s/%s_h, 4 ) )\n", folder, b,
				   folder, b);
		text += va("\tspecularmap textures/%s/%s_spec\n}\n", folder, b);
	}
	return text;
}

// The folder becomes part of a path below textures/ and materials/: one that climbs out of
// them is refused.
static bool MatBuild_FolderStaysInside(const char *folder) {
	// A plain text test: walls/old passes, while /walls and walls/../old are refused.
	return folder[0] != '/' && strstr(folder, "..") == nullptr;
}

void MatBuildDir_f(const zxCmdArgs &args) {
	if (args.Argc() < 2) {
		common->Printf("Usage: matbuilddir <folder>\n");
		return;
	}
	const char *folder = args.Argv(1);
	const char *extension = args.Argc() > 2 ? args.Argv(2) : "";
	if (!MatBuild_FolderStaysInside(folder)) {
		common->Warning("matbuilddir: folder %s leaves the game folder", folder);
		return;
	}

	zxFileList *files = fileSystem->ListFiles(va("textures/%s", folder), "", false);
	// Built before the listing that holds the names is freed.
	const std::string text = MatBuild_MaterialText(folder, extension, files->GetList());
	fileSystem->FreeFileList(files);

	// Written beside the old file and put in its place, so an interrupted run leaves it whole.
	const zxStr path = va("materials/%s.mtr", folder);
	zxFileReplacement replacement(fileSystem, path.c_str(), "fs_savepath");
	if (replacement.File() == nullptr) {
		common->Warning("Couldn't open %s for writing.", path.c_str());
		return;
	}
	replacement.File()->Write(text.data(), static_cast<int>(text.size()));
	if (!replacement.Commit()) {
		common->Warning("Couldn't write %s.", path.c_str());
	}
}

namespace {

class zxMatBuilderLocal : public zxMatBuilder {
public:
	// The leading :: picks the free function; without it the method would call itself without end.
	void MatBuildDir_f(const zxCmdArgs &args) override { ::MatBuildDir_f(args); }
};

zxMatBuilderLocal matBuilderLocal;

} // namespace

void MatBuild_InstallServices() {
	matBuilder = &matBuilderLocal;
}
