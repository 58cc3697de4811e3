// Overlays: whole triangles of a model's base surfaces picked by two texture-axis planes,
// kept as vertex numbers with their coordinates, at most sixteen surfaces a material, and
// rebuilt onto every new instantiation of the model.

#include "renderer/ModelOverlay.h"

#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "zxlib/Heap.h"

// Records which triangles of a model an overlay covers, and later turns the records into drawable
// surfaces. CreateOverlay stores base vertex numbers and texture coordinates by material, but no
// positions. AddOverlaySurfacesToModel takes the positions from the instantiated model, so the
// marks follow its pose, and writes one surface with a negative id for each material. Records
// whose base surface has gone or whose vertex numbers no longer fit are dropped on the way. The
// overlay owns the records, while the surfaces built from them belong to the model.
zxRenderModelOverlay::zxRenderModelOverlay() {
	materials.SetGranularity(16);
}

zxRenderModelOverlay::~zxRenderModelOverlay() {
	for (int k = 0; k < materials.Num(); k++) {
		for (int i = 0; i < materials[k]->surfaces.Num(); i++) {
			// The lists hold plain pointers, so each surface is freed by hand; surfaces come from
			// Mem_Alloc and materials from new, and each goes back the same way.
			FreeSurface(materials[k]->surfaces[i]);
		}
		delete materials[k];
	}
	materials.Clear();
}

zxRenderModelOverlay *zxRenderModelOverlay::Alloc() {
	return new zxRenderModelOverlay;
}

void zxRenderModelOverlay::Free(zxRenderModelOverlay *overlay) {
	delete overlay;
}

void zxRenderModelOverlay::FreeSurface(overlaySurface_t *surface) {
	if (surface == nullptr) {
		return;
	}
	// The two arrays go first, because their pointers live in the block freed last.
	Mem_Free(surface->verts);
	Mem_Free(surface->indexes);
	Mem_Free(surface);
}

