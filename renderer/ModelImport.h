#ifndef NORV_RENDERER_MODELIMPORT_H
#define NORV_RENDERER_MODELIMPORT_H

// The pieces every imported format's conversion to model surfaces shares: a model surface
// per material, welding of near-equal positions and texture coordinates, emission of
// triangle vertices that match exactly, and merging of a part's triangles into its surface.
// A converter walks its source parts (objects, surfaces) with these, in this order.

#include <vector>

#include "renderer/Model.h"

class zxCVar;
class zxRenderModelStatic;
class zxMaterial;

// Read each time a conversion runs: surfaces of one material merge, and the welding
// tolerances of positions, texture coordinates and normals.
extern zxCVar r_mergeModelSurfaces;
extern zxCVar r_slopVertex;
extern zxCVar r_slopTexCoord;
extern zxCVar r_slopNormal;

// The model surface that receives the triangles of a part with this material: a new one
// when surfaces are not merged or the material is discrete, else the first surface of the
// same material (made when there is none). New surfaces have no geometry yet.
int R_ImportSurfaceForMaterial(zxRenderModelStatic *model, const zxMaterial *material);

// remap[j] is the index of the source entry that entry j welds to (an earlier entry within
// the tolerance, or j itself); under fastLoad every entry keeps its own index.
void R_WeldImportPositions(const zxVec3 *positions, int numPositions, bool fastLoad, std::vector<int> &remap);
void R_WeldImportTexCoords(const zxVec2 *texCoords, int numTexCoords, bool fastLoad, std::vector<int> &remap);

// One emitted vertex: welded position and texture coordinate, colour and normal; vertices
// of one welded position are chained.
struct matchVert_t {
	matchVert_t *next;
	int v;
	int tv;
	byte color[4];
	zxVec3 normal;
};

// The triangles of one source part. Corners that match an emitted vertex exactly (position,
// texture coordinate, colour, and with normals a dot product above normalEpsilon) reuse it;
// the first vertex of a chain wins over later near-equal ones.
class zxImportTriangles {
public:
	zxImportTriangles(int numPositions, int numTriangles, bool useNormals, float normalEpsilon);
	~zxImportTriangles();
	zxImportTriangles(const zxImportTriangles &) = delete;
	zxImportTriangles &operator=(const zxImportTriangles &) = delete;

	void AddCorner(int v, int tv, const byte color[4], const zxVec3 &normal);
	int NumVerts() const { return numVerts; }
	int NumIndexes() const;
	const matchVert_t &Vert(int n) const { return table[n]; }
	// The surface with every emitted vertex at its welded position, normal and colour, and
	// cleared texture coordinates for the caller to fill; the caller owns it.
	srfTriangles_t *Finish(const zxVec3 *positions);

private:
	srfTriangles_t *tri;
	std::vector<matchVert_t> table;
	std::vector<matchVert_t *> hash;
	int numVerts;
	bool useNormals;
	float normalEpsilon;
};

// The part's surface becomes the geometry of model surface surfaceNum, or is merged with the
// geometry there; the model owns it from then on.
void R_MergeImportTriangles(zxRenderModelStatic *model, int surfaceNum, srfTriangles_t *tri);

#endif
