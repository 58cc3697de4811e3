// LightWave objects to model surfaces: the loader of the static model, its conversion of the
// first layer through the shared welding, emission and merging, and the conversion of an
// object to ASE records. Positions and normals swap their second and third axes.

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelImport.h"
#include "renderer/ModelLWO.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"

namespace {

const unsigned int ID_TXUV = LWID_('T', 'X', 'U', 'V');
const unsigned int ID_RGBA = LWID_('R', 'G', 'B', 'A');

// A colour channel of 0..1 as a byte, truncated; values outside the range are held at its ends.
byte ColorByte(float value) {
	// Truncation means 0.5 becomes 127.5 and then 127; only a value that scales to 255 or more
	// gives 255.
	const float scaled = value * 255.0f;
	// Written as a negated comparison so that NaN also ends up as 0, because it fails every
	// ordered comparison and would otherwise reach the cast.
	if (!(scaled > 0.0f)) {
		return 0;
	}
	return scaled >= 255.0f ? 255 : static_cast<byte>(scaled);
}

// Turns (1, 2, 3) into (1, 3, 2). Exchanging two axes mirrors the space, so a triangle whose
// corners keep their order winds the other way; both conversions below keep that order.
zxVec3 Swapped(const float v[3]) {
	return zxVec3(v[0], v[2], v[1]);
}

// The texture coordinates of every TXUV map of the layer, one after another; each map's
// offset records where its own start. Empty when the layer has none.
std::vector<zxVec2> LayerTexCoords(const lwLayer *layer) {
	std::vector<zxVec2> texCoords;
	for (lwVMap *vm = layer->vmap; vm; vm = vm->next) {
		if (vm->type != ID_TXUV) {
			continue;
		}
		vm->offset = static_cast<int>(texCoords.size());
		for (int k = 0; k < vm->nverts; k++) {
			// A component that the map's dimension doesn't cover reads as 0 instead of indexing
			// past the entry. The second coordinate is then flipped, so 0.25 is stored as 0.75 and
			// a missing one as 1.
			const float u = vm->dim > 0 ? vm->val[k][0] : 0.0f;
			const float v = vm->dim > 1 ? vm->val[k][1] : 0.0f;
			texCoords.emplace_back(u, 1.0f - v);
		}
	}
	return texCoords;
}

// What the vertex maps of a corner (its point's, then its polygon vertex's) give it: the
// texture coordinate entry (map offset included) and the colour; later entries win.
void ApplyVertexMaps(const lwVMapPt *vm, int nvmaps, int &texCoord, byte color[4]) {
	for (int i = 0; i < nvmaps; i++) {
		const lwVMap *map = vm[i].vmap;
		if (map->type == ID_TXUV) {
			texCoord = vm[i].index + map->offset;
		} else if (map->type == ID_RGBA) {
			// Channels beyond the map's dimension keep what they had: a three-component map
			// replaces red, green and blue and leaves alpha alone.
			for (int c = 0; c < 4 && c < map->dim; c++) {
				color[c] = ColorByte(map->val[vm[i].index][c]);
			}
		}
	}
}

void SurfaceColor(const lwSurface *surf, byte color[4]) {
	for (int c = 0; c < 3; c++) {
		color[c] = ColorByte(surf->color.rgb[c]);
	}
	color[3] = 255;
}

// The texture coordinate entry and colour of corner k of a polygon of the layer.
void CornerMaps(const lwLayer *layer, const lwPolygon &pol, int k, const lwSurface *surf, int &texCoord, byte color[4]) {
	const lwPolVert &pv = pol.v[k];
	const lwPoint &pt = layer->point.pt[pv.index];
	texCoord = 0;
	SurfaceColor(surf, color);
	ApplyVertexMaps(pt.vm, pt.nvmaps, texCoord, color);
	ApplyVertexMaps(pv.vm, pv.nvmaps, texCoord, color);
}

} // namespace

bool zxRenderModelStatic::LoadLWO(const char *fileName) {
	unsigned int failID = 0;
	int failPos = 0;
	lwObject *lwo = lwGetObject(fileName, &failID, &failPos);
	if (lwo == nullptr) {
		return false;
	}
	// An exception from the conversion would pass by the normal free below, so the object is
	// released here before the exception goes on to the caller.
	try {
		ConvertLWOToModelSurfaces(lwo);
	} catch (...) {
		lwFreeObject(lwo);
		throw;
	}
	lwFreeObject(lwo);
	return true;
}

