// Particle systems as models, and the emission loop they share with particles thrown off
// surfaces.

#include <vector>

#include "framework/DeclManager.h"
#include "framework/DeclParticle.h"
#include "renderer/ModelProcedural.h"
#include "renderer/RenderLocal.h"

// [SECTION] The emission loop

int R_EmitStageParticles(const zxParticleStage *stage, particleGen_t *g, int count, int viewTime,
						 zxDrawVert *verts, const std::function<void(particleGen_t *)> &place) {
	const renderEntity_t *ent = g->renderEnt;
	// Ages are in milliseconds while the shader parms and timeOffset hold seconds, hence the
	// factors of 1000.
	const int stageAge = static_cast<int>(static_cast<float>(viewTime) + ent->shaderParms[SHADERPARM_TIMEOFFSET] * 1000.0f -
										  stage->timeOffset * 1000.0f);
	// cycleMsec must not be zero. The model skips such stages before it calls in.
	const int stageCycle = stageAge / stage->cycleMsec;
	// The particles of this cycle and of the last one (still alive when bunched) draw from
	// streams that depend only on their cycle, so every view sees the same particles.
	const int diversity = static_cast<int>(32767.0f * ent->shaderParms[SHADERPARM_DIVERSITY]);
	// The shift and mask keep the low five bits of the cycle, so for one diversity the seeds
	// repeat after 32 cycles.
	zxRandom steppingRandom((((unsigned)stageCycle << 10) & 32767) ^ diversity);
	zxRandom steppingRandom2((((unsigned)(stageCycle - 1) << 10) & 32767) ^ diversity);
	const float stopTime = ent->shaderParms[SHADERPARM_PARTICLE_STOPTIME];

	int numVerts = 0;
	for (int index = 0; index < count; index++) {
		g->index = index;
		// Both streams step before any test can skip the particle, so its random numbers depend on
		// its index and not on which others were dropped.
		steppingRandom.RandomInt();
		steppingRandom2.RandomInt();

		// With spawnBunching 1, a life of 2 seconds and 4 particles, index 2 starts 2000 * 2 / 4 =
		// 1000 ms into the cycle.
		const int bunchOffset =
			static_cast<int>(stage->spawnBunching * (stage->particleLife * 1000.0f) * index / count);
		const int particleAge = stageAge - bunchOffset;
		const int particleCycle = particleAge / stage->cycleMsec;
		// Division truncates toward zero, so an age between -cycleMsec and 0 still gives cycle 0
		// here. Its negative frac drops it further down.
		if (particleCycle < 0) {
			continue;
		}
		if (stage->cycles != 0.0f && particleCycle >= stage->cycles) {
			continue;
		}
		// With cycleMsec 2000, stageAge 2100 and an offset of 500, the age is 1600: cycle 0 while
		// the stage is in cycle 1, so the particle keeps the older stream it was born with.
		g->random = particleCycle == stageCycle ? steppingRandom : steppingRandom2;
		const int inCycleTime = particleAge - particleCycle * stage->cycleMsec;
		if (stopTime != 0.0f && viewTime - inCycleTime >= stopTime * 1000.0f) {
			// Started after the stop: particles already in flight finish.
			continue;
		}
		g->frac = static_cast<float>(inCycleTime) / (stage->particleLife * 1000.0f);
		// Written as a negated range test so that a NaN, as from 0 / 0 with a zero particleLife,
		// is dropped too.
		if (!(g->frac >= 0.0f && g->frac <= 1.0f)) {
			continue;
		}
		if (place) {
			place(g);
		}
		// Copied after place has run, so numbers that place draws from g->random are already used
		// up in the copy.
		g->originalRandom = g->random;
		g->age = g->frac * stage->particleLife;
		numVerts += stage->CreateParticle(g, verts + numVerts);
	}
	return numVerts;
}

// Expects four vertices a quad, so numVerts must be a multiple of 4. The second quad, v = 4, gives
// the triangles 4 6 7 and 4 7 5.
int R_ParticleQuadIndexes(glIndex_t *indexes, int numVerts) {
	int numIndexes = 0;
	for (int v = 0; v < numVerts; v += 4) {
		glIndex_t *ix = indexes + numIndexes;
		ix[0] = v;
		ix[1] = v + 2;
		ix[2] = v + 3;
		ix[3] = v;
		ix[4] = v + 3;
		ix[5] = v + 1;
		numIndexes += 6;
	}
	return numIndexes;
}

// [SECTION] The model

namespace {

// The snapshot remembers each stage surface's room, so a declaration reloaded with more
// particles gets a new surface rather than writes past the old one.
class zxParticleSnapshot : public zxRenderModelStatic {
public:
	std::vector<int> quadRoom; // by surface id
};

} // namespace

void zxRenderModelPrt::InitFromFile(const char *fileName) {
	InitEmpty(fileName);
	particleSystem = static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, fileName));
}

