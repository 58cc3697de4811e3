// Navigation files: the input is read as maps/fuzz.aas48 through the file manager. A file
// that loads answers point, trace and reachable-area queries and prints its report; written
// back it must load again to the same counts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "aas/AASFileLocal.h"
#include "aas/AASFileManager.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

// Coordinates kept where the queries' arithmetic stays sensible.
zxVec3 Tame(const zxVec3 &v) {
	zxVec3 out;
	for (int i = 0; i < 3; i++) {
		const float f = std::isfinite(v[i]) ? v[i] : 0.0f;
		out[i] = f < -65536.0f ? -65536.0f : (f > 65536.0f ? 65536.0f : f);
	}
	return out;
}

void Query(const zxAASFile &file) {
	const zxBounds search(zxVec3(-64, -64, -32), zxVec3(64, 64, 32));
	int areas[16];
	zxVec3 points[16];
	const int numAreas = file.GetNumAreas();
	for (int i = 0; i < 24; i++) {
		zxVec3 p(static_cast<float>(i * 37 % 512) - 256.0f, static_cast<float>(i * 91 % 512) - 256.0f,
				 static_cast<float>(i * 13 % 256) - 128.0f);
		if (numAreas > 0) {
			p += Tame(file.GetArea(i % numAreas).center);
		}
		const int areaNum = file.PointAreaNum(p);
		Check(areaNum >= 0 && areaNum < (numAreas > 0 ? numAreas : 1));
		aasTrace_t trace;
		trace.maxAreas = 16;
		trace.areas = areas;
		trace.points = points;
		trace.getOutOfSolid = i & 1;
		trace.flags = (i & 2) ? AREA_LIQUID : 0;
		file.Trace(trace, p, p + zxVec3(37, -21, -300));
		Check(trace.numAreas >= 0 && trace.numAreas <= 16);
		const int reachable = file.PointReachableAreaNum(p, search, AREA_FLOOR | AREA_REACHABLE_WALK, 0);
		Check(reachable >= 0 && reachable < (numAreas > 0 ? numAreas : 1));
		if (areaNum > 0) {
			zxVec3 pushed = p;
			file.PushPointIntoAreaNum(areaNum, pushed);
		}
	}
	file.PrintInfo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 256 * 1024) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/fuzz.aas48", data, size);
	fileSystem = &fs;
	zxAASFile *file = nullptr;
	try {
		file = AASFileManager->LoadAAS("maps/fuzz.aas48", 0);
	} catch (const zxException &) {
		// a trace through a tree too deep for its stack; the manager let go of the file
		return 0;
	}
	if (file == nullptr) {
		return 0;
	}
	std::unique_ptr<zxAASFileLocal> owned(static_cast<zxAASFileLocal *>(file));
	try {
		Query(*owned);
	} catch (const zxException &) {
	}
	fs.RemoveFile("maps/again.aas48");
	Check(owned->Write("maps/again.aas48", 0));
	zxAASFileLocal again;
	try {
		Check(again.Load("maps/again.aas48", 0));
	} catch (const zxException &) {
		// the same trace stack as the first load
		return 0;
	}
	Check(again.GetNumPlanes() == owned->GetNumPlanes() && again.GetNumVertices() == owned->GetNumVertices());
	Check(again.GetNumEdges() == owned->GetNumEdges() && again.GetNumEdgeIndexes() == owned->GetNumEdgeIndexes());
	Check(again.GetNumFaces() == owned->GetNumFaces() && again.GetNumFaceIndexes() == owned->GetNumFaceIndexes());
	Check(again.GetNumAreas() == owned->GetNumAreas() && again.GetNumNodes() == owned->GetNumNodes());
	Check(again.GetNumPortals() == owned->GetNumPortals() &&
			  again.GetNumPortalIndexes() == owned->GetNumPortalIndexes());
	Check(again.GetNumClusters() == owned->GetNumClusters());
	Check(again.NumReachabilities() == owned->NumReachabilities());
	return 0;
}
