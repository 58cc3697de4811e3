#ifndef NORV_TESTS_TOOLS_DMAP_DMAPTEST_H
#define NORV_TESTS_TOOLS_DMAP_DMAPTEST_H

// The map compiler's tests: a test file system with the shipped materials and maps, the
// script's fixtures, our game module loaded as built for the lights, and the common object
// that records what the run printed and whether it left printing with a refresh.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/DeclManagerLocal.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "tests/support/AASCompilerDouble.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/dmap/Dmap.h"
#include "tools/compilers/dmap/MapCompiler.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Heap.h"

namespace dmaptest {

// Names every removal it is asked for.
class zxRemovalsFileSystem : public zxTestFileSystem {
public:
	void RemoveFile(const char *relativePath) override {
		removed.push_back(relativePath);
		zxTestFileSystem::RemoveFile(relativePath);
	}
	std::vector<std::string> removed;
};

// The framework's verbose channel: open while the compiler says so.
class zxRefreshCommon : public zxTestCommon {
public:
	void SetRefreshOnPrint(bool set) override { refresh = set; }
	void VerbosePrintf(const char *fmt, ...) override {
		if (mapCompiler == nullptr || !mapCompiler->Verbose()) {
			return;
		}
		va_list argptr;
		va_start(argptr, fmt);
		VPrintf(fmt, argptr);
		va_end(argptr);
	}
	void VerboseWarning(const char *fmt, ...) override {
		if (mapCompiler == nullptr || !mapCompiler->Verbose()) {
			return;
		}
		char msg[1024];
		va_list argptr;
		va_start(argptr, fmt);
		vsnprintf(msg, sizeof(msg), fmt, argptr);
		va_end(argptr);
		Warning("%s", msg);
	}
	bool refresh = false;
};

inline std::string Fixture(const std::string &name) {
	return ReadDisk(std::string(NORV_DMAP_MAPS_DIR) + "maps/" + name + ".map");
}

class DmapTest : public ::testing::Test {
protected:
	static zxRemovalsFileSystem *fs;
	static zxGame *module;
	static zxGameEdit *edit;
	static zxRefreshCommon host;

	static void SetUpTestSuite() {
		fs = new zxRemovalsFileSystem;
		fileSystem = fs;
		zxLib::fileSystem = fs;
		for (const char *m : { "box", "console", "default", "lights", "maps", "tracemodel" }) {
			const std::string path = std::string("materials/") + m + ".mtr";
			fs->AddFile(path, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + path));
		}
		// glass that casts shadows, for the volumes of see-through casters
		fs->AddFile("materials/dmaptest.mtr", "textures/test/shadowglass\n{\n\ttranslucent\n\tforceShadows\n\tdiffusemap\t_white\n}\n");
		declManagerLocal.Init();
		// the lights' volumes are triangle surfaces of the renderer
		R_InitTriSurfData();
		module = LoadGameModule(NORV_GAME_MODULE, &edit);
	}
	static void TearDownTestSuite() {
		if (module) {
			module->Shutdown();
		}
		gameEdit = nullptr;
		R_ShutdownTriSurfData();
		declManagerLocal.Shutdown();
		fileSystem = &TestFileSystem();
		zxLib::fileSystem = &TestFileSystem();
		delete fs;
	}

