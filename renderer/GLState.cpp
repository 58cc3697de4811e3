// The cache of OpenGL state: every pass sets blending, depth, masks, culling, texture
// units and texture environments through here, so state already in force costs no call.

#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// Compares each request with the copy of the state in backEnd.glState and calls OpenGL only on a
// difference. Texture unit, cull type and texture environment are compared as single values, while
// GL_State takes one word of bits and sends only the groups that changed. The copy holds true only
// while changes come through here; code that changes GL_State's share of the state directly has to
// call GL_ClearStateDelta afterwards. RB_SetDefaultGLState zeroes the copy and sets up the state
// the others start from.
void GL_SelectTexture(int unit) {
	if (backEnd.glState.currenttmu == unit) {
		return;
	}
	// A unit is refused only when it is beyond both limits: with 4 texture units and 16 image
	// units, unit 7 passes and unit 16 warns.
	if (unit < 0 || (unit >= glConfig.maxTextureUnits && unit >= glConfig.maxTextureImageUnits)) {
		common->Warning("GL_SelectTexture: unit = %i", unit);
		return;
	}
	// The server and client units move together, so the one number in currenttmu stands for both.
	qglActiveTextureARB(GL_TEXTURE0_ARB + unit);
	qglClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
	backEnd.glState.currenttmu = unit;
}

void GL_Cull(int cullType) {
	if (backEnd.glState.faceCulling == cullType) {
		return;
	}
	if (cullType == CT_TWO_SIDED) {
		qglDisable(GL_CULL_FACE);
	} else {
		// Culling is switched on only when leaving two-sided, as between the other types it is on
		// already.
		if (backEnd.glState.faceCulling == CT_TWO_SIDED) {
			qglEnable(GL_CULL_FACE);
		}
		// A mirror flips the winding of everything it shows.
		const bool mirrored = backEnd.viewDef != nullptr && backEnd.viewDef->isMirror;
		// Back-sided in a plain view gives true != false and culls GL_BACK; in a mirror it gives
		// true != true and culls GL_FRONT.
		if ((cullType == CT_BACK_SIDED) != mirrored) {
			qglCullFace(GL_BACK);
		} else {
			qglCullFace(GL_FRONT);
		}
	}
	backEnd.glState.faceCulling = cullType;
}

void GL_TexEnv(int env) {
	// The environment belongs to the unit selected last, so GL_SelectTexture has to come before
	// this call.
	tmu_t &tmu = backEnd.glState.tmu[backEnd.glState.currenttmu];
	if (env == tmu.texEnv) {
		return;
	}
	tmu.texEnv = env;
	switch (env) {
	case GL_COMBINE_ARB:
	case GL_MODULATE:
	case GL_REPLACE:
	case GL_DECAL:
	case GL_ADD: qglTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env); break;
	default: common->Error("GL_TexEnv: invalid env '%d' passed\n", env);
	}
}

void GL_ClearStateDelta() {
	// Nothing is sent here: the flag makes the next GL_State ignore its cached word and send every
	// group. Unit, culling and texture environment are not covered.
	backEnd.glState.forceGlState = true;
}

namespace {

GLenum SrcFactor(int bits) {
	switch (bits & GLS_SRCBLEND_BITS) {
	case GLS_SRCBLEND_ZERO: return GL_ZERO;
	case GLS_SRCBLEND_ONE: return GL_ONE;
	case GLS_SRCBLEND_DST_COLOR: return GL_DST_COLOR;
	case GLS_SRCBLEND_ONE_MINUS_DST_COLOR: return GL_ONE_MINUS_DST_COLOR;
	case GLS_SRCBLEND_SRC_ALPHA: return GL_SRC_ALPHA;
	case GLS_SRCBLEND_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
	case GLS_SRCBLEND_DST_ALPHA: return GL_DST_ALPHA;
	case GLS_SRCBLEND_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
	case GLS_SRCBLEND_ALPHA_SATURATE: return GL_SRC_ALPHA_SATURATE;
	default: break;
	}
	common->Error("GL_State: invalid src blend state bits\n");
	return GL_ONE;
}

GLenum DstFactor(int bits) {
	switch (bits & GLS_DSTBLEND_BITS) {
	case GLS_DSTBLEND_ZERO: return GL_ZERO;
	case GLS_DSTBLEND_ONE: return GL_ONE;
	case GLS_DSTBLEND_SRC_COLOR: return GL_SRC_COLOR;
	case GLS_DSTBLEND_ONE_MINUS_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
	case GLS_DSTBLEND_SRC_ALPHA: return GL_SRC_ALPHA;
	case GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
	case GLS_DSTBLEND_DST_ALPHA: return GL_DST_ALPHA;
	case GLS_DSTBLEND_ONE_MINUS_DST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
	default: break;
	}
	common->Error("GL_State: invalid dst blend state bits\n");
	return GL_ZERO;
}

} // namespace

