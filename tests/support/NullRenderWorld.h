/*
 * Answers the render world interface with constants and keeps no state at all. Since a call leaves
 * no trace, the order of calls does not matter: a definition that was added cannot be looked up
 * later, and a portal state that was set reads back as 0. A derived class has to override the
 * queries that belong together, such as the count of portals and the portal itself, to give a
 * consistent world.
 */
#ifndef NORV_TESTS_SUPPORT_NULLRENDERWORLD_H
#define NORV_TESTS_SUPPORT_NULLRENDERWORLD_H

// A render world that holds nothing: every query answers zero, false or null and every change
// is dropped. Tests and fuzz hosts without the renderer derive from it and override the few
// operations they watch.

#include "renderer/RenderWorld.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Vector.h"

// The override on each method makes the compiler reject this class when a signature in the
// interface changes, instead of leaving a stray method behind.
class zxNullRenderWorld : public zxRenderWorld {
public:
	bool InitFromMap(const char *) override { return false; }
	// Each added entity gets the same handle, 0, so a test that must tell entities apart overrides
	// this to hand out its own numbers.
	qhandle_t AddEntityDef(const renderEntity_t *) override { return 0; }
	void UpdateEntityDef(qhandle_t, const renderEntity_t *) override {}
	void FreeEntityDef(qhandle_t) override {}
	// Null even for a handle that AddEntityDef has just returned, as the definition was not kept.
	const renderEntity_t *GetRenderEntity(qhandle_t) const override { return nullptr; }
	qhandle_t AddLightDef(const renderLight_t *) override { return 0; }
	void UpdateLightDef(qhandle_t, const renderLight_t *) override {}
	void FreeLightDef(qhandle_t) override {}
	const renderLight_t *GetRenderLight(qhandle_t) const override { return nullptr; }
	void GenerateAllInteractions() override {}
	bool CheckAreaForPortalSky(int) override { return false; }
	void ProjectDecalOntoWorld(const zxFixedWinding &, const zxVec3 &, const bool, const float, const zxMaterial *, const int) override {}
	void ProjectDecal(qhandle_t, const zxFixedWinding &, const zxVec3 &, const bool, const float, const zxMaterial *, const int) override {}
	void ProjectOverlay(qhandle_t, const zxPlane[2], const zxMaterial *) override {}
	void RemoveDecals(qhandle_t) override {}
	void SetRenderView(const renderView_t *) override {}
	void RenderScene(const renderView_t *) override {}
	qhandle_t FindGamePortal(const char *) override { return 0; }
	void RegisterGamePortals(zxMapFile *) override {}
	void DrawGamePortals(int, const zxMat3 &) override {}
	bool IsGamePortal(qhandle_t) override { return false; }
	// Gives the origin as a value, which is also a valid position; it does not tell the caller
	// that the portal is missing.
	zxVec3 GetGamePortalSrc(qhandle_t) override { return vec3_origin; }
	zxVec3 GetGamePortalDst(qhandle_t) override { return vec3_origin; }
	int NumSoundPortalsInArea(int) override { return 0; }
	int NumGamePortalsInArea(int) override { return 0; }
	// The braces value-initialise the result, so its fields are not left indeterminate.
	exitPortal_t GetSoundPortal(int, int) override { return exitPortal_t{}; }
	void LevelInitSoundAreas() override {}
	void LevelShutdownSoundAreas() override {}
	void PrecalculateValidSoundAreas(const zxVec3, const int) override {}
	bool ValidSoundArea(int) override { return false; }
	float DistanceToSoundArea(int) override { return 0.0f; }
	float MaxSoundAreaExtents(int) override { return 0.0f; }
	void DrawValidSoundAreas(const zxVec3 &, const zxMat3 &) override {}
	int NumPortals() const override { return 0; }
	qhandle_t FindPortal(const zxBounds &) const override { return 0; }
	void SetPortalState(qhandle_t, int) override {}
	int GetPortalState(qhandle_t) override { return 0; }
	// False for each pair, even for an area and itself.
	bool AreasAreConnected(int, int, portalConnection_t) override { return false; }
	int NumAreas() const override { return 0; }
	// Areas are numbered from 0, so 0 would name a real one; -1 says that the point lies in none.
	// This agrees with NumAreas being 0.
	int PointInArea(const zxVec3 &) const override { return -1; }
	// The count of 0 tells the caller that the array holds no areas; its elements are not written.
	int BoundsInAreas(const zxBounds &, int *, int) const override { return 0; }
	int NumPortalsInArea(int) override { return 0; }
	exitPortal_t GetPortal(int, int, bool) override { return exitPortal_t{}; }
	guiPoint_t GuiTrace(qhandle_t, const zxVec3, const zxVec3, int) const override { return guiPoint_t{}; }
	// Reports no hit and leaves the modelTrace_t untouched, so a caller must look at the return
	// value before reading it. The two traces below do the same.
	bool ModelTrace(modelTrace_t &, qhandle_t, const zxVec3 &, const zxVec3 &, const float) const override { return false; }
	bool Trace(modelTrace_t &, const zxVec3 &, const zxVec3 &, const float, bool, bool) const override { return false; }
	bool FastWorldTrace(modelTrace_t &, const zxVec3 &, const zxVec3 &) const override { return false; }
	void StartWritingDemo(zxDemoFile *) override {}
	void StopWritingDemo() override {}
	// Reads nothing from the demo file and writes neither the view nor the int behind the last
	// pointer.
	bool ProcessDemoCommand(zxDemoFile *, renderView_t *, int *) override { return false; }
	void RegenerateWorld() override {}
	void DebugClearLines(int) override {}
	// The debug drawing calls from here on drop their shapes, so code that draws while it works
	// can run without a renderer.
	void DebugLine(const zxVec4 &, const zxVec3 &, const zxVec3 &, const int, const bool) override {}
	void DebugArrow(const zxVec4 &, const zxVec3 &, const zxVec3 &, int, const int) override {}
	void DebugWinding(const zxVec4 &, const zxWinding &, const zxVec3 &, const zxMat3 &, const int, const bool) override {}
	void DebugCircle(const zxVec4 &, const zxVec3 &, const zxVec3 &, const float, const int, const int, const bool) override {}
	void DebugSphere(const zxVec4 &, const zxSphere &, const int, bool) override {}
	void DebugBounds(const zxVec4 &, const zxBounds &, const zxVec3 &, const int) override {}
	void DebugBox(const zxVec4 &, const zxBox &, const int) override {}
	void DebugFrustum(const zxVec4 &, const zxFrustum &, const bool, const int) override {}
	void DebugCone(const zxVec4 &, const zxVec3 &, const zxVec3 &, float, float, const int) override {}
	void DebugAxis(const zxVec3 &, const zxMat3 &) override {}
	void DebugClearPolygons(int) override {}
	void DebugPolygon(const zxVec4 &, const zxWinding &, const int, const bool) override {}
	void DrawText(const char *, const zxVec3 &, float, const zxVec4 &, const zxMat3 &, const int, const int, bool) override {}
	void DemoSmokeEvent(const zxDeclParticle *, const int, const float, const zxVec3 &, const zxMat3 &) override {}
};

#endif
