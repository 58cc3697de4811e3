// Collision model files: the input is read as the .cm file of a named model by LoadModel
// after a small map; what reads is written back, and the written file must read again to
// models of the same counts. A written file may fail to read only where it holds a number
// with no finite form; a model whose names hold a quote is not written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cm/CollisionModel_local.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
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
		declManager->RegisterMaterial(zxMaterial("_tracemodel", CONTENTS_SOLID));
		declManager->RegisterMaterial(zxMaterial("textures/solid", CONTENTS_SOLID));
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
