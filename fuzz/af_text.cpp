// Articulated-figure text: every figure is parsed, finished twice through a callback that
// knows some joints, written back and parsed again from what was written until the writes
// settle, then edited.

#include <cstdlib>
#include <cstring>

#include "framework/DeclAF.h"
#include "fuzz/support/FuzzDecls.h"

namespace {

bool FuzzJoint(void *, const zxJointMat *, const char *name, zxVec3 &origin, zxMat3 &axis) {
	origin.Set(static_cast<float>(strlen(name)), 1.0f, -2.0f);
	axis.Identity();
	return name[0] != 'x';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	FuzzDeclFile<zxDeclAF>("af", ".af", DECL_AF, data, size, [](zxDeclAF *af) {
		af->Finish(FuzzJoint, nullptr, nullptr);
		af->Finish(FuzzJoint, nullptr, nullptr);
		if (!FuzzWriteBackIsStable(af)) {
			abort();
		}
		if (af->bodies.Num()) {
			af->RenameBody(af->bodies[0]->name.c_str(), "renamed");
			af->NewConstraint("fuzz");
			af->DeleteBody("renamed");
		}
	});
	return 0;
}