void zxRenderModelOverlay::CreateOverlay(const zxRenderModel *model, const zxPlane localTextureAxis[2],
										 const zxMaterial *material) {
	if (model == nullptr) {
		return;
	}
	// Scratch for the largest surface, on the heap whatever its size.
	int maxVerts = 0;
	int maxIndexes = 0;
	for (int i = 0; i < model->NumSurfaces(); i++) {
		const srfTriangles_t *tri = model->Surface(i)->geometry;
		if (tri != nullptr) {
			maxVerts = tri->numVerts > maxVerts ? tri->numVerts : maxVerts;
			maxIndexes = tri->numIndexes > maxIndexes ? tri->numIndexes : maxIndexes;
		}
	}
	std::vector<overlayVertex_t> overlayVerts;
	std::vector<glIndex_t> overlayIndexes;
	overlayVerts.reserve(maxVerts);
	overlayIndexes.reserve(maxIndexes);
	std::vector<byte> cullBits(maxVerts);
	std::vector<zxVec2> texCoords(maxVerts);
	std::vector<int> remap(maxVerts);

	// Only base surfaces are projected onto, so an overlay never lands on another overlay.
	for (int s = 0; s < model->NumBaseSurfaces(); s++) {
		const modelSurface_t *surf = model->Surface(s);
		const srfTriangles_t *tri = surf->geometry;
		if (tri == nullptr || surf->shader == nullptr || !surf->shader->AllowOverlays()) {
			continue;
		}
		bool outside = false;
		for (int k = 0; k < 2; k++) {
			const float d = tri->bounds.PlaneDistance(localTextureAxis[k]);
			// The overlay covers 0 to 1 along both axes, so a surface whose bounds lie outside
			// that range on either axis is skipped before any per-vertex work.
			outside = outside || d < 0.0f || d > 1.0f;
		}
		if (outside) {
			continue;
		}
		SIMDProcessor->OverlayPointCull(cullBits.data(), texCoords.data(), localTextureAxis, tri->verts, tri->numVerts);
		// Vertex numbers are local to a surface, so the map starts again at -1 (not used yet) for
		// each one.
		std::fill(remap.begin(), remap.begin() + tri->numVerts, -1);
		overlayVerts.clear();
		overlayIndexes.clear();
		for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
			const int v[3] = { tri->indexes[i], tri->indexes[i + 1], tri->indexes[i + 2] };
			// Each bit marks a side the vertex lies beyond. A triangle goes only if all three
			// corners share one: bits 1, 1, 3 give 1 and it is dropped, while 1, 2, 1 give 0 and
			// it stays.
			if (cullBits[v[0]] & cullBits[v[1]] & cullBits[v[2]]) {
				continue;
			}
			// No finer clipping: a triangle that touches the overlay is kept whole.
			for (const int vertexNum : v) {
				// A shared vertex is stored once. Triangles 7, 9, 12 and 12, 9, 20 store vertices
				// 7, 9, 12, 20 and indexes 0, 1, 2, 2, 1, 3.
				if (remap[vertexNum] == -1) {
					remap[vertexNum] = static_cast<int>(overlayVerts.size());
					overlayVerts.push_back(
						overlayVertex_t{ vertexNum, { texCoords[vertexNum].x, texCoords[vertexNum].y } });
				}
				overlayIndexes.push_back(remap[vertexNum]);
			}
		}
		if (overlayIndexes.empty()) {
			continue;
		}
		// Raw memory without a constructor, so every field has to be set below. FreeSurface
		// releases all three blocks.
		overlaySurface_t *os = static_cast<overlaySurface_t *>(Mem_Alloc(sizeof(overlaySurface_t)));
		os->surfaceNum = s;
		os->surfaceId = surf->id;
		os->numVerts = static_cast<int>(overlayVerts.size());
		os->verts = static_cast<overlayVertex_t *>(Mem_Alloc(os->numVerts * static_cast<int>(sizeof(overlayVertex_t))));
		memcpy(os->verts, overlayVerts.data(), os->numVerts * sizeof(overlayVertex_t));
		os->numIndexes = static_cast<int>(overlayIndexes.size());
		os->indexes = static_cast<glIndex_t *>(Mem_Alloc(os->numIndexes * static_cast<int>(sizeof(glIndex_t))));
		memcpy(os->indexes, overlayIndexes.data(), os->numIndexes * sizeof(glIndex_t));

		overlayMaterial_t *mat = nullptr;
		for (int k = 0; k < materials.Num() && mat == nullptr; k++) {
			if (materials[k]->material == material) {
				mat = materials[k];
			}
		}
		if (mat == nullptr) {
			mat = new overlayMaterial_t;
			mat->material = material;
			materials.Append(mat);
		}
		mat->surfaces.Append(os);
	}

	for (int k = 0; k < materials.Num(); k++) {
		// One call adds a surface for each base surface it hits, so a mark across three uses three
		// of the places. New ones go to the end, so with 18 surfaces the two at the front are
		// freed.
		while (materials[k]->surfaces.Num() > MAX_OVERLAY_SURFACES) {
			FreeSurface(materials[k]->surfaces[0]);
			materials[k]->surfaces.RemoveIndex(0);
		}
	}
}