bool zxRenderModelStatic::ConvertLWOToModelSurfaces(const lwObject *lwo) {
	if (lwo == nullptr || lwo->surf == nullptr) {
		return false;
	}
	timeStamp = lwo->timeStamp;

	// One entry per surface, in list order. The conversion loop below walks the same list and
	// looks its target up by surfaceNum, so the two walks must stay in step.
	std::vector<int> mergeTo;
	for (const lwSurface *surf = lwo->surf; surf; surf = surf->next) {
		mergeTo.push_back(R_ImportSurfaceForMaterial(this, declManager->FindMaterial(surf->name ? surf->name : "", true)));
	}

	// Only the first layer is converted.
	const lwLayer *layer = lwo->layer;
	if (layer == nullptr || layer->point.count <= 0) {
		common->Warning("ConvertLWOToModelSurfaces: model '%s' has bad or missing vertex data", name.c_str());
		return false;
	}
	std::vector<zxVec3> positions(static_cast<size_t>(layer->point.count));
	for (int j = 0; j < layer->point.count; j++) {
		positions[j] = Swapped(layer->point.pt[j].pos);
	}
	std::vector<zxVec2> texCoords = LayerTexCoords(layer);
	if (texCoords.empty()) {
		common->Warning("ConvertLWOToModelSurfaces: model '%s' has bad or missing uv data", name.c_str());
		texCoords.emplace_back(0.0f, 0.0f);
	}

	std::vector<int> vRemap;
	std::vector<int> tvRemap;
	// Both tables are indexed by the original position or coordinate number, so corners must go
	// through them before being added to a part.
	R_WeldImportPositions(positions.data(), static_cast<int>(positions.size()), fastLoad, vRemap);
	R_WeldImportTexCoords(texCoords.data(), static_cast<int>(texCoords.size()), fastLoad, tvRemap);

	const lwPolygonList &polygons = layer->polygon;
	int surfaceNum = 0;
	for (const lwSurface *surf = lwo->surf; surf; surf = surf->next, surfaceNum++) {
		const zxMaterial *material = declManager->FindMaterial(surf->name ? surf->name : "", true);
		// A material with a non-empty render bump string turns normals off for this part.
		const bool useNormals = !(material && material->GetRenderBump()[0] != '\0');
		const float normalEpsilon = fastLoad ? 1.0f : 1.0f - r_slopNormal.GetFloat();
		// The part is sized for the whole polygon list, because each polygon adds at most one
		// triangle and a surface may own them all.
		zxImportTriangles part(static_cast<int>(positions.size()), polygons.count, useNormals, normalEpsilon);
		for (int j = 0; j < polygons.count; j++) {
			const lwPolygon &pol = polygons.pol[j];
			// Surfaces are matched by pointer, so the polygons' tag indices must already have been
			// resolved to surfaces of this object.
			if (pol.surf != surf) {
				continue;
			}
			// Points and two-vertex lines are dropped here as well as larger polygons; the rest of
			// the surface still converts.
			if (pol.nverts != 3) {
				common->Warning("ConvertLWOToModelSurfaces: model %s has too many verts for a poly! Make sure you triplet it down",
								name.c_str());
				continue;
			}
			for (int k = 0; k < 3; k++) {
				zxVec3 normal = Swapped(pol.v[k].norm);
				normal.FixDegenerateNormal();
				int texCoord;
				byte color[4];
				CornerMaps(layer, pol, k, surf, texCoord, color);
				part.AddCorner(vRemap[pol.v[k].index], tvRemap[texCoord], color, normal);
			}
		}
		// Three corners per polygon is the upper limit for indexes and vertices alike: 10 polygons
		// allow 30 of each.
		if (part.NumIndexes() > polygons.count * 3) {
			common->Error("ConvertLWOToModelSurfaces: index miscount in LWO file %s", name.c_str());
		}
		if (part.NumVerts() > polygons.count * 3) {
			common->Error("ConvertLWOToModelSurfaces: vertex miscount in LWO file %s", name.c_str());
		}
		srfTriangles_t *tri = part.Finish(positions.data());
		// The part carries only coordinate numbers, so the actual values are filled in here,
		// before the triangles are merged into their target surface.
		for (int n = 0; n < tri->numVerts; n++) {
			tri->verts[n].st = texCoords[part.Vert(n).tv];
		}
		R_MergeImportTriangles(this, mergeTo[surfaceNum], tri);
	}
	return true;
}