void GL_State(int stateBits) {
	glstate_t &gs = backEnd.glState;
	int diff;
	if (!r_useStateCaching.GetBool() || gs.forceGlState) {
		gs.forceGlState = false;
		// All bits set, so every group below tests as changed.
		diff = -1;
	} else {
		diff = stateBits ^ gs.glStateBits;
		if (diff == 0) {
			return;
		}
	}

	if (diff & (GLS_DEPTHFUNC_EQUAL | GLS_DEPTHFUNC_ALWAYS)) {
		// EQUAL wins when both bits are set; neither bit means LEQUAL.
		if (stateBits & GLS_DEPTHFUNC_EQUAL) {
			qglDepthFunc(GL_EQUAL);
		} else if (stateBits & GLS_DEPTHFUNC_ALWAYS) {
			qglDepthFunc(GL_ALWAYS);
		} else {
			qglDepthFunc(GL_LEQUAL);
		}
	}
	if (diff & (GLS_SRCBLEND_BITS | GLS_DSTBLEND_BITS)) {
		// Both factors are checked before either reaches OpenGL.
		const GLenum src = SrcFactor(stateBits);
		const GLenum dst = DstFactor(stateBits);
		qglBlendFunc(src, dst);
	}
	if (diff & GLS_DEPTHMASK) {
		// A set mask bit stops writing, here and for the colours below.
		qglDepthMask((stateBits & GLS_DEPTHMASK) ? GL_FALSE : GL_TRUE);
	}
	if (diff & (GLS_REDMASK | GLS_GREENMASK | GLS_BLUEMASK | GLS_ALPHAMASK)) {
		qglColorMask((stateBits & GLS_REDMASK) ? GL_FALSE : GL_TRUE, (stateBits & GLS_GREENMASK) ? GL_FALSE : GL_TRUE,
					 (stateBits & GLS_BLUEMASK) ? GL_FALSE : GL_TRUE, (stateBits & GLS_ALPHAMASK) ? GL_FALSE : GL_TRUE);
	}
	if (diff & GLS_POLYMODE_LINE) {
		qglPolygonMode(GL_FRONT_AND_BACK, (stateBits & GLS_POLYMODE_LINE) ? GL_LINE : GL_FILL);
	}
	if (diff & GLS_ATEST_BITS) {
		switch (stateBits & GLS_ATEST_BITS) {
		case 0: qglDisable(GL_ALPHA_TEST); break;
		case GLS_ATEST_EQ_255:
			qglEnable(GL_ALPHA_TEST);
			qglAlphaFunc(GL_EQUAL, 1.0f);
			break;
		case GLS_ATEST_LT_128:
			qglEnable(GL_ALPHA_TEST);
			qglAlphaFunc(GL_LESS, 0.5f);
			break;
		case GLS_ATEST_GE_128:
			qglEnable(GL_ALPHA_TEST);
			qglAlphaFunc(GL_GEQUAL, 0.5f);
			break;
		default: break; // a combination is no test of its own: the one in force stays
		}
	}
	gs.glStateBits = stateBits;
}

void RB_SetDefaultGLState() {
	qglClearDepth(1.0f);
	qglColor4f(1, 1, 1, 1);
	qglEnableClientState(GL_VERTEX_ARRAY);
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
	qglDisableClientState(GL_COLOR_ARRAY);

	memset(&backEnd.glState, 0, sizeof(backEnd.glState));
	// Zeroed state bits could equal the first request, and the flag keeps GL_State from returning
	// early on that.
	backEnd.glState.forceGlState = true;

	qglColorMask(1, 1, 1, 1);
	qglEnable(GL_DEPTH_TEST);
	qglEnable(GL_BLEND);
	qglEnable(GL_SCISSOR_TEST);
	qglEnable(GL_CULL_FACE);
	qglDisable(GL_LIGHTING);
	qglDisable(GL_LINE_STIPPLE);
	qglDisable(GL_STENCIL_TEST);
	qglPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	qglDepthMask(GL_TRUE);
	qglDepthFunc(GL_ALWAYS);
	qglCullFace(GL_FRONT_AND_BACK);
	qglShadeModel(GL_SMOOTH);
	if (r_useScissor.GetBool()) {
		qglScissor(0, 0, glConfig.vidWidth, glConfig.vidHeight);
	}
	// Counting down leaves unit 0 selected at the end.
	for (int i = glConfig.maxTextureUnits - 1; i >= 0; i--) {
		GL_SelectTexture(i);
		for (GLenum coord : { GL_S, GL_T, GL_R, GL_Q }) {
			qglTexGenf(coord, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
		}
		// The cleared cache holds 0, which is no environment, so this call reaches OpenGL for each
		// unit.
		GL_TexEnv(GL_MODULATE);
		qglDisable(GL_TEXTURE_2D);
		if (glConfig.texture3DAvailable) {
			qglDisable(GL_TEXTURE_3D);
		}
		if (glConfig.cubeMapAvailable) {
			qglDisable(GL_TEXTURE_CUBE_MAP_EXT);
		}
	}
}
