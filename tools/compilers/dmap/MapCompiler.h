#ifndef NORV_TOOLS_COMPILERS_DMAP_MAPCOMPILER_H
#define NORV_TOOLS_COMPILERS_DMAP_MAPCOMPILER_H

// The map compiler as the framework reaches it: the handler of its console command, which
// the client program registers, the state of the verbose print channel, which it opens
// while it compiles, and the shadow optimiser the renderer's offline volumes call back. mapCompiler is defined in framework/Services.cpp, null until a
// composition root calls Dmap_InstallServices.

#include "zxlib/math/Simd.h"

class zxCmdArgs;
class zxPlane;
class zxVec3;
class zxVec4;
struct optimizedShadow_t;
struct srfTriangles_t;

class zxMapCompiler {
public:
	virtual ~zxMapCompiler() {}
	// "dmap [options] mapfile": compiles a map, then has its collision and navigation files made.
	virtual void Dmap_f(const zxCmdArgs &args) = 0;
	// VerbosePrintf and VerboseWarning print.
	virtual bool Verbose() const = 0;
	// The renderer's offline shadow path while a compile runs (framework/StandIns.h).
	virtual optimizedShadow_t SuperOptimizeOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes,
		const zxPlane &projectionPlane, const zxVec3 &projectionOrigin) = 0;
	virtual void CleanupOptimizedShadowTris(srfTriangles_t *tri) = 0;
};

extern zxMapCompiler *mapCompiler;

// Points mapCompiler at the compiler.
void Dmap_InstallServices();

#endif
