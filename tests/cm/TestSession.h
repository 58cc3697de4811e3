#ifndef NORV_TESTS_CM_TESTSESSION_H
#define NORV_TESTS_CM_TESTSESSION_H

// A session for the collision tests: it may append a level, and its render world records
// every debug draw. It lives in a file of its own because the framework's session header
// cannot share a file with the collision model's stand-ins (see cm/SessionLink.h).

#include <string>
#include <vector>

#include "zxlib/math/Vector.h"

namespace cmtest {

struct DebugDraw {
	enum kind_t { BOUNDS, ARROW, POLYGON, TEXT } kind;
	zxVec4 color;
	std::vector<zxVec3> points; // bounds: min, max, origin; arrow: start, end; polygon: its points
	int size;
	int lifetime;
	bool depthTest;
	std::string text;
};

// Installs the session (with a recording render world when asked, and appending the level
// named sulwalkMap when it is not null); the previous session comes back with
// RemoveTestSession.
void InstallTestSession(bool withRenderWorld, const char *sulwalkMap = nullptr);
void RemoveTestSession();
// No session at all.
void InstallNoSession();
std::vector<DebugDraw> &RecordedDraws();

} // namespace cmtest

#endif
