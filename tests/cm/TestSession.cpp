/*
 * Swaps the global session pointer for a test session and puts the old one back later. The test
 * session answers whether a level is appended from a stored map name, and its optional render
 * world turns each debug call into an entry in one shared list. Installing and removing both empty
 * that list, so tests must read it in between.
 */
#include "tests/cm/TestSession.h"

#include "framework/StandIns.h"
#include "renderer/RenderWorld.h"
#include "zxlib/geometry/Winding.h"
#include "tests/support/NullRenderWorld.h"

namespace cmtest {

namespace {
std::vector<DebugDraw> draws;

class RecordingWorld : public zxNullRenderWorld {
public:
	void DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org, const int lifetime) override {
		draws.push_back({ DebugDraw::BOUNDS, color, { bounds[0], bounds[1], org }, 0, lifetime, false, "" });
	}
	void DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size,
					const int lifetime) override {
		draws.push_back({ DebugDraw::ARROW, color, { start, end }, size, lifetime, false, "" });
	}
	void DebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime,
					  const bool depthTest) override {
		DebugDraw d{ DebugDraw::POLYGON, color, {}, 0, lifeTime, depthTest, "" };
		// Keeps only the position of each winding point.
		for (int i = 0; i < winding.GetNumPoints(); i++) {
			d.points.push_back(winding[i].ToVec3());
		}
		draws.push_back(d);
	}
	void DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color, const zxMat3 &viewAxis,
				  const int align, const int lifetime, bool depthTest) override {
		// Text has no size of its own here; the size field carries the alignment.
		draws.push_back({ DebugDraw::TEXT, color, { origin }, align, lifetime, depthTest, text });
	}
};

class TestSession : public zxSession {
public:
	bool ShouldAppendLevel() const override { return !sulwalk.empty(); }
	const char *GetSulwalkMapName() const override { return sulwalk.c_str(); }
	std::string sulwalk;
};

RecordingWorld world;
TestSession testSession;
zxSession *saved = nullptr;
bool installed = false;
} // namespace

void InstallTestSession(bool withRenderWorld, const char *sulwalkMap) {
	// Only the first install saves the pointer; a second one would save the test session itself.
	// The flag is needed because the saved session may be null.
	if (!installed) {
		saved = session;
		installed = true;
	}
	testSession.sulwalk = sulwalkMap ? sulwalkMap : "";
	testSession.rw = withRenderWorld ? &world : nullptr;
	session = &testSession;
	draws.clear();
}

void InstallNoSession() {
	// Goes through the normal install first so that RemoveTestSession can still restore the
	// earlier session.
	InstallTestSession(false);
	session = nullptr;
}

void RemoveTestSession() {
	if (installed) {
		session = saved;
		installed = false;
	}
	draws.clear();
}

std::vector<DebugDraw> &RecordedDraws() { return draws; }

} // namespace cmtest