// Unlike the conversion above, nothing is welded or merged: each surface becomes one material and
// one object, and the mesh keeps the layer's own numbering. The caller receives the new model, or
// null for a null object.
aseModel_t *zxRenderModelStatic::ConvertLWOToASE(const lwObject *obj, const char *fileName) {
	if (obj == nullptr) {
		return nullptr;
	}
	aseModel_t *ase = ASE_NewModel();
	ase->timeStamp = obj->timeStamp;
	ase->objects.Resize(std::max(obj->nlayers, 1), 32);

	const lwLayer *layer = obj->layer;
	int materialRef = 0;
	for (const lwSurface *surf = obj->surf; surf; surf = surf->next, materialRef++) {
		aseMaterial_t *material = ASE_NewMaterial();
		// Longer names are cut to what the record holds.
		strncpy(material->name, surf->name ? surf->name : "", sizeof(material->name) - 1);
		// strncpy writes no terminator when the name fills the space it is given.
		material->name[sizeof(material->name) - 1] = '\0';
		ase->materials.Append(material);
		aseObject_t *object = ASE_NewObject();
		object->materialRef = materialRef;
		ase->objects.Append(object);
		// The object is already appended at this point, so materials and objects stay paired by
		// index even when there is no geometry.
		if (layer == nullptr) {
			common->Warning("ConvertLWOToASE: model '%s' has bad or missing vertex data", name.c_str());
			continue;
		}

		aseMesh_t &mesh = object->mesh;
		if (layer->point.count <= 0) {
			common->Warning("ConvertLWOToASE: model '%s' has bad or missing vertex data", name.c_str());
		}
		// Every object gets the full point list, used or not, which lets its faces store the
		// layer's point indices unchanged.
		mesh.numVertexes = std::max(layer->point.count, 0);
		mesh.vertexes = static_cast<zxVec3 *>(Mem_ClearedAlloc(std::max(mesh.numVertexes, 1) * static_cast<int>(sizeof(zxVec3))));
		for (int j = 0; j < mesh.numVertexes; j++) {
			mesh.vertexes[j] = Swapped(layer->point.pt[j].pos);
		}
		std::vector<zxVec2> texCoords = LayerTexCoords(layer);
		if (texCoords.empty()) {
			common->Warning("ConvertLWOToASE: model '%s' has bad or missing uv data", fileName);
			texCoords.emplace_back(0.0f, 0.0f);
		}
		mesh.numTVertexes = static_cast<int>(texCoords.size());
		mesh.tvertexes = static_cast<zxVec2 *>(Mem_Alloc(mesh.numTVertexes * static_cast<int>(sizeof(zxVec2))));
		memcpy(mesh.tvertexes, texCoords.data(), texCoords.size() * sizeof(zxVec2));
		mesh.normalsParsed = true;
		mesh.colorsParsed = true;

		const lwPolygonList &polygons = layer->polygon;
		// Room for every polygon of the layer, since the number belonging to this surface is known
		// only after the loop; the array is trimmed afterwards.
		mesh.faces = static_cast<aseFace_t *>(Mem_ClearedAlloc(std::max(polygons.count, 1) * static_cast<int>(sizeof(aseFace_t))));
		int numFaces = 0;
		for (int j = 0; j < polygons.count; j++) {
			const lwPolygon &pol = polygons.pol[j];
			if (pol.surf != surf) {
				continue;
			}
			if (pol.nverts != 3) {
				common->Warning("ConvertLWOToASE: model %s has too many verts for a poly! Make sure you triplet it down", fileName);
				continue;
			}
			aseFace_t &face = mesh.faces[numFaces++];
			face.faceNormal = Swapped(pol.norm);
			for (int k = 0; k < 3; k++) {
				face.vertexNum[k] = pol.v[k].index;
				face.vertexNormals[k] = Swapped(pol.v[k].norm);
				// The coordinate entry and the colour are written straight into the face, with the
				// entry counting across all of the layer's TXUV maps.
				CornerMaps(layer, pol, k, surf, face.tVertexNum[k], face.vertexColors[k]);
			}
		}
		// The faces written, in an array of exactly that many.
		aseFace_t *faces = static_cast<aseFace_t *>(Mem_Alloc(std::max(numFaces, 1) * static_cast<int>(sizeof(aseFace_t))));
		// With no faces this copies nothing, and the mesh still owns a one-element array with a
		// count of 0.
		memcpy(faces, mesh.faces, static_cast<size_t>(numFaces) * sizeof(aseFace_t));
		Mem_Free(mesh.faces);
		mesh.faces = faces;
		mesh.numFaces = numFaces;
		// Each face holds its position and coordinate indices together, so the two counts are
		// equal.
		mesh.numTVFaces = numFaces;
	}
	return ase;
}
