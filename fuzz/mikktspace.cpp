// The tangent-space generator. Input: one options byte (bit 0: no full-frame callback, bit 1:
// no basic callback, high nibble n > 0: the (n - 1)-th allocation fails), then faces, each a
// size byte (with bit 7 set its low three bits are the corner count, else 3 + bit 0) and
// that many corners of eight little-endian floats: position, normal, texture coordinate. A
// face cut short by the end of the input is dropped. A crash, a leak, a refusal that writes,
// or a success that misses a corner, writes one twice or gives a tangent that is not finite
// and unit, is not a correct answer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/MikkTSpace.h"

namespace {

struct mesh_t {
	std::vector<int> first; // corner index of each face, then the corner count
	std::vector<float> data;	// eight floats a corner
	std::vector<int> writes;	// per corner
	int failAlloc = -1, allocs = 0, outstanding = 0;
};

mesh_t &Of(const SMikkTSpaceContext *ctx) { return *static_cast<mesh_t *>(ctx->m_pUserData); }
// The generator asks only for faces and corners it was given.
void CheckFace(const mesh_t &m, int f) {
	if (f < 0 || f + 1 >= static_cast<int>(m.first.size())) {
		abort();
	}
}
const float *At(const SMikkTSpaceContext *ctx, int f, int v) {
	mesh_t &m = Of(ctx);
	CheckFace(m, f);
	if (v < 0 || v >= m.first[f + 1] - m.first[f]) {
		abort();
	}
	return &m.data[8 * static_cast<size_t>(m.first[f] + v)];
}
void Wrote(const SMikkTSpaceContext *ctx, const float t[3], int f, int v) {
	At(ctx, f, v);
	const double len2 = double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2];
	if (!(std::fabs(len2 - 1) < 1e-4)) {
		abort();
	}
	Of(ctx).writes[Of(ctx).first[f] + v]++;
}

void *Alloc(const SMikkTSpaceContext *ctx, int bytes) {
	mesh_t &m = Of(ctx);
	if (bytes <= 0 || m.allocs++ == m.failAlloc) {
		return nullptr;
	}
	m.outstanding++;
	return malloc(static_cast<size_t>(bytes));
}
void Free(const SMikkTSpaceContext *ctx, void *p) {
	Of(ctx).outstanding--;
	free(p);
}
int NumFaces(const SMikkTSpaceContext *ctx) { return static_cast<int>(Of(ctx).first.size()) - 1; }
int NumVerts(const SMikkTSpaceContext *ctx, int f) {
	CheckFace(Of(ctx), f);
	return Of(ctx).first[f + 1] - Of(ctx).first[f];
}
void Position(const SMikkTSpaceContext *ctx, float o[3], int f, int v) { memcpy(o, At(ctx, f, v), 12); }
void Normal(const SMikkTSpaceContext *ctx, float o[3], int f, int v) { memcpy(o, At(ctx, f, v) + 3, 12); }
void TexCoord(const SMikkTSpaceContext *ctx, float o[2], int f, int v) { memcpy(o, At(ctx, f, v) + 6, 8); }
void Basic(const SMikkTSpaceContext *ctx, const float t[3], float sign, int f, int v) {
	if (sign != 1.0f && sign != -1.0f) {
		abort();
	}
	Wrote(ctx, t, f, v);
}
void Full(const SMikkTSpaceContext *ctx, const float t[3], const float b[3], float magS, float magT, bool, int f, int v) {
	if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2]) || !std::isfinite(magS) || !std::isfinite(magT)) {
		abort();
	}
	Wrote(ctx, t, f, v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
	if (size == 0) {
		return 0;
	}
	mesh_t m;
	const uint8_t options = bytes[0];
	m.failAlloc = (options >> 4) - 1;
	m.first.push_back(0);
	size_t at = 1;
	while (at < size) {
		const uint8_t code = bytes[at++];
		const int corners = (code & 0x80) ? (code & 7) : 3 + (code & 1);
		if (size - at < 32 * static_cast<size_t>(corners)) {
			break;
		}
		const size_t floats = m.data.size();
		m.data.resize(floats + 8 * static_cast<size_t>(corners));
		if (corners > 0) {
			memcpy(&m.data[floats], bytes + at, 32 * static_cast<size_t>(corners));
		}
		at += 32 * static_cast<size_t>(corners);
		m.first.push_back(m.first.back() + corners);
	}
	m.writes.assign(static_cast<size_t>(m.first.back()), 0);

	SMikkTSpaceInterface callbacks = { Alloc, Free, NumFaces, NumVerts, Position, Normal, TexCoord,
		(options & 2) ? nullptr : Basic, (options & 1) ? nullptr : Full };
	SMikkTSpaceContext ctx = { &callbacks, &m };
	const bool ok = genTangSpaceDefault(&ctx);
	if (m.outstanding != 0) {
		abort();
	}
	const int perCorner = ((options & 1) ? 0 : 1) + ((options & 2) ? 0 : 1);
	for (int w : m.writes) {
		if (w != (ok ? perCorner : 0)) {
			abort();
		}
	}
	return 0;
}
