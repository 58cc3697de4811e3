#ifndef NORV_TESTS_TOOLS_AAS_AASBUILDTEST_H
#define NORV_TESTS_TOOLS_AAS_AASBUILDTEST_H

// The navigation compiler's build tests: a test file system with the shipped materials,
// def/aas.def and maps, our game module loaded as built (it answers FindEntityDefDict), the
// map compiler for the .proc files, and a common object that records what was printed,
// whether printing was left refreshing, and the warnings.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManagerLocal.h"
#include "framework/GameInterface.h"
#include "renderer/RenderLocal.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/aas/AASBuild.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/MapFile.h"

namespace aastest {

class zxBuildCommon : public zxTestCommon {
public:
	void SetRefreshOnPrint(bool set) override { refresh = set; }
	void ClearWarnings(const char *reason) override {
		warnings.clear();
		clearedFor = reason;
	}
	bool refresh = false;
	std::string clearedFor;
};

class AASBuildTest : public ::testing::Test {
public:
	static zxTestFileSystem *fs;
	static zxGame *module;
	static zxGameEdit *edit;
	static zxBuildCommon host;

protected:
	static void SetUpTestSuite() {
		fs = new zxTestFileSystem;
		fileSystem = fs;
		zxLib::fileSystem = fs;
		for (const char *m : { "box", "console", "default", "lights", "maps", "tracemodel" }) {
			const std::string path = std::string("materials/") + m + ".mtr";
			fs->AddFile(path, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + path));
		}
		fs->AddFile("def/aas.def", ShippedTypes());
		// one material per content flag the compiler reads
		fs->AddFile("materials/aastest.mtr",
					"textures/aastest/playerclip\n{\n\tnonsolid\n\tplayerclip\n}\n"
					"textures/aastest/monsterclip\n{\n\tnonsolid\n\tmonsterclip\n}\n"
					"textures/aastest/aassolid\n{\n\tnonsolid\n\taassolid\n}\n"
					"textures/aastest/obstacle\n{\n\tnonsolid\n\taasobstacle\n}\n"
					"textures/aastest/nonsolid\n{\n\tnonsolid\n}\n");
		declManagerLocal.Init();
		R_InitTriSurfData();
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
		AASCompiler_InstallServices();
	}
	static void TearDownTestSuite() {
		if (module) {
			module->Shutdown();
		}
		gameEdit = nullptr;
		aasCompiler = nullptr;
		R_ShutdownTriSurfData();
		declManagerLocal.Shutdown();
		fileSystem = &TestFileSystem();
		zxLib::fileSystem = &TestFileSystem();
		delete fs;
	}

	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		gameEdit = edit;
		saved = common;
		common = &host;
		zxLib::common = &host;
		host.Reset();
		host.refresh = false;
		host.clearedFor.clear();
		com_editorCMDActive = false;
		com_editors = 0;
		for (const char *m : { "box", "tworooms" }) {
			AddMap(m, ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/") + m + ".map"));
		}
	}
	void TearDown() override {
		if (typesChanged) {
			SetTypes(ShippedTypes());
		}
		common = saved;
		zxLib::common = saved;
		gameEdit = edit;
		ResetDmapGlobals();
	}

