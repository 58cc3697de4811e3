// Adding draw surfaces: sort keys in the order of adding, the draw list growing past its
// first size, constant and evaluated registers and the distance parameter.

#include <cstring>

#include "tests/renderer/GuiTestSupport.h"

namespace {

class AddDrawSurfTest : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		// Every test starts from an all-zero view, so no list has been allocated and the counts
		// are 0. R_AddDrawSurf takes no view argument, so tr.viewDef has to point here before the
		// first add.
		memset(&view, 0, sizeof(view));
		tr.viewDef = &view;
		// The running offset lives in the global tr. Left over from an earlier test, it would push
		// the first key away from exactly 5.
		tr.sortOffset = 0;
		memset(&space, 0, sizeof(space));
		memset(&ent, 0, sizeof(ent));
		memset(&tri, 0, sizeof(tri));
		scissor.Clear();
	}
	viewDef_t view;
	viewEntity_t space;
	renderEntity_t ent;
	srfTriangles_t tri;
	zxScreenRect scissor;
};

TEST_F(AddDrawSurfTest, SortKeysKeepTheOrderOfAdding) {
	R_AddDrawSurf(&tri, &space, &ent, M("gui/sorted"), scissor);
	R_AddDrawSurf(&tri, &space, &ent, M("gui/a"), scissor);
	R_AddDrawSurf(&tri, &space, &ent, M("gui/sorted"), scissor);
	ASSERT_EQ(view.numDrawSurfs, 3);
	EXPECT_FLOAT_EQ(view.drawSurfs[0]->sort, 5.0f);
	EXPECT_FLOAT_EQ(view.drawSurfs[1]->sort, M("gui/a")->GetSort() + 0.000001f);
	EXPECT_FLOAT_EQ(view.drawSurfs[2]->sort, 5.000002f);
	// Floats near 5 are about 4.8e-7 apart, so an offset of 0.000002 is only four steps, which
	// EXPECT_FLOAT_EQ still takes as equal. This strict comparison is what proves the offset.
	EXPECT_GT(view.drawSurfs[2]->sort, view.drawSurfs[0]->sort);
	EXPECT_EQ(view.drawSurfs[1]->geo, &tri);
	EXPECT_EQ(view.drawSurfs[1]->space, &space);
	EXPECT_EQ(view.drawSurfs[1]->dsFlags, 0);
}

TEST_F(AddDrawSurfTest, TheListDoublesWhenFullAndKeepsItsOrder) {
	for (int i = 0; i < INITIAL_DRAWSURFS; i++) {
		R_AddDrawSurf(&tri, &space, &ent, M("gui/a"), scissor);
	}
	EXPECT_EQ(view.maxDrawSurfs, INITIAL_DRAWSURFS);
	// Copied by value before the next add, because growing may replace the array that
	// view.drawSurfs points to.
	std::vector<drawSurf_t *> first(view.drawSurfs, view.drawSurfs + INITIAL_DRAWSURFS);
	R_AddDrawSurf(&tri, &space, &ent, M("gui/a"), scissor);
	EXPECT_EQ(view.maxDrawSurfs, 32768);
	EXPECT_EQ(view.numDrawSurfs, 16385);
	EXPECT_EQ(std::vector<drawSurf_t *>(view.drawSurfs, view.drawSurfs + INITIAL_DRAWSURFS), first);
}

TEST_F(AddDrawSurfTest, ConstantRegistersAreSharedAndOthersEvaluatedWithTheEntity) {
	R_AddDrawSurf(&tri, &space, &ent, M("gui/a"), scissor);
	ASSERT_NE(M("gui/a")->ConstantRegisters(), nullptr);
	// Compares addresses, not values: the surface points at the material's own registers.
	EXPECT_EQ(view.drawSurfs[0]->shaderRegisters, M("gui/a")->ConstantRegisters());

	for (int i = 0; i < 4; i++) {
		ent.shaderParms[i] = 0.1f * static_cast<float>(i + 1);
	}
	R_AddDrawSurf(&tri, &space, &ent, M("gui/colored"), scissor);
	const shaderStage_t *stage = M("gui/colored")->GetStage(0);
	for (int i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(view.drawSurfs[1]->shaderRegisters[stage->color.registers[i]], 0.1f * (i + 1));
	}
}

TEST_F(AddDrawSurfTest, TheDistanceParameterUsesTheFastReciprocalRoot) {
	// From the origin the squared distance is 9 + 16 = 25, the input of the approximation below.
	ent.origin.Set(3, 4, 0);
	view.renderView.vieworg.Set(0, 0, 0);
	R_AddDrawSurf(&tri, &space, &ent, M("gui/distance"), scissor);
	const shaderStage_t *stage = M("gui/distance")->GetStage(0);
	const float d = view.drawSurfs[0]->shaderRegisters[stage->color.registers[0]];
	// 25 * r, r from 0x5f3759df - (bits(25) >> 1) and one Newton step, as Python's struct
	// module computes it: not quite 5.
	EXPECT_FLOAT_EQ(d, 4.99224424f);
	EXPECT_NE(d, 5.0f);
}

} // namespace
