// A white point light of one radius, as the renderer's tests and benchmarks place them.

#ifndef NORV_TESTS_SUPPORT_TESTLIGHT_H
#define NORV_TESTS_SUPPORT_TESTLIGHT_H

#include "framework/DeclManager.h"
#include "renderer/RenderWorld.h"

inline renderLight_t TestPointLight(const zxVec3 &origin, float radius, const char *material) {
	renderLight_t rl = {};
	rl.axis.Identity();
	rl.origin = origin;
	rl.pointLight = true;
	rl.lightRadius.Set(radius, radius, radius);
	rl.shader = declManager->FindMaterial(material);
	for (int i = 0; i < 4; i++) {
		rl.shaderParms[i] = 1.0f;
	}
	return rl;
}

#endif
