// Collision queries: the bytes choose a trace model among the shapes zxTraceModel makes
// (sizes, sides, orientation) and the arguments of every query (finite, within 65536 of
// the origin), against a small fixed map; no query may crash or report a fraction outside
// [0, 1].

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cm/CollisionModel_local.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzCollision.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/MapFile.h"
#include "zxlib/math/Angles.h"

namespace {

const char *const SIDE = " ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/solid\" 0 0 0\n";

std::string Plane(float a, float b, float c, float d) {
	return " ( " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) +
		   " )" + SIDE;
}

std::string Box(float x0, float y0, float z0, float x1, float y1, float z1) {
	return "{\nbrushDef3\n{\n" + Plane(1, 0, 0, -x1) + Plane(-1, 0, 0, x0) + Plane(0, 1, 0, -y1) + Plane(0, -1, 0, y0) +
		   Plane(0, 0, 1, -z1) + Plane(0, 0, -1, z0) + "}\n}\n";
}

// A room's floor, walls and a few blocks, a slanted wedge, a patch and an inline model.
std::string SmallMap() {
	std::string world = Box(-512, -512, -64, 512, 512, 0) + Box(-512, -512, 0, -480, 512, 256) +
						Box(480, -512, 0, 512, 512, 256) + Box(-64, -64, 0, 64, 64, 48) + Box(100, 100, 0, 116, 300, 300) +
						"{\nbrushDef3\n{\n" + Plane(0, 0, -1, 0) + Plane(0, 0, 1, -80) + Plane(0.6f, 0.8f, 0, 100) +
						Plane(0.6f, -0.8f, 0, 100) + Plane(-1, 0, 0, -300) + "}\n}\n" +
						"{\npatchDef2\n{\n\"textures/solid\"\n( 3 3 0 0 0 )\n(\n"
						"( ( 200 -300 40 0 0 ) ( 200 -200 80 0 0 ) ( 200 -100 40 0 0 ) )\n"
						"( ( 300 -300 40 0 0 ) ( 300 -200 120 0 0 ) ( 300 -100 40 0 0 ) )\n"
						"( ( 400 -300 40 0 0 ) ( 400 -200 80 0 0 ) ( 400 -100 40 0 0 ) )\n)\n}\n}\n";
	return "Version 2\n{\n\"classname\" \"worldspawn\"\n" + world + "}\n{\n\"classname\" \"func_static\"\n\"name\" \"lift\"\n" +
		   Box(-16, 200, 0, 16, 232, 64) + "}\n";
}

// Reads the input as the query's choices; past its end every value is 0.
struct Reader {
	const uint8_t *data;
	size_t size;
	size_t at = 0;
	uint32_t U16() {
		uint32_t v = 0;
		for (int i = 0; i < 2; i++) {
			v = (v << 8) | (at < size ? data[at] : 0);
			at++;
		}
		return v;
	}
	int Byte() { return static_cast<int>(U16() & 0xff); }
	// Within [-range, range], on a grid fine enough to meet surfaces exactly at times.
	float Signed(float range) { return (static_cast<float>(U16()) / 32767.5f - 1.0f) * range; }
	float Unsigned(float range) { return static_cast<float>(U16()) / 65535.0f * range; }
	// Coordinates mostly near the map, sometimes anywhere within 65536.
	float Coordinate(int scale) {
		static const float ranges[4] = { 600.0f, 600.0f, 4096.0f, 65536.0f };
		return Signed(ranges[scale & 3]);
	}
	zxVec3 Point(int scale) {
		const float x = Coordinate(scale), y = Coordinate(scale);
		return zxVec3(x, y, Coordinate(scale));
	}
	zxMat3 Axis() {
		const float pitch = Signed(360.0f), yaw = Signed(360.0f);
		return zxAngles(pitch, yaw, Signed(360.0f)).ToMat3();
	}
};

