#ifndef NORV_ZXLIB_GEOMETRY_DRAWVERT_H
#define NORV_ZXLIB_GEOMETRY_DRAWVERT_H

// The vertex of all render geometry. The renderer uploads arrays of it unchanged into its
// vertex buffers, so the 60-byte layout and the field offsets below are fixed.

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "zxlib/math/Math.h"
#include "zxlib/math/Vector.h"

typedef unsigned char byte;
typedef unsigned int dword;

class zxDrawVert {
public:
	zxVec3 xyz;
	zxVec2 st;
	zxVec3 normal;
	zxVec3 tangents[2];
	byte color[4];

	zxDrawVert() = default;

	// Position then texture coordinate: indices 0..4.
	float operator[](const int index) const;
	float &operator[](const int index);

	void Clear();

	// Position and texture coordinate only.
	void Lerp(const zxDrawVert &a, const zxDrawVert &b, const float f);
	// Every field; nothing is renormalised.
	void LerpAll(const zxDrawVert &a, const zxDrawVert &b, const float f);

	// Re-orthonormalises normal and tangents around the normal, keeping the first tangent's
	// direction in the plane.
	void Normalize();
	// First tangent from tangent, then a frame around the normal; the second tangent is
	// scaled by sign (the handedness).
	void SetTangent(const zxVec3 &tangent, const float sign);

	// The four colour bytes as one word in memory order (red in the low byte).
	void SetColor(dword c);
	dword GetColor() const;
};

static_assert(sizeof(zxDrawVert) == 60, "zxDrawVert is the 60-byte vertex of the vertex buffers");
static_assert(std::is_standard_layout<zxDrawVert>::value, "zxDrawVert has a plain layout");
static_assert(std::is_trivially_copyable<zxDrawVert>::value, "zxDrawVert is copied bit for bit");
static_assert(offsetof(zxDrawVert, xyz) == 0, "zxDrawVert::xyz offset");
static_assert(offsetof(zxDrawVert, st) == 12, "zxDrawVert::st offset");
static_assert(offsetof(zxDrawVert, normal) == 20, "zxDrawVert::normal offset");
static_assert(offsetof(zxDrawVert, tangents) == 32, "zxDrawVert::tangents offset");
static_assert(offsetof(zxDrawVert, tangents) + sizeof(zxVec3) == 44, "zxDrawVert second tangent offset");
static_assert(offsetof(zxDrawVert, color) == 56, "zxDrawVert::color offset");

// The texture coordinate follows the position directly, so both index as one float run.
inline float zxDrawVert::operator[](const int index) const { return (&xyz.x)[index]; }
inline float &zxDrawVert::operator[](const int index) { return (&xyz.x)[index]; }

inline void zxDrawVert::Clear() {
	xyz.Zero();
	st.Zero();
	normal.Zero();
	tangents[0].Zero();
	tangents[1].Zero();
	color[0] = color[1] = color[2] = color[3] = 0;
}

inline void zxDrawVert::Lerp(const zxDrawVert &a, const zxDrawVert &b, const float f) {
	xyz = a.xyz + f * (b.xyz - a.xyz);
	st = a.st + f * (b.st - a.st);
}

inline void zxDrawVert::LerpAll(const zxDrawVert &a, const zxDrawVert &b, const float f) {
	xyz = a.xyz + f * (b.xyz - a.xyz);
	st = a.st + f * (b.st - a.st);
	normal = a.normal + f * (b.normal - a.normal);
	tangents[0] = a.tangents[0] + f * (b.tangents[0] - a.tangents[0]);
	tangents[1] = a.tangents[1] + f * (b.tangents[1] - a.tangents[1]);
	for (int i = 0; i < 4; i++) {
		// the byte difference is an integer before it meets the float; truncated toward zero
		const int c = (int)(a.color[i] + f * (float)(b.color[i] - a.color[i]));
		color[i] = (byte)(c & 0xFF);
	}
}

inline void zxDrawVert::Normalize() {
	normal.Normalize();
	tangents[1].Cross(normal, tangents[0]);
	tangents[1].Normalize();
	tangents[0].Cross(tangents[1], normal);
	tangents[0].Normalize();
}

inline void zxDrawVert::SetTangent(const zxVec3 &tangent, const float sign) {
	tangents[0] = tangent;
	tangents[0].Normalize();
	Normalize();
	tangents[1] *= sign;
}

inline void zxDrawVert::SetColor(dword c) { memcpy(color, &c, sizeof(color)); }

inline dword zxDrawVert::GetColor() const {
	dword c;
	memcpy(&c, color, sizeof(c));
	return c;
}

#endif
