// The render-model stand-in's registry, which the collision tests fill with static models:
// models are found by name without case and carry their surfaces as given.

#include <gtest/gtest.h>

#include "framework/StandIns.h"
#include "renderer/RenderLocal.h"
#include "tests/support/StaticModels.h"

namespace {

TEST(RenderModelStandIn, RegisteredModelsAreFoundAndReplaced) {
	R_InitTriSurfData();
	RenderModelStandIn_ClearFoundNames();
	testsupport::RegisterStaticModel("models/Box.ase",
									 { { nullptr, { zxVec3(0, 0, 0), zxVec3(4, 0, 0), zxVec3(0, 8, 2) }, { 0, 2, 1 } } });
	zxRenderModel *box = renderModelManager->CheckModel("MODELS/box.ASE");
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(renderModelManager->FindModel("models/box.ase"), box);
	// only the find is recorded
	ASSERT_EQ(RenderModelStandIn_FoundNames().Num(), 1);
	EXPECT_STREQ(RenderModelStandIn_FoundNames()[0].c_str(), "models/box.ase");

	ASSERT_EQ(box->NumSurfaces(), 1);
	EXPECT_EQ(box->Surface(0)->id, 0);
	const srfTriangles_t *tri = box->Surface(0)->geometry;
	ASSERT_EQ(tri->numVerts, 3);
	ASSERT_EQ(tri->numIndexes, 3);
	EXPECT_TRUE(tri->verts[2].xyz.Compare(zxVec3(0, 8, 2)));
	EXPECT_EQ(tri->indexes[1], 2);
	EXPECT_TRUE(box->Bounds().Compare(zxBounds(zxVec3(0, 0, 0), zxVec3(4, 8, 2))));

	// registered again: the new surfaces; a model without any has zero bounds
	testsupport::RegisterStaticModel("models/box.ase", {});
	const zxRenderModel *again = renderModelManager->CheckModel("models/box.ase");
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(again->NumSurfaces(), 0);
	EXPECT_TRUE(again->Bounds().Compare(zxBounds(vec3_origin, vec3_origin)));

	EXPECT_EQ(renderModelManager->CheckModel("models/other.ase"), nullptr);
	EXPECT_EQ(renderModelManager->FindModel("models/other.ase"), nullptr);
	EXPECT_EQ(renderModelManager->CheckModel(nullptr), nullptr);
	RenderModelStandIn_ClearModels();
	EXPECT_EQ(renderModelManager->CheckModel("models/box.ase"), nullptr);
	RenderModelStandIn_ClearFoundNames();
	R_ShutdownTriSurfData();
}

} // namespace