	static void AddMap(const std::string &name, const std::string &text, time_t timestamp = 1000) {
		fs->AddFile("maps/" + name + ".map", text, timestamp);
	}
	static void AddProc(const std::string &name, const std::string &text, time_t timestamp = 2000) {
		fs->AddFile("maps/" + name + ".proc", text, timestamp);
	}
	// What the console line printed through the compiler's command handlers; an error is
	// recorded in the host, as the frame loop would.
	static std::string Run(const std::string &line, std::string *error = nullptr) {
		host.printed.clear();
		zxCmdArgs args(line.c_str(), false);
		try {
			if (args.Argv(0) == std::string("runAASDir")) {
				aasCompiler->RunAASDir_f(args);
			} else if (args.Argv(0) == std::string("runReach")) {
				aasCompiler->RunReach_f(args);
			} else {
				aasCompiler->RunAAS_f(args);
			}
		} catch (const zxException &e) {
			if (error != nullptr) {
				*error = e.error;
			}
		}
		return host.printed;
	}
	// The map compiler's .proc of a map (no collision or navigation files), as a file of the
	// test file system stamped after the map.
	static void Dmap(const std::string &name) {
		zxCmdArgs args(("dmap noCM noAAS " + name).c_str(), false);
		Dmap_f(args);
		ResetDmapGlobals();
		const std::string proc = fs->DiskFile("maps/" + name + ".proc");
		ASSERT_FALSE(proc.empty()) << host.printed;
		AddProc(name, proc);
	}
	static bool Written(const std::string &relative) { return !fs->DiskFile(relative).empty(); }
	static void Remove(const std::string &relative) { fs->RemoveFile(relative.c_str()); }

	static const std::vector<std::string> &Warnings() { return host.warnings; }

public:
	static std::string ShippedTypes() { return ReadDisk(NORV_SOURCE_ROOT "base/def/aas.def"); }

protected:
	// def/aas.def replaced by text for this test.
	void SetTypes(const std::string &text) {
		fs->AddFile("def/aas.def", text);
		declManager->ReloadFile("def/aas.def", true);
		typesChanged = true;
	}
	bool typesChanged = false;

	zxCommon *saved = nullptr;
};

// A map of the world's brushes given as text (brushDef3 blocks), then the entities given as
// complete blocks.
inline std::string MapText(const std::string &worldBrushes, const std::string &entities = "") {
	return "Version 2\n{\n\"classname\" \"worldspawn\"\n" + worldBrushes + "}\n" + entities;
}

// A brushDef3 of an axial box with one material on every side, or the materials given per
// side in the order -x, +x, -y, +y, -z, +z.
inline std::string BoxBrush(float x0, float y0, float z0, float x1, float y1, float z1,
							const std::vector<std::string> &materials = { "textures/base/wall" }) {
	auto m = [&](int i) { return materials[materials.size() == 1 ? 0 : static_cast<size_t>(i)]; };
	char text[1024];
	snprintf(text, sizeof(text),
			 "{\nbrushDef3\n{\n"
			 " ( -1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 1 0 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 -1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 1 0 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 0 -1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 " ( 0 0 1 %g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"%s\" 0 0 0\n"
			 "}\n}\n",
			 x0, m(0).c_str(), -x1, m(1).c_str(), y0, m(2).c_str(), -y1, m(3).c_str(), z0, m(4).c_str(), -z1,
			 m(5).c_str());
	return text;
}

inline std::string EntityText(const std::string &keys, const std::string &brushes = "") {
	return "{\n" + keys + "\n" + brushes + "}\n";
}

// A sealed room (16-unit walls around the inside box) of the material given.
inline std::string RoomBrushes(float x0, float y0, float z0, float x1, float y1, float z1,
							   const char *material = "textures/base/wall") {
	const std::vector<std::string> m = { material };
	return BoxBrush(x0 - 16, y0 - 16, z0 - 16, x1 + 16, y1 + 16, z0, m) +
		   BoxBrush(x0 - 16, y0 - 16, z1, x1 + 16, y1 + 16, z1 + 16, m) +
		   BoxBrush(x0 - 16, y0 - 16, z0, x0, y1 + 16, z1, m) + BoxBrush(x1, y0 - 16, z0, x1 + 16, y1 + 16, z1, m) +
		   BoxBrush(x0, y0 - 16, z0, x1, y0, z1, m) + BoxBrush(x0, y1, z0, x1, y1 + 16, z1, m);
}

inline std::string PlayerStart(float x, float y, float z) {
	char text[128];
	snprintf(text, sizeof(text), "\"classname\" \"info_player_start\"\n\"origin\" \"%g %g %g\"", x, y, z);
	return EntityText(text);
}

} // namespace aastest

#endif
