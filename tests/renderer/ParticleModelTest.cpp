// The particle model: the stage loop against stage_loop_oracle.py beside this file, its quads
// against the stage's own generator for the oracle's records, the spawn time, cycle limits,
// diversity and the stop time, and the cached model (hidden stages, more particles after a
// reload, r_skipParticles).

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ProceduralTest.h"

namespace {

// One live particle as the oracle prints it: the index, the random seed and the fraction of its
// life gone by, read in that order.
struct liveParticle_t {
	int index;
	int seed;
	float frac;
};

class ParticleModel : public zxProceduralTest {
protected:
	std::unique_ptr<zxRenderModelPrt> Model(const char *name) {
		// The name is that of a particle declaration, not a path.
		std::unique_ptr<zxRenderModelPrt> m(new zxRenderModelPrt);
		m->InitFromFile(name);
		return m;
	}
	static std::vector<liveParticle_t> Oracle(const zxParticleStage *s, int viewTime, const renderEntity_t &re) {
		std::ostringstream args;
		// Nine significant digits bring each 32-bit float back exactly, so the oracle works on the
		// same values. The ten arguments go by position, so their order must stay the one the
		// script reads.
		args.precision(9);
		args << viewTime << " " << re.shaderParms[SHADERPARM_TIMEOFFSET] << " " << re.shaderParms[SHADERPARM_DIVERSITY]
			 << " " << re.shaderParms[SHADERPARM_PARTICLE_STOPTIME] << " " << s->timeOffset << " " << s->cycleMsec
			 << " " << s->cycles << " " << s->spawnBunching << " " << s->particleLife << " " << s->totalParticles;
		int status = 0;
		const std::string text =
			RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/stage_loop_oracle.py " + args.str(), &status);
		EXPECT_EQ(status, 0) << text;
		std::vector<liveParticle_t> out;
		std::istringstream in(text);
		liveParticle_t p;
		while (in >> p.index >> p.seed >> p.frac) {
			out.push_back(p);
		}
		return out;
	}
	// The stage's generator over the oracle's records.
	std::vector<zxDrawVert> Expected(const zxParticleStage *s, const std::vector<liveParticle_t> &live,
									 const renderEntity_t &re) {
		// Four vertices a quad, with room for one particle more than there are, so the buffer is
		// not empty when none live.
		std::vector<zxDrawVert> verts(4 * s->NumQuadsPerParticle() * (live.size() + 1));
		particleGen_t g;
		g.renderEnt = &re;
		g.renderView = &view->renderView;
		g.origin.Zero();
		g.axis.Identity();
		g.animationFrameFrac = 0;
		int n = 0;
		for (const liveParticle_t &p : live) {
			g.index = p.index;
			// Both generators start afresh from the particle's own seed, so no particle depends on
			// those before it.
			g.random.SetSeed(p.seed);
			g.originalRandom.SetSeed(p.seed);
			g.frac = p.frac;
			g.age = p.frac * s->particleLife;
			// The call tells how many vertices it wrote; n packs the particles without gaps and
			// gives the final size.
			n += s->CreateParticle(&g, verts.data() + n);
		}
		verts.resize(n);
		return verts;
	}
	static const srfTriangles_t *StageSurface(const zxRenderModel *m, int id) {
		for (int i = 0; i < m->NumSurfaces(); i++) {
			if (m->Surface(i)->id == id) {
				return m->Surface(i)->geometry;
			}
		}
		return nullptr;
	}
	// The cast opens the shared declaration to changes, which last for all its users until the
	// test sets them back.
	static zxParticleStage *Stage(const char *name, int s) {
		return const_cast<zxParticleStage *>(P(name)->stages[s]);
	}
};

TEST_F(ParticleModel, StagesMatchTheOracleAndTheGenerator) {
	std::unique_ptr<zxRenderModelPrt> m = Model("pt_two");
	EXPECT_EQ(m->Bounds(nullptr), P("pt_two")->bounds);
	const struct {
		// The view time is in milliseconds, the offset and stop time in seconds: 5300 with -5 is
		// 0.3 s after the spawn. The last two views are 345 and 200 ms past their stop time.
		int time;
		float timeOffset, diversity, stopTime;
	} cases[] = {
		{ 5000, -5.0f, 0.0f, 0.0f }, // the spawn moment
		{ 5300, -5.0f, 0.0f, 0.0f }, // both stages under way
		{ 5870, -5.0f, 0.0f, 0.0f }, // the once-only stage's last particles finish
		{ 9400, -5.0f, 0.3f, 0.0f }, { 12345, 0.0f, 0.75f, 12.0f }, { 12700, 0.0f, 0.0f, 12.5f },
	};
	// Summed over the cases, so that a model and an oracle that both give nothing cannot pass.
	int drawn[2] = {};
	for (const auto &c : cases) {
		renderEntity_t re = Entity();
		re.shaderParms[SHADERPARM_TIMEOFFSET] = c.timeOffset;
		re.shaderParms[SHADERPARM_DIVERSITY] = c.diversity;
		re.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = c.stopTime;
		View(zxVec3(-100, 0, 0), mat3_identity, c.time);
		std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&re, view.get(), nullptr));
		ASSERT_NE(snap, nullptr);
		ASSERT_EQ(snap->NumSurfaces(), 2);
		for (int s = 0; s < 2; s++) {
			const zxParticleStage *stage = P("pt_two")->stages[s];
			const std::vector<zxDrawVert> want = Expected(stage, Oracle(stage, c.time, re), re);
			const srfTriangles_t *tri = StageSurface(snap.get(), s);
			ASSERT_NE(tri, nullptr);
			EXPECT_EQ(snap->Surface(s)->shader, stage->material);
			// The sizes have to agree before the memcmp below, which could otherwise read past the
			// end of want.
			ASSERT_EQ(tri->numVerts, static_cast<int>(want.size())) << "time " << c.time << " stage " << s;
			ASSERT_EQ(tri->numIndexes, tri->numVerts / 4 * 6);
			drawn[s] += tri->numVerts;
			for (int v = 0; v < tri->numVerts; v++) {
				ASSERT_EQ(memcmp(&tri->verts[v], &want[v], sizeof(zxDrawVert)), 0) << "vertex " << v;
			}
			if (tri->numIndexes >= 6) {
				const glIndex_t quad[6] = { 0, 2, 3, 0, 3, 1 };
				for (int k = 0; k < 6; k++) {
					EXPECT_EQ(tri->indexes[k], quad[k]);
				}
			}
			EXPECT_EQ(tri->bounds, stage->bounds);
		}
	}
	EXPECT_GT(drawn[0], 0);
	EXPECT_GT(drawn[1], 0);
}

