#ifndef NORV_TESTS_SUPPORT_STATICMODELS_H
#define NORV_TESTS_SUPPORT_STATICMODELS_H

// Static models built from positions and indexes, listed by the model manager for tests
// that need a model under a name.

#include <string>
#include <vector>

#include "framework/DeclManager.h"
#include "renderer/ModelManagerLocal.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"

namespace testsupport {

// One surface as given: its material, the vertex positions and the triangles' indexes.
struct modelSource_t {
	const zxMaterial *material;
	std::vector<zxVec3> positions;
	std::vector<int> indexes;
};

// A static model of these surfaces, as given: the indexes are not checked or cleaned up,
// so a fixture may hold the faults a reader of the model must survive. The bounds are
// those of the surfaces (the zero box when there are none).
inline zxRenderModelStatic *MakeStaticModel(const char *name, const std::vector<modelSource_t> &sources) {
	zxRenderModelStatic *model = new zxRenderModelStatic();
	model->InitEmpty(name);
	zxBounds bounds;
	bounds.Clear();
	for (size_t i = 0; i < sources.size(); i++) {
		const modelSource_t &source = sources[i];
		srfTriangles_t *tri = model->AllocSurfaceTriangles(static_cast<int>(source.positions.size()),
														   static_cast<int>(source.indexes.size()));
		tri->numVerts = static_cast<int>(source.positions.size());
		for (int v = 0; v < tri->numVerts; v++) {
			tri->verts[v].Clear();
			tri->verts[v].xyz = source.positions[v];
		}
		tri->numIndexes = static_cast<int>(source.indexes.size());
		for (int n = 0; n < tri->numIndexes; n++) {
			tri->indexes[n] = static_cast<glIndex_t>(source.indexes[n]);
		}
		R_BoundTriSurf(tri);
		bounds.AddBounds(tri->bounds);
		model->AddSurface(modelSurface_t{ static_cast<int>(i), source.material, tri });
	}
	if (bounds.IsCleared()) {
		bounds.Zero();
	}
	model->SetBounds(bounds);
	return model;
}

// Lists the model under its name; the model manager owns it from then on.
inline zxRenderModelStatic *AddStaticModel(const char *name, const std::vector<modelSource_t> &sources) {
	zxRenderModelStatic *model = MakeStaticModel(name, sources);
	renderModelManager->AddModel(model);
	return model;
}

// The names the model manager lists, in order.
inline std::vector<std::string> ListedModelNames() {
	std::vector<std::string> names;
	for (int i = 0; i < localModelManager.models.Num(); i++) {
		names.push_back(localModelManager.models[i]->Name());
	}
	return names;
}

// The model manager where the renderer is not started, for as long as this lives: the
// triangle allocators, and the default material (found in the running declarations) for
// the default cube of a model that does not load. At the end every listed model is freed.
class zxModelsWithoutRenderer {
public:
	zxModelsWithoutRenderer() {
		R_InitTriSurfData();
		ownsMaterial = !tr.defaultMaterial;
		FindDefaultMaterial();
	}
	// Again after the declarations restart.
	void FindDefaultMaterial() {
		if (ownsMaterial) {
			tr.defaultMaterial = declManager->FindMaterial("_default");
		}
	}
	~zxModelsWithoutRenderer() {
		renderModelManager->Shutdown();
		R_ShutdownTriSurfData();
		if (ownsMaterial) {
			tr.defaultMaterial = nullptr;
		}
	}
	zxModelsWithoutRenderer(const zxModelsWithoutRenderer &) = delete;
	zxModelsWithoutRenderer &operator=(const zxModelsWithoutRenderer &) = delete;

private:
	bool ownsMaterial = false;
};

} // namespace testsupport

#endif
