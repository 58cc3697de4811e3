// Joint matrix to joint quaternion. The rotation block is the transpose of a zxMat3
// axis, so these are the formulas of zxMat3::ToQuat with the off-diagonal terms
// exchanged, and they give the axis's quaternion.

#include "zxlib/geometry/JointTransform.h"

zxJointQuat zxJointMat::ToJointQuat() const {
	static const int next[3] = { 1, 2, 0 };
	zxJointQuat jq;
	const float trace = mat[0 * 4 + 0] + mat[1 * 4 + 1] + mat[2 * 4 + 2];
	if (trace > 0.0f) {
		const float t = trace + 1.0f;
		const float s = zxMath::InvSqrt(t) * 0.5f;
		jq.q.x = (mat[1 * 4 + 2] - mat[2 * 4 + 1]) * s;
		jq.q.y = (mat[2 * 4 + 0] - mat[0 * 4 + 2]) * s;
		jq.q.z = (mat[0 * 4 + 1] - mat[1 * 4 + 0]) * s;
		jq.q.w = t * s;
	} else {
		int i = 0;
		if (mat[1 * 4 + 1] > mat[0 * 4 + 0]) {
			i = 1;
		}
		if (mat[2 * 4 + 2] > mat[i * 4 + i]) {
			i = 2;
		}
		const int j = next[i];
		const int k = next[j];
		const float t = (mat[i * 4 + i] - (mat[j * 4 + j] + mat[k * 4 + k])) + 1.0f;
		const float s = zxMath::InvSqrt(t) * 0.5f;
		jq.q[i] = t * s;
		jq.q.w = (mat[j * 4 + k] - mat[k * 4 + j]) * s;
		jq.q[j] = (mat[i * 4 + j] + mat[j * 4 + i]) * s;
		jq.q[k] = (mat[i * 4 + k] + mat[k * 4 + i]) * s;
	}
	jq.t.x = mat[0 * 4 + 3];
	jq.t.y = mat[1 * 4 + 3];
	jq.t.z = mat[2 * 4 + 3];
	return jq;
}