TEST_F(ParticleModel, SpawnCyclesDiversityAndStop) {
	std::unique_ptr<zxRenderModelPrt> m = Model("pt_once");
	renderEntity_t re = Entity();
	re.shaderParms[SHADERPARM_TIMEOFFSET] = -5.0f;
	auto count = [&](int time) {
		View(zxVec3(-100, 0, 0), mat3_identity, time);
		std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&re, view.get(), nullptr));
		// A surface is expected even with no live particle, as at 4999; each particle is one quad
		// of four vertices.
		return StageSurface(snap.get(), 0)->numVerts / 4;
	};
	EXPECT_EQ(count(4999), 0) << "before the spawn";
	EXPECT_EQ(count(5000), 5) << "age 0 at the spawn";
	// 1 ms before the one-second life ends; with bunching 0 all five are born together and end
	// together.
	EXPECT_EQ(count(5999), 5);
	EXPECT_EQ(count(6500), 0) << "one cycle only";

	// Diversity moves the particles, the same diversity puts them back.
	auto first = [&](float diversity) {
		re.shaderParms[SHADERPARM_DIVERSITY] = diversity;
		View(zxVec3(-100, 0, 0), mat3_identity, 5500);
		std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(&re, view.get(), nullptr));
		// The position is copied out before snap frees the model at the end of the call.
		return StageSurface(snap.get(), 0)->verts[0].xyz;
	};
	const zxVec3 plain = first(0.0f);
	EXPECT_NE(first(0.5f), plain);
	EXPECT_EQ(first(0.0f), plain);
}

TEST_F(ParticleModel, CachedModelFollowsTheDeclaration) {
	std::unique_ptr<zxRenderModelPrt> m = Model("pt_two");
	Set(r_useCachedDynamicModels, "1");
	renderEntity_t re = Entity();
	View(zxVec3(-100, 0, 0), mat3_identity, 300);
	// A plain pointer, as each later call takes the model back as its cached one and may reuse or
	// free it.
	zxRenderModel *snap = m->InstantiateDynamicModel(&re, view.get(), nullptr);
	ASSERT_NE(snap, nullptr);
	ASSERT_EQ(snap->NumSurfaces(), 2);

	// The particle editor hides a stage: its surface goes from the reused model.
	Stage("pt_two", 1)->hidden = true;
	zxRenderModel *again = m->InstantiateDynamicModel(&re, view.get(), snap);
	// Set back before the assertions, since a failing one leaves the test at once.
	Stage("pt_two", 1)->hidden = false;
	ASSERT_EQ(again, snap);
	ASSERT_EQ(again->NumSurfaces(), 1);
	EXPECT_EQ(again->Surface(0)->id, 0);

	// More particles than the surface was made for (a reloaded declaration): a new surface.
	zxParticleStage *stage = Stage("pt_two", 0);
	const int before = stage->totalParticles;
	stage->totalParticles = 200;
	// Late in the one-second cycle, so that more than the old 6 particles, or 24 vertices, are
	// out.
	View(zxVec3(-100, 0, 0), mat3_identity, 990);
	again = m->InstantiateDynamicModel(&re, view.get(), again);
	const srfTriangles_t *tri = StageSurface(again, 0);
	ASSERT_NE(tri, nullptr);
	EXPECT_GT(tri->numVerts, 4 * before);
	stage->totalParticles = before;

	// Skipping particles drops the cached model; the sanitizer sees a leak otherwise.
	Set(r_skipParticles, "1");
	EXPECT_EQ(m->InstantiateDynamicModel(&re, view.get(), again), nullptr);
	// The old model is gone now, so null is passed from here on.
	EXPECT_EQ(m->InstantiateDynamicModel(&re, view.get(), nullptr), nullptr);
	Set(r_skipParticles, "0");
	Set(r_useCachedDynamicModels, "0");
	// Skipping is off again, so this null comes from the missing entity.
	EXPECT_EQ(m->InstantiateDynamicModel(nullptr, view.get(), nullptr), nullptr);
	EXPECT_EQ(m->DepthHack(), 0.0f);
}

} // namespace