// The shape the bytes choose; false for a point.
bool ChooseTraceModel(Reader &in, zxTraceModel &trm) {
	const int kind = in.Byte() % 9;
	const float sx = in.Unsigned(kind == 8 ? 2048.0f : 128.0f), sy = in.Unsigned(128.0f), sz = in.Unsigned(128.0f);
	const zxVec3 center(in.Signed(32.0f), in.Signed(32.0f), in.Signed(32.0f));
	const zxBounds bounds(center - zxVec3(sx, sy, sz), center + zxVec3(sx, sy, sz));
	const int sides = in.Byte() % 12;
	switch (kind) {
	case 0:
		return false;
	case 1:
	case 8:
		trm.SetupBox(bounds);
		break;
	case 2:
		trm.SetupOctahedron(bounds);
		break;
	case 3:
		trm.SetupDodecahedron(bounds);
		break;
	case 4:
		trm.SetupCylinder(bounds, sides);
		break;
	case 5:
		trm.SetupCone(bounds, sides);
		break;
	case 6:
		trm.SetupBone(sx * 2.0f, sy + 0.5f);
		break;
	default: {
		zxVec3 points[12];
		const int n = 3 + sides % 8;
		for (int i = 0; i < n; i++) {
			const float a = 6.2831853f * i / n;
			points[i] = center + zxVec3(cosf(a) * (sx + 1.0f), sinf(a) * (sy + 1.0f), 0);
		}
		trm.SetupPolygon(points, n);
		break;
	}
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 4096) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("fuzz/unused", data, size);
	fileSystem = &fs;
	zxCollisionModelManagerLocal &cm = collisionModelManagerLocal;
	static std::unique_ptr<zxMapFile> map;
	if (!map) {
		FuzzStartCollisionMaterials(fs);
		fs.AddFile("maps/queries.map", SmallMap());
		map.reset(new zxMapFile);
		FuzzCheck(map->Parse("maps/queries.map"));
		cm.LoadMap(map.get());
		FuzzCheck(cm.GetNumModels() == 2);
	}

	Reader in{ data, size };
	zxTraceModel shape;
	const bool hasShape = ChooseTraceModel(in, shape);
	const int flags = in.Byte();
	const zxMat3 trmAxis = (flags & 1) ? in.Axis() : mat3_identity;
	const int scale = flags >> 1;
	const zxVec3 start = in.Point(scale);
	const zxVec3 end = (flags & 8) ? start + zxVec3(in.Signed(256.0f), in.Signed(256.0f), in.Signed(256.0f)) : in.Point(scale);
	zxVec3 axis(in.Signed(1.0f), in.Signed(1.0f), in.Signed(1.0f));
	if (axis.Normalize() == 0.0f) {
		axis.Set(0, 0, 1);
	}
	const zxVec3 rorg = start + zxVec3(in.Signed(128.0f), in.Signed(128.0f), in.Signed(128.0f));
	const float angle = (flags & 16) ? in.Signed(800.0f) : static_cast<float>(in.Byte() * 15 - 1920) / 4.0f;
	const zxRotation rotation(rorg, axis, angle);
	const int mask = (flags & 32) ? static_cast<int>(in.U16()) << 16 | static_cast<int>(in.U16()) : -1;
	const cmHandle_t model = (flags & 64) ? 1 : 0;
	const zxVec3 modelOrigin = (flags & 128) ? in.Point(scale) : vec3_origin;
	const zxMat3 modelAxis = (flags & 128) ? in.Axis() : mat3_identity;

	FuzzQueries(cm, model, hasShape ? &shape : nullptr, trmAxis, start, end, rotation, mask, modelOrigin, modelAxis);
	// the same shape as the trace-model model, queried by a point and a box
	if (hasShape && shape.type != TRM_INVALID) {
		const cmHandle_t trmModel = cm.SetupTrmModel(shape, nullptr);
		static const zxTraceModel box(zxBounds(zxVec3(-4, -4, -4), zxVec3(4, 4, 4)));
		FuzzQueries(cm, trmModel, nullptr, mat3_identity, start, end, rotation, mask, modelOrigin, modelAxis);
		FuzzQueries(cm, trmModel, &box, trmAxis, start, end, rotation, mask, modelOrigin, modelAxis);
	}
	return 0;
}