void zxRenderModelPrt::TouchData() {
	particleSystem = static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, name.c_str()));
}

zxBounds zxRenderModelPrt::Bounds(const renderEntity_t *entity) const {
	if (particleSystem == nullptr) {
		zxBounds none;
		none.Zero();
		return none;
	}
	return particleSystem->bounds;
}

float zxRenderModelPrt::DepthHack() const {
	return particleSystem != nullptr ? particleSystem->depthHack : 0.0f;
}

int zxRenderModelPrt::Memory() const {
	int total = zxRenderModelStatic::Memory();
	if (particleSystem != nullptr) {
		total += static_cast<int>(sizeof(zxDeclParticle)) +
				 particleSystem->stages.Num() * static_cast<int>(sizeof(zxParticleStage *));
	}
	return total;
}

zxRenderModel *zxRenderModelPrt::InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
														  zxRenderModel *cachedModel) {
	// Stays null unless the cached snapshot can be reused. This method owns cachedModel from here
	// on: it is either refilled and returned or deleted, so the caller must go on with the
	// returned pointer alone.
	zxParticleSnapshot *model = nullptr;
	if (cachedModel != nullptr) {
		if (!r_useCachedDynamicModels.GetBool()) {
			delete cachedModel;
		} else if (entity != nullptr && view != nullptr && !r_skipParticles.GetBool()) {
			// A cached model of another class has no quadRoom and cannot be refilled, so it is
			// deleted and a new snapshot is made below.
			model = dynamic_cast<zxParticleSnapshot *>(cachedModel);
			if (model == nullptr) {
				delete cachedModel;
			}
		} else {
			delete cachedModel;
			return nullptr;
		}
	}
	if (entity == nullptr || view == nullptr || r_skipParticles.GetBool() || particleSystem == nullptr) {
		delete model;
		return nullptr;
	}
	if (model == nullptr) {
		model = new zxParticleSnapshot;
		model->InitEmpty("_ParametricParticle_Snapshot_");
	}

	particleGen_t g;
	g.index = 0;
	g.frac = 0.0f;
	g.age = 0.0f;
	g.animationFrameFrac = 0.0f;
	g.renderEnt = entity;
	g.renderView = &view->renderView;
	// Zero origin and identity axis put the particles in the model's own space. One g serves all
	// stages, as the emission loop sets index, frac, age and random anew for each particle.
	g.origin.Zero();
	g.axis.Identity();

	const int numStages = particleSystem->stages.Num();
	if (static_cast<int>(model->quadRoom.size()) < numStages) {
		model->quadRoom.resize(numStages, 0);
	}
	for (int stageNum = 0; stageNum < numStages; stageNum++) {
		const zxParticleStage *stage = particleSystem->stages[stageNum];
		if (stage->material == nullptr || stage->cycleMsec == 0) {
			continue;
		}
		// A reused snapshot may still hold this stage's surface from before it was hidden.
		if (stage->hidden) {
			model->DeleteSurfaceWithId(stageNum);
			continue;
		}
		// The most the stage can emit at once. 10 particles of 2 quads need room for 20 quads: 80
		// vertices and 120 indexes.
		const int quads = stage->totalParticles * stage->NumQuadsPerParticle();
		int surfaceNum = 0;
		srfTriangles_t *tri = nullptr;
		if (model->FindSurfaceWithId(stageNum, surfaceNum)) {
			if (model->quadRoom[stageNum] >= quads) {
				tri = model->surfaces[surfaceNum].geometry;
				// The vertices are rewritten in place, so caches made from their former contents
				// must go.
				R_FreeStaticTriSurfVertexCaches(tri);
			} else {
				model->DeleteSurfaceWithId(stageNum);
			}
		}
		if (tri == nullptr) {
			tri = R_AllocStaticTriSurf();
			R_AllocStaticTriSurfVerts(tri, 4 * quads);
			R_AllocStaticTriSurfIndexes(tri, 6 * quads);
			R_AllocStaticTriSurfPlanes(tri, 6 * quads);
			model->quadRoom[stageNum] = quads;
			model->AddSurface(modelSurface_t{ stageNum, stage->material, tri });
		}

		const int numVerts =
			R_EmitStageParticles(stage, &g, stage->totalParticles, view->renderView.time, tri->verts);
		// The loop skips particles that are unborn or finished, so the counts are set to what was
		// written, often less than the room allocated.
		tri->numVerts = numVerts;
		tri->numIndexes = R_ParticleQuadIndexes(tri->indexes, numVerts);
		// The positions have changed, so tangents and planes derived from the former ones no
		// longer hold.
		tri->tangentsCalculated = false;
		tri->facePlanesCalculated = false;
		// Particles are never culled finer than their stage.
		tri->bounds = stage->bounds;
	}
	return model;
}