	void SetUp() override {
		ASSERT_NE(module, nullptr) << "game module " NORV_GAME_MODULE " did not load";
		ASSERT_NE(edit, nullptr);
		gameEdit = edit;
		saved = common;
		common = &host;
		host.Reset();
		host.refresh = false;
		fs->removed.clear();
		StandInCalls_Clear();
		aasCompiler = &aasCompilerDouble;
		com_editorCMDActive = false;
		for (const char *m : { "box", "tworooms" }) {
			fs->AddFile(std::string("maps/") + m + ".map", ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/") + m + ".map"));
		}
	}
	void TearDown() override {
		aasCompiler = nullptr;
		common = saved;
		gameEdit = edit;
		// a test that loaded without the driver leaves its build data
		ReleaseRun();
		ResetDmapGlobals();
	}
	// What a load without the driver holds.
	static void ReleaseRun() {
		FreeDMapFile();
		delete dmapGlobals.dmapFile;
		dmapGlobals.dmapFile = nullptr;
		dmapGlobals.mapPlanes.Clear();
	}

	// A map into the test file system as maps/NAME.map.
	void AddMap(const std::string &name, const std::string &text) { fs->AddFile("maps/" + name + ".map", text); }
	// A fixture of the script as maps/NAME.map.
	void AddFixture(const std::string &name) { AddMap(name, Fixture(name)); }

	// Runs the console line through the command's handler; what it printed.
	std::string Run(const std::string &line) {
		host.printed.clear();
		zxCmdArgs args(line.c_str(), false);
		Dmap_f(args);
		return host.printed;
	}
	// Loads the map as the driver does after its options; what it printed.
	std::string Load(const std::string &name, bool expectLoaded = true) {
		host.printed.clear();
		EXPECT_EQ(LoadDMapFile(("maps/" + name).c_str()), expectLoaded) << host.printed;
		return host.printed;
	}

	// Loads the map and runs the world's stages; what the stages printed, and whether the
	// world was sealed.
	bool Compile(const std::string &name, std::string *printed = nullptr) {
		ReleaseRun();
		Load(name);
		host.printed.clear();
		const bool sealed = ProcessModel(&dmapGlobals.uEntities[0], true);
		if (printed != nullptr) {
			*printed = host.printed;
		}
		return sealed;
	}
	static tree_t *WorldTree() { return dmapGlobals.uEntities[0].tree; }
	// The leaf the point descends to.
	static node_t *LeafAt(const zxVec3 &p) {
		node_t *node = WorldTree()->headnode;
		while (node->planenum != -1) {
			node = node->children[dmapGlobals.mapPlanes[node->planenum].Distance(p) >= 0.0f ? 0 : 1];
		}
		return node;
	}
	// Every node below the head node, parents before children.
	static std::vector<node_t *> Nodes(node_t *head) {
		std::vector<node_t *> nodes = { head };
		for (size_t i = 0; i < nodes.size(); i++) {
			if (nodes[i]->planenum != -1) {
				nodes.push_back(nodes[i]->children[0]);
				nodes.push_back(nodes[i]->children[1]);
			}
		}
		return nodes;
	}
	static std::vector<node_t *> Leaves(node_t *head) {
		std::vector<node_t *> leaves;
		for (node_t *n : Nodes(head)) {
			if (n->planenum == -1) {
				leaves.push_back(n);
			}
		}
		return leaves;
	}
	// The number printed in front of the label ("%5i label"), -1 when there is none.
	static int Count(const std::string &printed, const std::string &label) {
		const size_t at = printed.find(" " + label + "\n");
		if (at == std::string::npos || at < 5) {
			return -1;
		}
		return atoi(printed.substr(at - 5, 5).c_str());
	}

	int WorldBrushes() const {
		int n = 0;
		for (const primitive_t *p = dmapGlobals.uEntities[0].primitives; p != nullptr; p = p->next) {
			n += p->brush != nullptr;
		}
		return n;
	}

	zxCommon *saved = nullptr;
};


// Optimize groups made by hand, freed at the end of the test.
class DmapGroupTest : public DmapTest {
protected:
	void TearDown() override {
		FreeTJunctionHash();
		for (optimizeGroup_t *g : made) {
			FreeTriList(g->triList);
			FreeTriList(g->regeneratedTris);
			Mem_Free(g);
		}
		made.clear();
		DmapTest::TearDown();
	}
	// A group of triangles given as corner triples, chained in front of next.
	optimizeGroup_t *Group(const std::vector<std::vector<zxVec3>> &tris, optimizeGroup_t *next = nullptr,
		const zxMaterial *material = nullptr, int planeNum = 0) {
		optimizeGroup_t *g = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(optimizeGroup_t)));
		g->material = material;
		g->nextGroup = next;
		g->planeNum = planeNum;
		for (const std::vector<zxVec3> &corners : tris) {
			mapTri_t *t = AllocTri();
			t->material = material;
			for (int i = 0; i < 3; i++) {
				t->v[i].xyz = corners[i];
				t->v[i].normal = zxVec3(0, 0, 1);
			}
			t->next = g->triList;
			g->triList = t;
		}
		made.push_back(g);
		return g;
	}
	static double Area(const optimizeGroup_t *groups) {
		double area = 0;
		for (const optimizeGroup_t *g = groups; g != nullptr; g = g->nextGroup) {
			for (const mapTri_t *t = g->triList; t != nullptr; t = t->next) {
				area += MapTriArea(t);
			}
		}
		return area;
	}
	std::vector<optimizeGroup_t *> made;
};

} // namespace dmaptest

#endif
