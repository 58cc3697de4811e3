// Null services of subsystems not built yet; see StandIns.h.

#include "framework/StandIns.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "framework/SessionLocal.h"
#include "sys/Events.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "sys/Sys.h"
#include "tools/compilers/dmap/MapCompiler.h"
#include "framework/DeclParse.h"
#include "zxlib/Heap.h"
#include "zxlib/Lexer.h"
#include "zxlib/Str.h"


// [SECTION] Declarations that keep their text

bool zxDeclTextKeeper::Parse(const char *text, const int textLength) {
	this->text = zxStr(text, 0, textLength);
	return true;
}

// [SECTION] Map compiler

optimizedShadow_t SuperOptimizeOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes,
										 const zxPlane &projectionPlane, const zxVec3 &projectionOrigin) {
	if (mapCompiler != nullptr) {
		return mapCompiler->SuperOptimizeOccluders(verts, indexes, numIndexes, projectionPlane, projectionOrigin);
	}
	optimizedShadow_t ret = {};
	const int count = numIndexes > 0 ? numIndexes : 0;
	ret.verts = static_cast<zxVec3 *>(Mem_Alloc(static_cast<int>(sizeof(zxVec3)) * (count > 0 ? count : 1)));
	ret.indexes = static_cast<glIndex_t *>(Mem_Alloc(static_cast<int>(sizeof(glIndex_t)) * (count > 0 ? count : 1)));
	// Each index gets the vertex its first use made.
	std::map<glIndex_t, int> kept;
	for (int i = 0; i < count; i++) {
		const auto it = kept.emplace(indexes[i], static_cast<int>(kept.size())).first;
		if (it->second == static_cast<int>(kept.size()) - 1) {
			ret.verts[it->second] = verts[indexes[i]].ToVec3();
		}
		ret.indexes[i] = it->second;
	}
	ret.numVerts = static_cast<int>(kept.size());
	ret.numFrontCapIndexes = count;
	ret.totalIndexes = count;
	return ret;
}

void CleanupOptimizedShadowTris(srfTriangles_t *tri) {
	if (mapCompiler != nullptr) {
		mapCompiler->CleanupOptimizedShadowTris(tri);
	}
}

// [SECTION] Calls recorded by the tests' doubles of the tools' seams

namespace {
zxStrList standInCalls;
} // namespace

const zxStrList &StandInCalls() {
	return standInCalls;
}

void StandInCalls_Clear() {
	standInCalls.Clear();
}

// A running program records every frame's calls: the oldest half goes when the record is
// full, far beyond what any test looks at.
static const int MAX_STANDIN_CALLS = 1 << 16;

void StandInCalls_Record(const char *line) {
	if (standInCalls.Num() >= MAX_STANDIN_CALLS) {
		zxStrList kept;
		for (int i = MAX_STANDIN_CALLS / 2; i < standInCalls.Num(); i++) {
			kept.Append(standInCalls[i]);
		}
		standInCalls = kept;
	}
	standInCalls.Append(line);
}


