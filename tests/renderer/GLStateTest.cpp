// The OpenGL state cache over the counting OpenGL: repeated states cost nothing, a
// forced state reapplies every group, the alpha test and blend refusals, mirrored culling,
// texture environments and units, and the setting that turns the cache off.

#include "renderer/Material.h"
#include "renderer/qgl.h"
#include "tests/renderer/RendererTest.h"

namespace {

// Checks which OpenGL calls the state functions let through, by comparing the log of a recording
// OpenGL with the expected names and arguments. SetUp applies the default state and then empties
// the log, so a test sees just its own calls. That default state also leaves forceGlState set,
// which makes the next GL_State apply every group whatever the bits; tests about differences
// therefore spend one GL_State first and clear the log again. The cache itself lives in
// backEnd.glState, and culling also reads backEnd.viewDef.
class GLStateCacheTest : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		RB_SetDefaultGLState();
		qgl.Clear();
	}
};

const int BLEND = GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA;
// Every group of the state bits set at once.
const int ALL_GROUPS = GLS_DEPTHFUNC_EQUAL | BLEND | GLS_DEPTHMASK | GLS_REDMASK | GLS_POLYMODE_LINE | GLS_ATEST_GE_128;
// Names are compared as one string, so this also fixes the order in which GL_State works through
// its groups.
const char *const GROUP_CALLS = "glDepthFunc glBlendFunc glDepthMask glColorMask glPolygonMode glEnable glAlphaFunc";

TEST_F(GLStateCacheTest, TheSameBitsTwiceCallOpenGLOnceAndAForcedStateAppliesEveryGroup) {
	GL_State(ALL_GROUPS); // the first state after the default one is forced
	EXPECT_EQ(qgl.Names(), GROUP_CALLS);
	qgl.Clear();
	GL_State(ALL_GROUPS);
	EXPECT_EQ(qgl.Names(), "");

	// Only the groups that differ.
	GL_State(ALL_GROUPS & ~GLS_DEPTHMASK);
	EXPECT_EQ(qgl.Names(), "glDepthMask");
	// The mask bits work the other way round: a set bit stops writing, so dropping GLS_DEPTHMASK
	// turns depth writes on.
	EXPECT_EQ(qgl.Calls("glDepthMask")[0].args[0], GL_TRUE);

	qgl.Clear();
	// Without this only the depth mask would differ from the state before.
	GL_ClearStateDelta();
	GL_State(ALL_GROUPS);
	EXPECT_EQ(qgl.Names(), GROUP_CALLS);
	EXPECT_EQ(qgl.Calls("glDepthFunc")[0].args[0], GL_EQUAL);
	EXPECT_EQ(qgl.Calls("glBlendFunc")[0].args, (std::vector<double>{ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA }));
	EXPECT_EQ(qgl.Calls("glColorMask")[0].args, (std::vector<double>{ GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE }));
	EXPECT_EQ(qgl.Calls("glPolygonMode")[0].args[1], GL_LINE);
	EXPECT_EQ(qgl.Calls("glAlphaFunc")[0].args, (std::vector<double>{ GL_GEQUAL, 0.5 }));
}

TEST_F(GLStateCacheTest, WithoutCachingEveryGroupIsAppliedEveryTime) {
	Set(r_useStateCaching, "0");
	GL_State(ALL_GROUPS);
	// The first call is forced in any case; only the second one shows what the setting does.
	qgl.Clear();
	GL_State(ALL_GROUPS);
	EXPECT_EQ(qgl.Names(), GROUP_CALLS);
}

TEST_F(GLStateCacheTest, TwoAlphaTestBitsLeaveTheAlphaTestAlone) {
	GL_State(GLS_ATEST_EQ_255);
	qgl.Clear();
	// The two bits together name no single test, so the alpha group makes no call at all, and the
	// other groups have not changed.
	GL_State(GLS_ATEST_LT_128 | GLS_ATEST_GE_128);
	EXPECT_EQ(qgl.Names(), "");
	GL_State(0);
	// With no alpha bits the test is switched off and glAlphaFunc is not needed.
	EXPECT_EQ(qgl.Names(), "glDisable");
	EXPECT_EQ(qgl.Calls("glDisable")[0].args[0], GL_ALPHA_TEST);
	qgl.Clear();
	GL_State(GLS_ATEST_LT_128);
	EXPECT_EQ(qgl.Calls("glAlphaFunc")[0].args, (std::vector<double>{ GL_LESS, 0.5 }));
}

