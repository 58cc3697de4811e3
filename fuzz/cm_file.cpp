// Collision model files: the input is read as the .cm file of a named model by LoadModel
// after a small map; every model read is queried (a file that passes the checks must be
// safe to trace through); what reads is written back, and the written file must read
// again to models of the same counts. A written file may fail to read only where it holds
// a number with no finite form; a model whose names hold a quote is not written.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cm/CollisionModel_local.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzCollision.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"
#include "zxlib/math/Angles.h"

namespace {

void Check(bool ok) { FuzzCheck(ok); }

// Queries across the model's bounds, clamped to where coordinates stay sensible.
void QueryModel(zxCollisionModelManagerLocal &cm, cmHandle_t handle) {
	zxBounds bounds;
	if (!cm.GetModelBounds(handle, bounds)) {
		return;
	}
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 2; j++) {
			float &v = bounds[j][i];
			v = std::isfinite(v) ? (v < -65536.0f ? -65536.0f : (v > 65536.0f ? 65536.0f : v)) : 0.0f;
		}
	}
	const zxVec3 center = bounds.GetCenter();
	const zxVec3 size = bounds[1] - bounds[0];
	static const zxTraceModel box(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)));
	static const zxTraceModel cylinder(zxBounds(zxVec3(-6, -6, -16), zxVec3(6, 6, 16)), 8);
	const zxVec3 start = bounds[0] - zxVec3(9, 10, 11);
	zxVec3 end = bounds[1] + zxVec3(12, 9, 10);
	// the trace models' translations stay within the length limit, so that they are traced
	if ((end - start).LengthSqr() > 4000.0f * 4000.0f) {
		end = start + (end - start) * (4000.0f / (end - start).Length());
	}
	const zxRotation turn(center + zxVec3(size.x * 0.25f, 0, 0), zxVec3(0, 0.6f, 0.8f), 200.0f);
	const zxMat3 trmAxis = zxAngles(20, 35, 10).ToMat3();
	for (const zxTraceModel *trm : { static_cast<const zxTraceModel *>(nullptr), &box, &cylinder }) {
		FuzzQueries(cm, handle, trm, trmAxis, start, end, turn, -1, vec3_origin, mat3_identity);
		FuzzQueries(cm, handle, trm, mat3_identity, center, center + zxVec3(0, 0, -size.z - 20.0f), turn, -1,
					zxVec3(3, 4, 5), zxAngles(0, 90, 0).ToMat3());
	}
}

const char *const SMALL_MAP =
	"Version 2\n{\n\"classname\" \"worldspawn\"\n{\nbrushDef3\n{\n"
	" ( 1 0 0 -64 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
	" ( -1 0 0 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
	" ( 0 1 0 -64 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
	" ( 0 -1 0 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
	" ( 0 0 1 -64 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
	" ( 0 0 -1 0 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n"
	"}\n}\n}\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("models/fuzz.cm", data, size);
	fileSystem = &fs;
	static std::unique_ptr<zxMapFile> map;
	if (!map) {
		FuzzStartCollisionMaterials(fs);
		fs.AddFile("maps/small.map", SMALL_MAP);
		map.reset(new zxMapFile);
		Check(map->Parse("maps/small.map"));
	}
	zxCollisionModelManagerLocal &cm = collisionModelManagerLocal;
	cm.FreeMap();
	cm.LoadMap(map.get());
	const int before = cm.GetNumModels();
	try {
		cm.LoadModel("models/fuzz", true);
	} catch (const zxException &) {
		// the half-read model is gone; the ones read before it stay
		Check(cm.GetNumModels() >= before);
		return 0;
	}
	const int read = cm.GetNumModels();
	if (read == before) {
		return 0;
	}
	for (int i = before; i < read; i++) {
		QueryModel(cm, i);
	}
	fs.RemoveFile("out/again.cm");
	cm.WriteCollisionModelsToFile("out/again", before, read, 0);
	const std::string written = fs.DiskFile("out/again.cm");
	if (written.empty()) {
		return 0;
	}
	try {
		Check(cm.LoadCollisionModelFile("out/again", 0));
	} catch (const zxException &) {
		Check(written.find("inf") != std::string::npos || written.find("nan") != std::string::npos);
		return 0;
	}
	Check(cm.GetNumModels() == read + (read - before));
	for (int i = before; i < read; i++) {
		const cm_model_t *a = cm.GetModel(i);
		const cm_model_t *b = cm.GetModel(i + read - before);
		Check(a->numVertices == b->numVertices && a->numEdges == b->numEdges);
		Check(a->numPolygons == b->numPolygons && a->numBrushes == b->numBrushes);
		Check(a->numNodes == b->numNodes);
	}
	return 0;
}
