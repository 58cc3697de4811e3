#ifndef NORV_FUZZ_SUPPORT_FUZZCOLLISION_H
#define NORV_FUZZ_SUPPORT_FUZZCOLLISION_H

// The collision fuzz targets' materials, and their queries: every kind of query against
// one placed model, each checked for a fraction within [0, 1] and a contact count within
// the room given.

#include <cstdlib>
#include <memory>
#include <string>

#include "cm/CollisionModel_local.h"
#include "framework/DeclManagerLocal.h"
#include "tests/cm/CollisionMaterials.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"

// The declaration manager over the collision materials of the tests, started once for the
// run and stopped at its end with the images its materials made: what they hold is freed
// before the leak check looks.
inline void FuzzStartCollisionMaterials(zxTestFileSystem &fs) {
	cmtest::AddCollisionMaterials(fs);
	declManagerLocal.Init();
	atexit([] {
		declManagerLocal.Shutdown();
		globalImages->Shutdown();
	});
}

// Six solid boxes of 48 units in a loose row, as maps/room.map, read.
inline std::unique_ptr<zxMapFile> FuzzBoxesMap(zxTestFileSystem &fs) {
	const std::string m = " ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n";
	auto side = [&](int a, int b, int c, int d) {
		return " ( " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + " )" + m;
	};
	std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n";
	for (int i = 0; i < 6; i++) {
		const int x = -300 + i * 100, y = -32 + (i % 3) * 40, z = -16 * i, size = 48;
		text += "{\nbrushDef3\n{\n" + side(1, 0, 0, -(x + size)) + side(-1, 0, 0, x) + side(0, 1, 0, -(y + size)) +
				side(0, -1, 0, y) + side(0, 0, 1, -(z + size)) + side(0, 0, -1, z) + "}\n}\n";
	}
	text += "}\n";
	fs.AddFile("maps/room.map", text);
	std::unique_ptr<zxMapFile> map(new zxMapFile);
	if (!map->Parse("maps/room.map")) {
		__builtin_trap();
	}
	return map;
}

inline void FuzzCheck(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

inline void FuzzCheckTrace(const trace_t &tr) {
	FuzzCheck(tr.fraction >= 0.0f && tr.fraction <= 1.0f);
}

// A translation, a rotation, a position test, the contents and the contacts of trm (null
// for a point) from start, all checked.
inline void FuzzQueries(zxCollisionModelManagerLocal &cm, cmHandle_t model, const zxTraceModel *trm,
						const zxMat3 &trmAxis, const zxVec3 &start, const zxVec3 &end, const zxRotation &rotation,
						int mask, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) {
	trace_t tr;
	cm.Translation(&tr, start, end, trm, trmAxis, mask, model, modelOrigin, modelAxis);
	FuzzCheckTrace(tr);
	cm.Rotation(&tr, start, rotation, trm, trmAxis, mask, model, modelOrigin, modelAxis);
	FuzzCheckTrace(tr);
	cm.Translation(&tr, start, start, trm, trmAxis, mask, model, modelOrigin, modelAxis);
	FuzzCheckTrace(tr);
	cm.Contents(start, trm, trmAxis, mask, model, modelOrigin, modelAxis);
	contactInfo_t contacts[4];
	const zxVec3 dir = end - start;
	const float length = dir.Length();
	if (length > 0.0f) {
		const zxVec6 unit(dir.x / length, dir.y / length, dir.z / length, 0, 0, 0);
		const int n = cm.Contacts(contacts, 4, start, unit, length, trm, trmAxis, mask, model, modelOrigin, modelAxis);
		FuzzCheck(n >= 0 && n <= 4);
	}
}

#endif