void zxRenderModelOverlay::AddOverlaySurfacesToModel(zxRenderModel *baseModel) {
	if (baseModel == nullptr || baseModel->IsDefaultModel() || baseModel->NumSurfaces() == 0) {
		return;
	}
	if (baseModel->IsDynamicModel() != DM_STATIC) {
		common->Error("zxRenderModelOverlay::AddOverlaySurfacesToModel: baseModel is not a static model");
	}
	// The cast relies on the DM_STATIC test just above.
	zxRenderModelStatic *model = static_cast<zxRenderModelStatic *>(baseModel);
	model->overlaysAdded = 0;
	// A reused instance may still carry surfaces from earlier overlays; with no materials left
	// nothing below would replace them, so they are removed here.
	if (materials.Num() == 0) {
		model->DeleteSurfacesWithNegativeId();
		return;
	}
	for (int k = 0; k < materials.Num(); k++) {
		overlayMaterial_t *mat = materials[k];
		int totalVerts = 0;
		int totalIndexes = 0;
		for (int i = 0; i < mat->surfaces.Num(); i++) {
			totalVerts += mat->surfaces[i]->numVerts;
			totalIndexes += mat->surfaces[i]->numIndexes;
		}
		// Material 0 gets id -1 and material 3 gets -4. The same id finds the surface again on a
		// reused instance, so it is refilled and not appended twice.
		const int id = -1 - k;
		int surfaceNum = 0;
		if (!model->FindSurfaceWithId(id, surfaceNum)) {
			surfaceNum = model->NumSurfaces();
			model->surfaces.Append(modelSurface_t{ id, mat->material, nullptr });
		}
		srfTriangles_t *tri = model->surfaces[surfaceNum].geometry;
		// The counts are those of the last rebuild, so geometry is reused only if that one was at
		// least as large as this one needs.
		if (tri == nullptr || tri->numVerts < totalVerts || tri->numIndexes < totalIndexes) {
			if (tri != nullptr) {
				R_FreeStaticTriSurf(tri);
			}
			tri = R_AllocStaticTriSurf();
			R_AllocStaticTriSurfVerts(tri, totalVerts);
			R_AllocStaticTriSurfIndexes(tri, totalIndexes);
			// Only position and texture coordinates are written below, so the other vertex fields
			// must start out as zero.
			memset(tri->verts, 0, totalVerts * sizeof(zxDrawVert));
			model->surfaces[surfaceNum].geometry = tri;
		} else {
			// The vertices are about to be rewritten in place, so cached copies of the old ones
			// have to go.
			R_FreeStaticTriSurfVertexCaches(tri);
		}

		int numVerts = 0;
		int numIndexes = 0;
		for (int i = 0; i < mat->surfaces.Num(); i++) {
			overlaySurface_t *os = mat->surfaces[i];
			const int numBase = model->NumBaseSurfaces();
			// The stored number is only a hint; the id decides. If the surface has moved, it is
			// looked up by id and the number is updated for next time.
			if (os->surfaceNum >= numBase || model->Surface(os->surfaceNum)->id != os->surfaceId) {
				int found = 0;
				if (!model->FindSurfaceWithId(os->surfaceId, found) || found >= numBase) {
					// Its base surface is gone.
					FreeSurface(os);
					// Stepping back makes the loop visit the same slot again: after removing slot
					// 2, the former slot 3 is there and would otherwise be skipped.
					mat->surfaces.RemoveIndex(i--);
					continue;
				}
				os->surfaceNum = found;
			}
			const srfTriangles_t *baseTri = model->Surface(os->surfaceNum)->geometry;
			if (baseTri == nullptr) {
				// The base surface exists but has no geometry now; the record is kept for a later
				// instantiation.
				continue;
			}
			// All vertex numbers are checked before anything from this record is written, since
			// they index the base vertices directly.
			for (int j = 0; j < os->numVerts; j++) {
				if (os->verts[j].vertexNum < 0 || os->verts[j].vertexNum >= baseTri->numVerts) {
					common->Warning("zxRenderModelOverlay::AddOverlaySurfacesToModel: overlay vertex out of range.  "
									"Model has probably changed since generating the overlay.");
					FreeSurface(os);
					mat->surfaces.RemoveIndex(i);
					// The materials not rebuilt lose their stale surfaces too, so that the
					// count of added surfaces stays true.
					for (int later = k; later < materials.Num(); later++) {
						model->DeleteSurfaceWithId(-1 - later);
					}
					return;
				}
			}
			for (int j = 0; j < os->numIndexes; j++) {
				// Indexes count from the record's own first vertex, so they are shifted by the
				// vertices already written: after a record of 4 vertices, index 0 becomes 4.
				tri->indexes[numIndexes + j] = numVerts + os->indexes[j];
			}
			numIndexes += os->numIndexes;
			for (int j = 0; j < os->numVerts; j++) {
				zxDrawVert &dv = tri->verts[numVerts + j];
				dv.xyz = baseTri->verts[os->verts[j].vertexNum].xyz;
				dv.st.Set(os->verts[j].st[0], os->verts[j].st[1]);
			}
			numVerts += os->numVerts;
		}
		// The totals were an upper bound. Dropped or skipped records leave the real counts
		// smaller, and only these are used.
		tri->numVerts = numVerts;
		tri->numIndexes = numIndexes;
		R_BoundTriSurf(tri);
		model->overlaysAdded++;
	}
}

void zxRenderModelOverlay::RemoveOverlaySurfacesFromModel(zxRenderModel *baseModel) {
	if (baseModel == nullptr || baseModel->IsDynamicModel() != DM_STATIC) {
		return;
	}
	zxRenderModelStatic *model = static_cast<zxRenderModelStatic *>(baseModel);
	// Overlay surfaces are the ones with negative ids, so this takes them all off and leaves the
	// base surfaces alone.
	model->DeleteSurfacesWithNegativeId();
	model->overlaysAdded = 0;
}
