// Tangent-space generation behind a table of callbacks: the caller describes its faces (three
// or four corners each) and receives one tangent frame per face corner. Depends on the C and
// C++ libraries only; all scratch memory comes through m_alloc / m_free.
#ifndef NORV_RENDERER_MIKKTSPACE_H
#define NORV_RENDERER_MIKKTSPACE_H

struct SMikkTSpaceContext;
struct SMikkTSpaceInterface {
	void *(*m_alloc)(const SMikkTSpaceContext *ctx, int bytes);
	void (*m_free)(const SMikkTSpaceContext *ctx, void *p);
	int (*m_getNumFaces)(const SMikkTSpaceContext *ctx);
	int (*m_getNumVerticesOfFace)(const SMikkTSpaceContext *ctx, int face);
	void (*m_getPosition)(const SMikkTSpaceContext *ctx, float out[3], int face, int vert);
	void (*m_getNormal)(const SMikkTSpaceContext *ctx, float out[3], int face, int vert);
	void (*m_getTexCoord)(const SMikkTSpaceContext *ctx, float out[2], int face, int vert);
	void (*m_setTSpaceBasic)(const SMikkTSpaceContext *ctx, const float tangent[3], float sign, int face, int vert);
	void (*m_setTSpace)(const SMikkTSpaceContext *ctx, const float tangent[3], const float bitangent[3],
						float magS, float magT, bool isOrganic, int face, int vert);
};
struct SMikkTSpaceContext {
	SMikkTSpaceInterface *m_pInterface;
	void *m_pUserData;
};

// Calls, in order: m_getNumFaces; m_getNumVerticesOfFace for each face; m_getPosition,
// m_getNormal, m_getTexCoord for each corner, face by face; then for each corner, face by
// face, m_setTSpaceBasic and m_setTSpace (either may be null). The sign gives the bitangent as
// sign * cross(normal, tangent). Returns true on success; false, with no set calls, when a
// required callback is missing, a face has other than 3 or 4 corners, the counts exceed what an
// int can address, or an allocation fails. Any float values, including NaN and infinities, give
// finite unit tangents.
bool genTangSpaceDefault(const SMikkTSpaceContext *ctx);

#endif
