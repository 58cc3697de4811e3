// Skeletal meshes. Input: the bytes of an ".md5mesh" file. It is loaded and, when it was
// accepted, skinned once with its own default pose made absolute. A refused file gives the
// default cube, which is a correct answer; a crash, a read outside an array or an engine
// error is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelMD5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	fs.AddFile("models/fuzz.md5mesh", std::string(reinterpret_cast<const char *>(data), size));
	zxRenderModelMD5 model;
	model.InitFromFile("models/fuzz.md5mesh");
	if (model.IsDefaultModel()) {
		return 0;
	}
	const int numJoints = model.NumJoints();
	std::vector<zxJointMat> joints(numJoints > 0 ? numJoints : 1);
	std::vector<int> parents(joints.size(), 0);
	SIMDProcessor->ConvertJointQuatsToJointMats(joints.data(), model.GetDefaultPose(), numJoints);
	for (int i = 0; i < numJoints; i++) {
		const zxMD5Joint *parent = model.GetJoints()[i].parent;
		parents[i] = parent != nullptr ? static_cast<int>(parent - model.GetJoints()) : i;
		if (parent != nullptr) {
			SIMDProcessor->TransformJoints(joints.data(), parents.data(), i, i);
		}
	}
	renderEntity_t ent = {};
	ent.axis.Identity();
	ent.joints = joints.data();
	ent.numJoints = numJoints;
	delete model.InstantiateDynamicModel(&ent, nullptr, nullptr);
	return 0;
}