TEST_F(GLStateCacheTest, InvalidBlendFactorsAreErrorsAndReachNoOpenGL) {
	// Uses up the forced state, whose own glBlendFunc would otherwise spoil the count below.
	GL_State(0);
	qgl.Clear();
	// The error is raised while the factor is being chosen, before glBlendFunc is reached.
	EXPECT_EQ(ErrorOf([] { GL_State(0x2); }), "GL_State: invalid src blend state bits\n");
	EXPECT_EQ(ErrorOf([] { GL_State(0x10); }), "GL_State: invalid dst blend state bits\n");
	EXPECT_EQ(qgl.Count("glBlendFunc"), 0);
}

TEST_F(GLStateCacheTest, CullingFollowsTheMirrorAndSkipsRepeats) {
	viewDef_t view = {};
	backEnd.viewDef = &view;
	// A mirror view reverses the winding of what is drawn, so front and back trade places.
	struct {
		bool mirror;
		int cull;
		GLenum face;
	} cases[] = { { false, CT_FRONT_SIDED, GL_FRONT }, { false, CT_BACK_SIDED, GL_BACK },
				  { true, CT_FRONT_SIDED, GL_BACK }, { true, CT_BACK_SIDED, GL_FRONT } };
	for (const auto &c : cases) {
		view.isMirror = c.mirror;
		// Each case starts with culling off, so glEnable is expected every time and no cached cull
		// type can hide the call.
		GL_Cull(CT_TWO_SIDED);
		qgl.Clear();
		GL_Cull(c.cull);
		EXPECT_EQ(qgl.Names(), "glEnable glCullFace");
		EXPECT_EQ(qgl.Calls("glCullFace")[0].args[0], c.face) << c.mirror << c.cull;
		GL_Cull(c.cull);
		// Still the two calls from before: the repeat was skipped.
		EXPECT_EQ(qgl.Log().size(), 2u);
	}
	qgl.Clear();
	GL_Cull(CT_TWO_SIDED);
	EXPECT_EQ(qgl.Names(), "glDisable");
	// view is a local, so the back end must not keep its address.
	backEnd.viewDef = nullptr;
}

TEST_F(GLStateCacheTest, TextureEnvironmentsAndUnits) {
	GL_TexEnv(GL_MODULATE); // the default state's
	EXPECT_EQ(qgl.Names(), "");
	GL_TexEnv(GL_REPLACE);
	EXPECT_EQ(qgl.Calls("glTexEnvi")[0].args, (std::vector<double>{ GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE }));
	// GL_BLEND is 0x0BE2, printed in decimal; this function does not take it as an environment.
	EXPECT_EQ(ErrorOf([] { GL_TexEnv(GL_BLEND); }), "GL_TexEnv: invalid env '3042' passed\n");

	qgl.Clear();
	GL_SelectTexture(3);
	EXPECT_EQ(qgl.Names(), "glActiveTextureARB glClientActiveTextureARB");
	EXPECT_EQ(qgl.Calls("glActiveTextureARB")[0].args[0], GL_TEXTURE0_ARB + 3);
	GL_SelectTexture(3);
	EXPECT_EQ(qgl.Log().size(), 2u);
	// The nearest units on either side of the valid 0 .. 7. They give a warning, not an error, and
	// the selected unit stays.
	for (int unit : { -1, 8 }) {
		// Empties the warnings, so the list compared below holds this unit's alone.
		TestCommon().Reset();
		GL_SelectTexture(unit);
		EXPECT_EQ(TestCommon().warnings, std::vector<std::string>{ "GL_SelectTexture: unit = " + std::to_string(unit) });
		EXPECT_EQ(backEnd.glState.currenttmu, 3);
	}
	// Units beyond the fixed-function ones count when image units reach them.
	glConfig.maxTextureUnits = 4;
	glConfig.maxTextureImageUnits = 8;
	// The limit is the larger of the two counts: 6 is beyond the 4 texture units but below the 8
	// image units.
	GL_SelectTexture(6);
	EXPECT_EQ(backEnd.glState.currenttmu, 6);
}

TEST_F(GLStateCacheTest, TheDefaultStateResetsEveryUnitFromTheLast) {
	RB_SetDefaultGLState();
	const std::vector<qglCall_t> units = qgl.Calls("glActiveTextureARB");
	ASSERT_EQ(units.size(), 8u);
	// Going down from unit 7 leaves unit 0 selected at the end.
	EXPECT_EQ(units.front().args[0], GL_TEXTURE0_ARB + 7);
	EXPECT_EQ(units.back().args[0], GL_TEXTURE0_ARB);
	EXPECT_EQ(qgl.Count("glTexEnvi"), 8);
	EXPECT_EQ(qgl.Calls("glScissor")[0].args, (std::vector<double>{ 0, 0, 640, 480 }));
	// The cached bits are not relied on after a reset; the next GL_State applies every group.
	EXPECT_TRUE(backEnd.glState.forceGlState);
}

} // namespace
