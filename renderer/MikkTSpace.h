/*
 * Lets any mesh storage feed the generator: the caller fills the callback table, points a context
 * at it and passes the context to the entry, which hands it back on each callback so the user
 * pointer can reach the mesh.
 */
#ifndef NORV_RENDERER_MIKKTSPACE_H
#define NORV_RENDERER_MIKKTSPACE_H

// The tangent-space generator's callback table and entry.

struct SMikkTSpaceContext;
struct SMikkTSpaceInterface {
	void *(*m_alloc)(const SMikkTSpaceContext *ctx, int bytes);
	void (*m_free)(const SMikkTSpaceContext *ctx, void *p);
	int (*m_getNumFaces)(const SMikkTSpaceContext *ctx);
	int (*m_getNumVerticesOfFace)(const SMikkTSpaceContext *ctx, int face);
	void (*m_getPosition)(const SMikkTSpaceContext *ctx, float out[3], int face, int vert);
	void (*m_getNormal)(const SMikkTSpaceContext *ctx, float out[3], int face, int vert);
	void (*m_getTexCoord)(const SMikkTSpaceContext *ctx, float out[2], int face, int vert);
	// Both setters may be null and are then skipped; a null in the callbacks above makes the
	// generator return false.
	void (*m_setTSpaceBasic)(const SMikkTSpaceContext *ctx, const float tangent[3], float sign, int face, int vert);
	void (*m_setTSpace)(const SMikkTSpaceContext *ctx, const float tangent[3], const float bitangent[3],
						float magS, float magT, bool isOrganic, int face, int vert);
};
struct SMikkTSpaceContext { SMikkTSpaceInterface *m_pInterface; void *m_pUserData; };
// true on success
bool genTangSpaceDefault(const SMikkTSpaceContext *ctx);

#endif
