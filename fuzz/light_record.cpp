// Light records. Input: one or more light records of 186 bytes each, read field by field
// (the axis, origin and the six vectors as floats, the flags as bits, the shader
// parameters, a material choice and a handle from 0 to 3) and given to UpdateLightDef of an
// emptied world, so later records move, re-shape or re-colour earlier lights. Any float,
// infinities and NaN among them, is a value a game may send: a light that cannot close a
// volume must warn and light nothing. A crash, or a light referenced in an area while a
// plane of its volume or a point of it is not finite, is a fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/DeclManager.h"
#include "fuzz/support/FuzzRenderer.h"
#include "renderer/RenderLocal.h"

namespace {

const char *const MATERIALS = "_default { { map _default } }\n"
							  "lights/defaultPointLight { { map _white } }\n"
							  "lights/defaultProjectedLight { { map _white } }\n"
							  "fuzz/light { { map _white } }\n"
							  "fuzz/fog { fogLight { map _white } }\n"
							  "fuzz/spectrum { spectrum 3 { map _white } }\n";
const char *const CHOICES[] = { nullptr, "fuzz/light", "fuzz/fog", "fuzz/spectrum" };

// axis, origin, flags, seven vectors, shader parameters, material and handle
const size_t RECORD_SIZE = 9 * 4 + 3 * 4 + 1 + 7 * 3 * 4 + 13 * 4 + 1;

struct reader_t {
	const uint8_t *p;
	float Float() {
		float f;
		memcpy(&f, p, sizeof(f));
		p += sizeof(f);
		return f;
	}
	zxVec3 Vec3() {
		const float x = Float();
		const float y = Float();
		return zxVec3(x, y, Float());
	}
	uint8_t Byte() { return *p++; }
};

bool Finite(const zxPlane &plane) {
	return std::isfinite(plane[0]) && std::isfinite(plane[1]) && std::isfinite(plane[2]) && std::isfinite(plane[3]);
}

// A referenced light must have a finite volume.
void CheckLight(const zxRenderLightLocal *light) {
	if (light == nullptr || light->references == nullptr) {
		return;
	}
	for (const zxPlane &plane : light->frustum) {
		if (!Finite(plane)) {
			abort();
		}
	}
	const srfTriangles_t *tri = light->frustumTris;
	for (int i = 0; tri != nullptr && i < tri->numVerts; i++) {
		const zxVec3 &v = tri->verts[i].xyz;
		if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
			abort();
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 64 * RECORD_SIZE) {
		return 0;
	}
	FuzzStartRenderer("materials/lights.mtr", MATERIALS);
	zxRenderWorldLocal *world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	world->InitFromMap("");
	for (size_t offset = 0; offset + RECORD_SIZE <= size; offset += RECORD_SIZE) {
		reader_t r{ data + offset };
		renderLight_t rl = {};
		for (int i = 0; i < 3; i++) {
			rl.axis[i] = r.Vec3();
		}
		rl.origin = r.Vec3();
		const uint8_t flags = r.Byte();
		rl.noShadows = (flags & 1) != 0;
		rl.noSpecular = (flags & 2) != 0;
		rl.lowSkippable = (flags & 4) != 0;
		rl.pointLight = (flags & 8) != 0;
		rl.parallel = (flags & 16) != 0;
		rl.lightRadius = r.Vec3();
		rl.lightCenter = r.Vec3();
		rl.target = r.Vec3();
		rl.right = r.Vec3();
		rl.up = r.Vec3();
		rl.start = r.Vec3();
		rl.end = r.Vec3();
		for (int i = 0; i < MAX_ENTITY_SHADER_PARMS; i++) {
			rl.shaderParms[i] = r.Float();
		}
		const uint8_t choice = r.Byte();
		const char *material = CHOICES[choice & 3];
		rl.shader = material != nullptr ? declManager->FindMaterial(material) : nullptr;
		const int handle = (choice >> 2) & 3;
		world->UpdateLightDef(handle, &rl);
		CheckLight(world->lightDefs[handle]);
	}
	tr.FreeRenderWorld(world);
	return 0;
}
