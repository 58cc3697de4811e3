#ifndef NORV_FRAMEWORK_STANDINS_H
#define NORV_FRAMEWORK_STANDINS_H

// The framework's stand-ins (the renderer keeps its own in renderer/RenderStandIns.cpp):
// services of subsystems not built yet, each in the smallest form it is called in and under
// the name it will have, so that callers do not change when the owner lands. Their pointers
// are defined in Services.cpp, starting at the stand-in or null. One section per owner, each
// naming what replaces it; a section goes when its owner lands. Code of the platform and
// the core library never includes this header: it reaches a subsystem through its interface
// header and pointer.

#include <atomic>
#include <vector>

#include "framework/DeclManager.h"
#include "framework/Session.h"
#include "framework/async/AsyncNetwork.h"
#include "gui/UserInterface.h"
#include "renderer/Cinematic.h"
#include "renderer/RenderWorld.h"
#include "sound/Sound.h"
#include "zxlib/Dict.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Vector.h"

struct sysEvent_t;
class zxCVar;
class zxCmdArgs;
struct MemInfo_t;
class zxVec4;
class zxRenderWorld;
class zxDemoFile;


// [SECTION] Declarations that keep their text
// Replaced by the renderer's materials and the sound system's shaders where those are
// linked. Each keeps the text of its last parse.

class zxDeclTextKeeper : public zxDecl {
public:
	size_t Size() const override { return sizeof(*this) + text.Allocated(); }
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override { text.Clear(); }
	const char *GetParsedText() const { return text.c_str(); }

private:
	zxStr text;
};

// [SECTION] Map compiler
// The renderer's offline shadow volumes call the map compiler's shadow optimiser through
// these, which reach it as mapCompiler (tools/compilers/dmap/MapCompiler.h). Where no compiler
// is installed (the dedicated server, the renderer's own tests) they stand in for it.

// The shadow optimiser's result: verts and indexes come from Mem_Alloc and the caller frees
// them with Mem_Free; indexes refer to verts, front caps first, then rear caps, then the
// silhouette planes.
struct optimizedShadow_t {
	zxVec3 *verts;
	int numVerts;
	glIndex_t *indexes;
	int numFrontCapIndexes;
	int numRearCapIndexes;
	int numSilPlaneIndexes;
	int totalIndexes;
};

// The compiler's caps and silhouettes; without a compiler the front caps unchanged, with the
// vertices they use.
optimizedShadow_t SuperOptimizeOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes,
										 const zxPlane &projectionPlane, const zxVec3 &projectionOrigin);
// Welds and removes degenerate triangles of an optimised shadow; without a compiler, leaves
// it alone.
struct srfTriangles_t;
void CleanupOptimizedShadowTris(srfTriangles_t *tri);

// [SECTION] Calls recorded by the tests' doubles of the tools' seams
// The engine commands only decide when a tool runs and with what, so each double leaves one
// line here: its name, then its arguments ("null" or "dict" for a dictionary).

const zxStrList &StandInCalls();
void StandInCalls_Clear();
void StandInCalls_Record(const char *line);

#endif
