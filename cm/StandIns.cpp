// The collision model's stand-ins; see StandIns.h for what replaces each.

#include "cm/StandIns.h"

#include "zxlib/Str.h"

namespace cmStandIns {

namespace {
// Looks up materials and render models in two maps that own them, with every name first lowercased
// and null read as an empty name. Register calls copy the caller's data in, and lookups in the
// maps hand out plain pointers that last until that entry is replaced or the map is cleared. A
// model lays each surface's vertices out in its own arrays and points its triangle records into
// them.
std::string Key(const char *name) {
	zxStr lowered = name ? name : "";
	lowered.ToLower();
	return lowered.c_str();
}
} // namespace

static zxDeclManager materialsLocal;
zxDeclManager *declManager = &materialsLocal;
static zxRenderModelManager renderModelsLocal;
zxRenderModelManager *renderModelManager = &renderModelsLocal;

const zxMaterial *zxDeclManager::FindMaterial(const char *name, bool makeDefault) {
	const std::string key = Key(name);
	auto found = materials.find(key);
	if (found != materials.end()) {
		return found->second.get();
	}
	if (!makeDefault) {
		return nullptr;
	}
	// The default is stored under the key, so a second lookup of the same unknown name returns the
	// same material, and a later call with makeDefault false finds it too.
	std::unique_ptr<zxMaterial> made(new zxMaterial(name ? name : "", CONTENTS_SOLID, 0, MF_DEFAULTED));
	const zxMaterial *result = made.get();
	materials[key] = std::move(made);
	return result;
}

void zxDeclManager::RegisterMaterial(const zxMaterial &material) {
	materials[Key(material.GetName())].reset(new zxMaterial(material));
}

void zxDeclManager::Clear() {
	materials.clear();
}

zxRenderModel::zxRenderModel(const std::vector<surface_t> &given) {
	bounds.Clear();
	const size_t count = given.size();
	// All arrays get their final size first, because geometry keeps the address of triangles[i]
	// and growing the vector later could move it.
	surfaces.resize(count);
	triangles.resize(count);
	verts.resize(count);
	indexes.resize(count);
	for (size_t i = 0; i < count; i++) {
		for (const zxVec3 &p : given[i].positions) {
			zxDrawVert v;
			v.Clear();
			v.xyz = p;
			verts[i].push_back(v);
			bounds.AddPoint(p);
		}
		indexes[i] = given[i].indexes;
		triangles[i].numVerts = static_cast<int>(verts[i].size());
		// Taken after the last push_back, which could have moved the vertices.
		triangles[i].verts = verts[i].data();
		triangles[i].numIndexes = static_cast<int>(indexes[i].size());
		triangles[i].indexes = indexes[i].data();
		surfaces[i].id = static_cast<int>(i);
		surfaces[i].shader = given[i].material;
		surfaces[i].geometry = &triangles[i];
	}
	if (bounds.IsCleared()) {
		bounds.Zero();
	}
}

zxRenderModel *zxRenderModelManager::CheckModel(const char *modelName) {
	auto found = models.find(Key(modelName));
	return found != models.end() ? found->second.get() : nullptr;
}

zxRenderModel *zxRenderModelManager::FindModel(const char *modelName) {
	zxRenderModel *model = CheckModel(modelName);
	if (model) {
		return model;
	}
	if (!defaultModel) {
		defaultModel.reset(new zxRenderModel({}));
	}
	return defaultModel.get();
}

void zxRenderModelManager::RegisterModel(const char *modelName, const std::vector<zxRenderModel::surface_t> &surfaces) {
	models[Key(modelName)].reset(new zxRenderModel(surfaces));
}

void zxRenderModelManager::Clear() {
	models.clear();
}

} // namespace cmStandIns
