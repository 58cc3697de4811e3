#ifndef NORV_TESTS_CM_COLLISIONMATERIALS_H
#define NORV_TESTS_CM_COLLISIONMATERIALS_H

// The materials that the collision tests, the benchmark and the fuzz targets name, as
// material files for the engine's declaration manager: the engine's own "_tracemodel"
// from base/, and the test materials with the contents, surface and material flags their
// names promise.

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestFileSystem.h"

namespace cmtest {

const char *const TRACEMODEL_MTR = "materials/tracemodel.mtr";

const char *const COLLISION_TEST_MATERIALS = "textures/cm/solid { solid }\n"
											 "textures/cm/water { water }\n"
											 "textures/cm/playerclip { nonsolid playerclip }\n"
											 "textures/cm/twosided { twoSided }\n"
											 "textures/cm/nonsolid { areaportal }\n"
											 "textures/cm/skipclip { skipClip }\n"
											 "textures/cm/collision { collision }\n"
											 "textures/solid { solid }\n";

// Adds both files to the file system; the declaration manager reads them when it starts.
inline void AddCollisionMaterials(zxTestFileSystem &fs) {
	std::ifstream in(NORV_SOURCE_ROOT "base/materials/tracemodel.mtr", std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	fs.AddFile(TRACEMODEL_MTR, text.str());
	fs.AddFile("materials/cm_test.mtr", COLLISION_TEST_MATERIALS);
}

} // namespace cmtest

#endif
