// The render-world records cross the game-module boundary and are copied whole: their
// layouts are fixed (the header checks every offset) and they must stay plain data.

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include "renderer/RenderWorld.h"

namespace {

static_assert(std::is_trivially_copyable<renderEntity_t>::value, "copied whole into entity definitions");
static_assert(std::is_trivially_copyable<renderLight_t>::value, "copied whole into light definitions");
static_assert(std::is_trivially_copyable<renderView_t>::value, "copied whole into views");
static_assert(sizeof(renderEntity_t) == 304 && sizeof(renderLight_t) == 240 && sizeof(renderView_t) == 144,
			  "record sizes of the module boundary");
// Each last field ends where its record ends: 300 + 4 = 304, 232 + 8 = 240 and 136 + 8 = 144, with
// pointers of 8 bytes. A field added behind them, or tail padding, would break these sums.
static_assert(offsetof(renderEntity_t, xrayIndex) == 300 && offsetof(renderLight_t, referenceSound) == 232 &&
				  offsetof(renderView_t, globalMaterial) == 136,
			  "last fields of the records");

TEST(RenderRecords, ACopyCarriesEveryField) {
	renderView_t view;
	// Clears the padding as well, since the memcmp below compares all bytes and not just the
	// fields.
	memset(&view, 0, sizeof(view));
	view.viewID = 7;
	view.fov_x = 90.0f;
	view.viewaxis = zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);
	view.cramZNear = true;
	view.shaderParms[12] = 3.5f;
	renderView_t copy = view;
	EXPECT_EQ(memcmp(&copy, &view, sizeof(view)), 0);

	renderEntity_t entity;
	memset(&entity, 0, sizeof(entity));
	// The copy of an entity is shallow: both entities point at this one view, which has to outlive
	// them.
	entity.remoteRenderView = &copy;
	entity.xrayIndex = 2;
	renderEntity_t entityCopy = entity;
	EXPECT_EQ(entityCopy.remoteRenderView->shaderParms[12], 3.5f);
	EXPECT_EQ(entityCopy.xrayIndex, 2);
}

} // namespace
