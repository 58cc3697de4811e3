// The per-light passes over the counting OpenGL without a context: the program table and
// its loading (with the gamma rewrite of fragment programs), the light loop with its
// binding table, the stencil shadow operations, and the fog and blend lights.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "tests/renderer/DrawViewTest.h"

namespace {

using strings = std::vector<std::string>;

// [SECTION] Gamma rewrite

std::string Rewrite(const std::string &text) {
	return R_GammaRewriteFragmentProgram(text.c_str(), static_cast<int>(text.size()));
}

// Splits at line breaks and drops them. A break at the very end adds no empty last line, but blank
// lines in between are kept: "a\n\nb" gives "a", "" and "b". That is what lets the test below
// count lines by index.
strings Lines(const std::string &text) {
	strings out;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		end = end == std::string::npos ? text.size() : end;
		out.push_back(text.substr(start, end - start));
		// For a last line without a break, this steps one past the end of the text, which ends the
		// loop.
		start = end + 1;
	}
	return out;
}

// Held without its line break, because Lines() strips the breaks. With the break it is 61
// characters, a figure the size check below relies on.
const char *const tempLine = "TEMP telvo3tmpres; # injected by telvo3 for gamma correction";

TEST(GammaRewrite, TheTemporaryFollowsTheOptionLinesOrElseTheHeader) {
	const struct {
		const char *text;
		int tempLine; // which line it becomes, from 0
	} cases[] = {
		{ "!!ARBfp1.0\nOPTION ARB_precision_hint_fastest;\nMOV result.color, fragment.color;\nEND", 2 },
		{ "!!ARBfp1.0\n  \tOPTION ARB_fog_linear;\nMOV result.color, fragment.color;\nEND", 2 },
		{ "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND", 1 },
		// Blank lines after the option line are passed over.
		{ "!!ARBfp1.0\nOPTION ARB_precision_hint_nicest;\n\n\nMOV result.color, fragment.color;\nEND", 4 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		const strings lines = Lines(Rewrite(c.text));
		// A fatal check, because the next line indexes the vector with this number.
		ASSERT_GT(lines.size(), static_cast<size_t>(c.tempLine));
		EXPECT_EQ(lines[c.tempLine], tempLine);
		EXPECT_EQ(lines[0], "!!ARBfp1.0");
	}
}

TEST(GammaRewrite, ColourResultsGoThroughTheTemporaryAndTheEpilogueCorrectsThem) {
	// Covers the ways a program can name its colour result: two OUTPUT declarations, one with
	// spaces and one with tabs and a "$" in the name, and two direct writes with a component
	// suffix.
	const std::string text = "!!ARBfp1.0\nOUTPUT out = result.color;\nOUTPUT\tcol$2 =\tresult.color;\n"
							 "MOV result.color.xyz, fragment.color;\nMOV result.color.w, 1;\nEND";
	const std::string got = Rewrite(text);
	// The closing part of each rewrite. It scales and clamps the temporary's colour by
	// env[21].xyz, raises each channel to env[21].w and copies alpha unchanged. It brings its own
	// END, so the END of the source text is dropped.
	const std::string epilogue = "# gamma correction in shader, injected by telvo3 \n"
								 "MUL_SAT telvo3tmpres.xyz, program.env[21], telvo3tmpres;\n"
								 "POW result.color.x, telvo3tmpres.x, program.env[21].w;\n"
								 "POW result.color.y, telvo3tmpres.y, program.env[21].w;\n"
								 "POW result.color.z, telvo3tmpres.z, program.env[21].w;\n"
								 "MOV result.color.w, telvo3tmpres.w;\n\nEND\n\n";
	// These two sizes explain the 376 below: 314 for the epilogue, 61 for the temporary's line
	// with its break, and 1 for a terminator. The replacements add nothing, since "telvo3tmpres"
	// and "result.color" both have 12 characters and "ALIAS " with its trailing blank is as long
	// as "OUTPUT".
	ASSERT_EQ(epilogue.size(), 314u);
	ASSERT_EQ(strlen(tempLine) + 1, 61u);
	const std::string expected = std::string("!!ARBfp1.0\n") + tempLine + "\n" +
								 "ALIAS  out = telvo3tmpres;\nALIAS \tcol$2 =\ttelvo3tmpres;\n"
								 "MOV telvo3tmpres.xyz, fragment.color;\nMOV telvo3tmpres.w, 1;\n" + epilogue;
	EXPECT_EQ(got, expected);
	// The upper bound on growth: the result and its terminator fit in the source size plus 376. If
	// the epilogue or the injected line gets longer, this number has to grow with it.
	EXPECT_LE(got.size() + 1, text.size() + 376);
}

TEST(GammaRewrite, ScansStopAtTheTextsEdges) {
	// A declaration becomes an ALIAS when OUTPUT, a name and "=" precede the colour result.
	// "OUTPUT=result.color" has no name between the keyword and the sign, so OUTPUT stays and just
	// the result is replaced. With "OUTPUT o=result.color" the keyword changes too, although the
	// scan runs right up to the first character.
	const struct {
		std::string text;
		std::string expected; // the rewrite without the epilogue
	} cases[] = {
		// The backward scans reach the start. Without a line break the temporary goes last.
		{ "result.color", std::string("telvo3tmpres") + tempLine + "\n" },
		{ "= result.color", std::string("= telvo3tmpres") + tempLine + "\n" },
		{ "OUTPUT=result.color", std::string("OUTPUT=telvo3tmpres") + tempLine + "\n" },
		{ "x\n  = result.color", std::string("x\n") + tempLine + "\n  = telvo3tmpres" },
		{ "OUTPUT o=result.color", std::string("ALIAS  o=telvo3tmpres") + tempLine + "\n" },
		// Nothing after the last line break, no "END".
		{ "!!ARBfp1.0", std::string("!!ARBfp1.0") + tempLine + "\n" },
		{ "", std::string(tempLine) + "\n" },
		// Text after "END" is not the program's.
		{ "!!ARBfp1.0\nEND\nMOV result.color, 0;\n", std::string("!!ARBfp1.0\n") + tempLine + "\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		const std::string got = Rewrite(c.text);
		// Must be fatal: both sizes are unsigned, so a result shorter than the epilogue would make
		// the subtraction below wrap to a huge length.
		ASSERT_GE(got.size(), 314u);
		EXPECT_EQ(got.substr(0, got.size() - 314), c.expected);
		EXPECT_LE(got.size() + 1, c.text.size() + 376);
	}
}

// [SECTION] The views of the passes

const char *const lightPassMaterials =
	"lp/wall { bumpmap _flat diffusemap _white }\n"
	"lp/colored { bumpmap _flat { blend diffusemap map _white vertexColor } }\n"
	"lp/inverse { bumpmap _flat { blend diffusemap map _white inverseVertexColor } }\n"
	"lp/light { { map _white rgb 0.5 } }\n"
	"lp/ambient { ambientLight { map _white } }\n"
	"lp/fog { fogLight { map _white red 0.25 green 0.5 blue 0.75 alpha 1 } }\n"
	"lp/fogFar { fogLight { map _white alpha 1000 } }\n"
	"lp/blend { blendLight { blend filter map _white red 0.5 } { if 0 map _black } { blend add map _white } }\n";

// Common ground for the tests of the separate passes. It offers one light, vLight, as the view's
// light list, builds surfaces and shadow volumes for it, and can record the state in force at each
// draw. Tests fill in the light's chains, call a pass and then read the OpenGL call log, the back
// end's state or the recorded draws.
class LightPassTest : public zxDrawViewTest {
protected:
	const char *Materials() const override { return lightPassMaterials; }

	void SetUp() override {
		zxDrawViewTest::SetUp();
		// The configuration is global and single tests switch its flags, so a copy is taken here
		// and put back in TearDown.
		saved = glConfig;
		glConfig.ARBVertexProgramAvailable = glConfig.ARBFragmentProgramAvailable = true;
		glConfig.maxTextureUnits = glConfig.maxTextureImageUnits = 8;
		tr.stencilIncr = GL_INCR_WRAP_EXT;
		tr.stencilDecr = GL_DECR_WRAP_EXT;
		// The table is reset first and its nine rows are then marked as loaded without handing any
		// program text over. The light loop leaves out passes whose program is not loaded, so
		// without the marks it would draw nothing.
		R_ResetARBPrograms();
		for (int i = 0; i < 9; i++) {
			progs[i].loaded = true; // the table as a good start-up leaves it
		}
		backEnd.depthFunc = GLS_DEPTHFUNC_EQUAL;
		// -1 is none of the culling modes that Cull() names, so a mode seen at a draw was set by
		// the pass under test and is not left over from an earlier one.
		backEnd.glState.faceCulling = -1;
		Light(vLight, "lp/light", lightRegs);
		view.viewLights = &vLight;
		view.renderView.vieworg.Set(0, 0, 30);
		vLight.scissorRect = view.scissor;
		vLight.falloffImage = globalImages->noFalloffImage;
		// Coordinates that all differ, so that a swapped or dropped component shows up in the
		// program parameters.
		vLight.globalLightOrigin.Set(1, 2, 3);
		// The handler of the base class is kept on its own. Watch() chains to this one and not to
		// whatever is installed, so calling it several times in a test does not stack recorders.
		baseOnCall = qgl.onCall;
		backEnd.vLight = &vLight;
		// Each variable that a test here may change is remembered as a string, and TearDown writes
		// it back. A variable newly changed by a test belongs in this list, or its value leaks
		// into later tests.
		for (zxCVar *cvar : { &r_shadows, &r_showShadows, &r_useExternalShadows, &r_useVelmarsReverse,
							  &r_useStencilOpSeparate, &r_useShadowVertexProgram, &r_gammaInShader, &r_skipBlendLights,
							  &r_skipTranslucent, &r_gamma, &r_brightness }) {
			settings.emplace_back(cvar, cvar->GetString());
		}
	}

	void TearDown() override {
		R_ResetARBPrograms();
		glConfig = saved;
		// The back end still points at vLight, a member of this fixture that is about to go away,
		// so the pointer is cleared before the base class tears down.
		backEnd.vLight = nullptr;
		for (const auto &kept : settings) {
			kept.first->SetString(kept.second.c_str());
		}
		zxDrawViewTest::TearDown();
	}

	// Gives the light a material and evaluates its registers with all four of the leading shader
	// parameters at 1. The light keeps a pointer into regs, so the vector has to outlive the
	// light's use and must not be resized in between. Calling this again with the same vector is
	// fine, as the pointer is set anew.
	void Light(viewLight_t &light, const char *material, std::vector<float> &regs) {
		light.lightShader = M(material);
		// One element more than the material needs, so that data() points at real storage even for
		// a material without registers.
		regs.assign(light.lightShader->GetNumRegisters() + 1, 0.0f);
		float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 1, 1, 1 };
		light.lightShader->EvaluateRegisters(regs.data(), parms, &view);
		light.shaderRegisters = regs.data();
	}

	// A shadow volume of the given index ranges in the world space, its vertices cached.
	drawSurf_t *Volume(int numIndexes, int noFrontCaps, int noCaps, int capBits = 0, int dsFlags = 0) {
		// The surface points at the triangles and those at the indexes within the same element. A
		// deque does not move its elements when it grows at the end, so volumes handed out earlier
		// stay valid.
		volumes.emplace_back();
		volume_t &v = volumes.back();
		// The three counts describe nested ranges of one index list: the whole volume, the volume
		// without its front caps, and the volume without caps. The tests give them different
		// sizes, such as 36, 30 and 24, so the count of a draw tells which range was taken. None
		// may exceed the 64 indexes in volume_t.
		v.tri.numIndexes = numIndexes;
		v.tri.numShadowIndexesNoFrontCaps = noFrontCaps;
		v.tri.numShadowIndexesNoCaps = noCaps;
		v.tri.shadowCapPlaneBits = capBits;
		v.tri.numVerts = 4;
		v.tri.indexes = v.indexes;
		// The cache position doubles as the volume's identity: tests compare it with the vertex
		// address recorded for a draw.
		v.tri.shadowCache = vertexCache.AllocFrameTemp(v.verts, sizeof(v.verts));
		v.surf.geo = &v.tri;
		v.surf.space = &space;
		v.surf.material = M("_default");
		v.surf.scissorRect = view.scissor;
		v.surf.dsFlags = dsFlags;
		return &v.surf;
	}

	// What each draw was drawn with: the vertex size and address, the culling, the depth
	// function and the stencil operations in force.
	struct draw_t {
		// 4 for shadow volumes, whose vertices have four components, and 3 for lit surfaces. Tests
		// use it to tell the two kinds of draw apart.
		int vertexSize;
		double vertexAddress;
		int faceCulling;
		int depthFunc;
		int count;
		std::string stencil;
	};

	// Installs a recorder that follows the vertex pointer and stencil calls and stores a snapshot
	// at every glDrawElements. Earlier recordings are dropped. Call it after ClearLogs() and right
	// before the pass, since state set earlier is not picked up from the call stream.
	void Watch() {
		draws.clear();
		std::string *ops = &stencilOps;
		stencilOps.clear();
		backOp.clear();
		frontOp.clear();
		auto previous = baseOnCall;
		qgl.onCall = [this, previous, ops](const qglCall_t &c) {
			previous(c);
			const std::string name = c.name;
			if (name == "glVertexPointer") {
				// The pointer call comes well before the draw, so size and address are remembered
				// until the next one replaces them.
				vertexSize = static_cast<int>(c.Int(0));
				vertexAddress = c.Arg(3);
			} else if (name == "glStencilOp") {
				*ops = Op(c.Int(0)) + "," + Op(c.Int(1)) + "," + Op(c.Int(2));
			} else if (name == "glStencilOpSeparate") {
				// The two faces are set by two calls. Each half is kept by itself and the text is
				// put together with the back face first, so the result does not depend on the
				// order of the calls.
				const std::string face = c.Int(0) == GL_BACK ? "back:" : "front:";
				const std::string op = Op(c.Int(1)) + "," + Op(c.Int(2)) + "," + Op(c.Int(3));
				if (c.Int(0) == GL_BACK) {
					backOp = face + op;
				} else {
					frontOp = face + op;
				}
				*ops = backOp + " " + frontOp;
			} else if (name == "glDrawElements") {
				// Culling and depth function are read from the back end's own state at the moment
				// of the draw. LESS is the case in which neither the ALWAYS nor the EQUAL bit is
				// set, so masking with these two is enough to tell all three apart.
				draws.push_back(draw_t{ vertexSize, vertexAddress, backEnd.glState.faceCulling,
										backEnd.glState.glStateBits & (GLS_DEPTHFUNC_ALWAYS | GLS_DEPTHFUNC_EQUAL), static_cast<int>(c.Int(1)),
										*ops });
			}
		};
	}

	// An operation without a short name comes out as its number, so an unexpected one is readable
	// in the failure message.
	static std::string Op(int64_t op) {
		switch (op) {
		case GL_KEEP: return "keep";
		case GL_INCR_WRAP_EXT: return "incr";
		case GL_DECR_WRAP_EXT: return "decr";
		default: return std::to_string(op);
		}
	}

	static const char *Cull(int cull) {
		return cull == CT_FRONT_SIDED ? "front" : cull == CT_BACK_SIDED ? "back" : cull == CT_TWO_SIDED ? "two" : "?";
	}

	// "culling ops" of each stencil draw.
	strings StencilDraws() const {
		// A draw with two-sided operations reads, for instance, "two back:keep,decr,keep
		// front:keep,incr,keep", and a one-sided one "front keep,decr,keep". The three operations
		// are those for a failed stencil test, a failed depth test and a passed depth test.
		strings out;
		for (const draw_t &d : draws) {
			out.push_back(std::string(Cull(d.faceCulling)) + " " + d.stencil);
		}
		return out;
	}

	// The call log holds its arguments as doubles, so addresses are brought to the same form. The
	// conversion is exact for addresses below 2^53.
	static double Address(vertCache_t *cache) {
		return static_cast<double>(reinterpret_cast<uintptr_t>(vertexCache.Position(cache)));
	}

	// Storage for one shadow volume. Volume() makes tri and surf point into the object itself, so
	// it must not be copied or moved after that.
	struct volume_t {
		shadowCache_t verts[4];
		glIndex_t indexes[64] = {};
		srfTriangles_t tri = {};
		drawSurf_t surf = {};
	};

	glconfig_t saved;
	std::vector<std::pair<zxCVar *, std::string>> settings;
	std::function<void(const qglCall_t &)> baseOnCall;
	viewLight_t vLight = {};
	// Owns the registers that vLight.shaderRegisters points into.
	std::vector<float> lightRegs;
	std::deque<volume_t> volumes;
	std::vector<draw_t> draws;
	// stencilOps is the text for the operations now in force; backOp and frontOp hold its halves
	// while they are set face by face.
	std::string stencilOps, backOp, frontOp;
	int vertexSize = 0;
	double vertexAddress = 0;
};

// [SECTION] Light loop

class LightLoopTest : public LightPassTest {};

// Local surfaces are drawn after the global shadows but before the local ones, so the local
// volumes do not darken them. Global surfaces come after both and receive both. The vertex address
// of each draw shows which chain it came from.
TEST_F(LightLoopTest, ShadowsAndInteractionsInterleaveAndTranslucentOnesDrawNearer) {
	drawSurf_t *local = Quad("lp/wall");
	drawSurf_t *global = Quad("lp/wall");
	drawSurf_t *translucent = Quad("lp/wall");
	drawSurf_t *globalShadow = Volume(6, 6, 6);
	drawSurf_t *localShadow = Volume(6, 6, 6);
	vLight.localInteractions = local;
	vLight.globalInteractions = global;
	vLight.translucentInteractions = translucent;
	vLight.globalShadows = globalShadow;
	vLight.localShadows = localShadow;
	ClearLogs();
	Watch();
	RB_ARB2_DrawInteractions();

	const double expected[] = { Address(globalShadow->geo->shadowCache), Address(local->geo->ambientCache),
								Address(localShadow->geo->shadowCache), Address(global->geo->ambientCache),
								Address(translucent->geo->ambientCache) };
	ASSERT_EQ(draws.size(), 5u);
	// Successive draws from one address are merged into one entry, so what is compared is the
	// sequence of surfaces.
	std::vector<double> order;
	for (const draw_t &d : draws) {
		if (order.empty() || order.back() != d.vertexAddress) {
			order.push_back(d.vertexAddress);
		}
	}
	EXPECT_EQ(order, std::vector<double>(std::begin(expected), std::end(expected)));
	// The translucent surface switches the depth function to LESS for itself; the last check here
	// makes sure the back end's setting is EQUAL again afterwards, as the next light's opaque
	// surfaces depend on it.
	EXPECT_EQ(draws.back().depthFunc, GLS_DEPTHFUNC_LESS);
	EXPECT_EQ(draws[draws.size() - 2].depthFunc, GLS_DEPTHFUNC_EQUAL);
	EXPECT_EQ(backEnd.depthFunc, GLS_DEPTHFUNC_EQUAL);
	EXPECT_EQ(CountWith("glClear", { GL_STENCIL_BUFFER_BIT }), 1);
	// Two binds for two shadow chains: the program is bound again for the local volumes because
	// the interactions in between use a different one.
	EXPECT_EQ(CountWith("glBindProgramARB", { GL_VERTEX_PROGRAM_ARB, VPROG_STENCIL_SHADOW }), 2);
	// After the loop: no stencil test in force, unit 0 with its coordinates.
	EXPECT_GT(LastOf("glStencilFunc"), LastOf("glDrawElements"));
	EXPECT_EQ(qgl.Calls("glStencilFunc").back().args, (std::vector<double>{ GL_ALWAYS, 128, 255 }));
	EXPECT_EQ(backEnd.glState.currenttmu, 0);
	EXPECT_GT(LastOf("glEnableClientState", GL_TEXTURE_COORD_ARRAY), LastOf("glDrawElements"));
}

TEST_F(LightLoopTest, OnlyShadowedLightsClearTheStencil) {
	viewLight_t second = {};
	std::vector<float> secondRegs;
	Light(second, "lp/light", secondRegs);
	second.scissorRect = view.scissor;
	second.falloffImage = globalImages->noFalloffImage;
	second.globalInteractions = Quad("lp/wall");
	vLight.globalInteractions = Quad("lp/wall");
	vLight.globalShadows = Volume(6, 6, 6);
	// Moves the lower left corner of the first light's scissor so that its rectangle differs from
	// the view's.
	vLight.scissorRect.x1 = 10;
	vLight.scissorRect.y1 = 20;
	vLight.next = &second;
	r_skipTranslucent.SetBool(true);
	ClearLogs();
	RB_ARB2_DrawInteractions();
	EXPECT_EQ(CountWith("glClear", { GL_STENCIL_BUFFER_BIT }), 1);
	// The first scissor call belongs to the shadowed light. Its far edges stay where the view's
	// scissor has them, so the size shrinks by the corner's shift: 640 - 10 = 630 and 480 - 20 =
	// 460.
	EXPECT_EQ(qgl.Calls("glScissor").at(0).args, (std::vector<double>{ 10, 20, 630, 460 }));
	// The unshadowed light passes the stencil test everywhere before it draws.
	const std::vector<qglCall_t> &log = qgl.Log();
	// The last draw belongs to the second light. The loop finds the stencil function set most
	// recently before it, which is the one that draw was tested with.
	int lastDraw = LastOf("glDrawElements");
	int before = -1;
	for (int i = 0; i < lastDraw; i++) {
		if (strcmp(log[i].name, "glStencilFunc") == 0) {
			before = i;
		}
	}
	ASSERT_GE(before, 0);
	EXPECT_EQ(log[before].args, (std::vector<double>{ GL_ALWAYS, 128, 255 }));
}

// The fog and the blend light have surfaces but belong to a different pass. The dark light has a
// shadow volume and no surface to light, so neither the volume nor a stencil clear is worth
// issuing for it.
TEST_F(LightLoopTest, FogBlendAndUnlitLightsAreLeftOut) {
	viewLight_t fog = {}, blend = {}, dark = {};
	std::vector<float> fogRegs, blendRegs, darkRegs;
	Light(fog, "lp/fog", fogRegs);
	Light(blend, "lp/blend", blendRegs);
	Light(dark, "lp/light", darkRegs);
	fog.globalInteractions = Quad("lp/wall");
	blend.globalInteractions = Quad("lp/wall");
	dark.globalShadows = Volume(6, 6, 6);
	fog.next = &blend;
	blend.next = &dark;
	// The list starts at fog, so the light from SetUp is not part of this view.
	view.viewLights = &fog;
	ClearLogs();
	RB_ARB2_DrawInteractions();
	EXPECT_EQ(qgl.Count("glDrawElements"), 0);
	EXPECT_EQ(qgl.Count("glClear"), 0);
}

// Checks everything one interaction hands to OpenGL: vertex arrays, programs, parameters and
// textures, and that it is undone afterwards. It runs once for each treatment of the vertex
// colour, which shows in PP_COLOR_MODULATE.
TEST_F(LightLoopTest, EachInteractionGetsTheBindingTable) {
	r_gammaInShader.SetBool(true);
	// These values are picked to be recognisable in the parameters: brightness 1.5 appears
	// directly, gamma 2 as its inverse 0.5, and light scale 2 cancels the 0.5 in the light's
	// material.
	r_brightness.SetFloat(1.5f);
	r_gamma.SetFloat(2.0f);
	backEnd.lightScale = 2.0f;
	// Read as colour times modulate plus add, a vertex colour of 0.25 gives 1 for the plain
	// material, 0.25 for the coloured one and 0.75 for the inverse one.
	const struct {
		const char *material;
		float modulate, add;
	} cases[] = {
		{ "lp/wall", 0, 1 },
		{ "lp/colored", 1, 0 },
		{ "lp/inverse", -1, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.material);
		drawSurf_t *surf = Quad(c.material);
		vLight.globalInteractions = surf;
		ClearLogs();
		std::vector<std::pair<int, int>> binds; // (unit, texture) of each bind
		int unit = 0;
		auto previous = qgl.onCall;
		qgl.onCall = [&](const qglCall_t &call) {
			previous(call);
			if (strcmp(call.name, "glActiveTextureARB") == 0) {
				// A bind call does not name its unit, so the last selected one is tracked and
				// stored with each bind.
				unit = static_cast<int>(call.Int(0) - GL_TEXTURE0_ARB);
			} else if (strcmp(call.name, "glBindTexture") == 0) {
				binds.emplace_back(unit, static_cast<int>(call.Int(1)));
			}
		};
		RB_ARB2_DrawInteractions();
		// The handler refers to variables of this loop pass by reference, so it has to be removed
		// before they go out of scope.
		qgl.onCall = previous;

		ASSERT_EQ(qgl.Count("glDrawElements"), 1);
		const double ac = Address(surf->geo->ambientCache);
		// Offsets within a 60-byte vertex: position at 0, texture coordinates at 12, three vectors
		// at 20, 32 and 44, and the colour at 56. A change to the vertex layout has to be followed
		// here and in the stride.
		const struct {
			int index, size, offset;
		} attributes[] = { { 8, 2, 12 }, { 9, 3, 32 }, { 10, 3, 44 }, { 11, 3, 20 } };
		for (const auto &a : attributes) {
			EXPECT_EQ(CountWith("glVertexAttribPointerARB", { static_cast<double>(a.index), static_cast<double>(a.size),
															   GL_FLOAT, 0, 60, ac + a.offset }),
					  1)
				<< a.index;
			EXPECT_EQ(CountWith("glEnableVertexAttribArrayARB", { static_cast<double>(a.index) }), 1);
			EXPECT_EQ(CountWith("glDisableVertexAttribArrayARB", { static_cast<double>(a.index) }), 1);
		}
		EXPECT_EQ(CountWith("glColorPointer", { 4, GL_UNSIGNED_BYTE, 60, ac + 56 }), 1);
		EXPECT_EQ(CountWith("glVertexPointer", { 3, GL_FLOAT, 60, ac }), 1);
		EXPECT_EQ(CountWith("glBindProgramARB", { GL_VERTEX_PROGRAM_ARB, VPROG_INTERACTION }), 1);
		EXPECT_EQ(CountWith("glBindProgramARB", { GL_FRAGMENT_PROGRAM_ARB, FPROG_INTERACTION }), 1);

		std::map<int, std::vector<float>> env, fragment;
		// Vertex and fragment parameters share index numbers, so they are sorted by target. A
		// later value for the same index replaces an earlier one.
		for (const floatCall_t &f : Floats("glProgramEnvParameter4fvARB")) {
			(f.args[0] == GL_VERTEX_PROGRAM_ARB ? env : fragment)[static_cast<int>(f.args[1])].assign(f.v, f.v + 4);
		}
		// The surface's space leaves the coordinates as they are, so both origins arrive
		// unchanged. They differ in the fourth component: 0 for the light and 1 for the view.
		EXPECT_EQ(env[PP_LIGHT_ORIGIN], (std::vector<float>{ 1, 2, 3, 0 }));
		EXPECT_EQ(env[PP_VIEW_ORIGIN], (std::vector<float>{ 0, 0, 30, 1 }));
		EXPECT_EQ(env[PP_COLOR_MODULATE], (std::vector<float>{ c.modulate, c.add, 0, 0 }));
		EXPECT_EQ(env[PP_COLOR_ADD], (std::vector<float>{ 0, 0, 0, 0 }));
		EXPECT_EQ(env[PP_DIFFUSE_MATRIX_S], (std::vector<float>{ 1, 0, 0, 0 }));
		EXPECT_EQ(env[PP_DIFFUSE_MATRIX_T], (std::vector<float>{ 0, 1, 0, 0 }));
		for (int i = PP_LIGHT_ORIGIN; i <= PP_COLOR_ADD; i++) {
			EXPECT_EQ(env.count(i), 1u) << i;
		}
		EXPECT_EQ(fragment[0], (std::vector<float>{ 1, 1, 1, 1 })); // white × 0.5 × light scale 2
		EXPECT_EQ(fragment[1], (std::vector<float>{ 0, 0, 0, 0 }));
		// Brightness in the first three components and 1 / gamma in the fourth, the form the
		// rewritten fragment programs use: multiply by xyz, then raise to the power w.
		EXPECT_EQ(fragment[PP_GAMMA_BRIGHTNESS], (std::vector<float>{ 1.5f, 1.5f, 1.5f, 0.5f }));

		// The last texture bound on a unit. Binds of 0 are passed over, because the units are
		// emptied after the chain and that would hide what the draw used.
		auto boundOn = [&](int u) {
			int last = -1;
			for (const auto &b : binds) {
				if (b.first == u && b.second != 0) {
					last = b.second;
				}
			}
			return last;
		};
		EXPECT_EQ(boundOn(0), static_cast<int>(globalImages->normalCubeMapImage->texnum));
		EXPECT_EQ(boundOn(1), static_cast<int>(globalImages->flatNormalMap->texnum));
		EXPECT_EQ(boundOn(2), static_cast<int>(globalImages->noFalloffImage->texnum));
		EXPECT_EQ(boundOn(3), static_cast<int>(globalImages->whiteImage->texnum));
		EXPECT_EQ(boundOn(4), static_cast<int>(globalImages->whiteImage->texnum));
		// The material has no specular stage, so black takes its place and adds no highlight.
		EXPECT_EQ(boundOn(5), static_cast<int>(globalImages->blackImage->texnum));
		EXPECT_EQ(boundOn(6), static_cast<int>(globalImages->specularTableImage->texnum));
		// Units 6 down to 1 are emptied afterwards, and unit 0 selected.
		std::vector<int> after;
		// Everything after the last draw is clean-up, so just that part of the log is searched for
		// unit changes.
		const std::vector<qglCall_t> &log = qgl.Log();
		for (size_t i = static_cast<size_t>(LastOf("glDrawElements")); i < log.size(); i++) {
			if (strcmp(log[i].name, "glActiveTextureARB") == 0) {
				after.push_back(static_cast<int>(log[i].Int(0) - GL_TEXTURE0_ARB));
			}
		}
		EXPECT_EQ(after, (std::vector<int>{ 6, 5, 4, 3, 2, 1, 0 }));
		EXPECT_GT(LastOf("glDisable", GL_FRAGMENT_PROGRAM_ARB), LastOf("glDrawElements"));
	}
}

TEST_F(LightLoopTest, AnAmbientLightBindsTheAmbientNormalMapOnUnit0) {
	const struct {
		const char *light;
		zxImage *image;
	} cases[] = {
		{ "lp/ambient", globalImages->ambientNormalMap },
		{ "lp/light", globalImages->normalCubeMapImage },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.light);
		Light(vLight, c.light, lightRegs);
		vLight.localInteractions = Quad("lp/wall");
		RB_ARB2_DrawInteractions();
		// Unit 0 keeps it after the chain.
		const tmu_t &unit = backEnd.glState.tmu[0];
		const int texnum = static_cast<int>(c.image->texnum);
		// The unit records 2D and cube textures separately. Either is accepted, so the test does
		// not depend on which kind the image is.
		EXPECT_TRUE(unit.current2DMap == texnum || unit.currentCubeMap == texnum);
	}
}

TEST_F(LightLoopTest, PassesWhoseProgramsDidNotLoadAreLeftOut) {
	vLight.globalInteractions = Quad("lp/wall");
	vLight.globalShadows = Volume(6, 6, 6);
	// Losing either half of the interaction's program pair drops the surfaces but keeps the
	// volume. Losing the shadow program drops the volume but keeps the surface, unless the shadows
	// do without a vertex program.
	const struct {
		int unloaded;
		bool vertexProgramShadows;
		int volumeDraws, interactionDraws;
	} cases[] = {
		{ VPROG_INTERACTION, true, 1, 0 },
		{ FPROG_INTERACTION, true, 1, 0 },
		{ VPROG_STENCIL_SHADOW, true, 0, 1 },
		{ VPROG_STENCIL_SHADOW, false, 1, 1 }, // the volumes projected on the CPU need no program
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.unloaded);
		for (int i = 0; i < 9; i++) {
			// Switches off the one row with this identifier and switches the others on again, so
			// the cases do not build on each other.
			progs[i].loaded = progs[i].ident != static_cast<unsigned int>(c.unloaded);
		}
		r_useShadowVertexProgram.SetBool(c.vertexProgramShadows);
		ClearLogs();
		Watch();
		RB_ARB2_DrawInteractions();
		int volumeDraws = 0, interactionDraws = 0;
		for (const draw_t &d : draws) {
			(d.vertexSize == 4 ? volumeDraws : interactionDraws)++;
		}
		EXPECT_EQ(volumeDraws, c.volumeDraws);
		EXPECT_EQ(interactionDraws, c.interactionDraws);
		qgl.onCall = baseOnCall;
	}
}

// [SECTION] Stencil shadows

class StencilShadowTest : public LightPassTest {
protected:
	// Runs the shadow pass by itself, without the light loop around it. The log, the recorder and
	// the culling are reset first, so a test can call this repeatedly and every count refers to
	// the latest run.
	strings Run(drawSurf_t *volume) {
		ClearLogs();
		Watch();
		backEnd.glState.faceCulling = -1;
		RB_StencilShadowPass(volume);
		return StencilDraws();
	}
};

// Counting happens either where the depth test fails or where it passes. Without
// r_useVelmarsReverse a volume that is not external takes two rounds. The first counts down on
// failure and success alike, the second counts up on success. For one front-culled face, a visible
// pixel ends at -1 + 1 = 0 and a hidden one at -1, the same as the single round with
// "keep,decr,keep".
TEST_F(StencilShadowTest, OperationsPerFaceForEveryWayOfDrawing) {
	const struct {
		bool separate, velmars, external, mirror;
		strings draws;
	} cases[] = {
		{ false, true, false, false, { "front keep,decr,keep", "back keep,incr,keep" } },
		{ false, true, true, false, { "front keep,keep,incr", "back keep,keep,decr" } },
		{ false, false, false, false,
		  { "front keep,decr,decr", "back keep,incr,incr", "front keep,keep,incr", "back keep,keep,decr" } },
		{ false, false, true, false, { "front keep,keep,incr", "back keep,keep,decr" } },
		{ true, true, false, false, { "two back:keep,decr,keep front:keep,incr,keep" } },
		{ true, true, true, false, { "two back:keep,keep,incr front:keep,keep,decr" } },
		{ true, false, false, false,
		  { "two back:keep,decr,decr front:keep,incr,incr", "two back:keep,keep,incr front:keep,keep,decr" } },
		{ true, false, true, false, { "two back:keep,keep,incr front:keep,keep,decr" } },
		// A mirror turns the winding round: the faces swap.
		{ true, true, false, true, { "two back:keep,incr,keep front:keep,decr,keep" } },
		{ true, false, true, true, { "two back:keep,keep,decr front:keep,keep,incr" } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.separate) + std::to_string(c.velmars) + std::to_string(c.external) +
					 std::to_string(c.mirror));
		// With separate operations one two-sided draw replaces a pair of one-sided ones, so the
		// rounds take one draw each instead of two. In this table the draws with front culling
		// carry the operations that the separate form gives to GL_BACK.
		r_useStencilOpSeparate.SetBool(c.separate);
		r_useVelmarsReverse.SetBool(c.velmars);
		view.isMirror = c.mirror;
		// Outside the volume's caps an external volume is drawn without them.
		drawSurf_t *volume = Volume(36, 30, 24, 0, c.external ? 0 : DSF_VIEW_INSIDE_SHADOW);
		// Together with DSF_VIEW_INSIDE_SHADOW this forces the full range of 36 indexes; without
		// that flag the volume counts as external and 24 are drawn.
		vLight.viewInsideLight = true;
		EXPECT_EQ(Run(volume), c.draws);
		for (const draw_t &d : draws) {
			EXPECT_EQ(d.count, c.external ? 24 : 36);
		}
		// Afterwards lit surfaces draw where the stencil holds 128 or less.
		EXPECT_EQ(qgl.Calls("glStencilFunc").front().args, (std::vector<double>{ GL_ALWAYS, 1, 255 }));
		// The reference value stands on the left of the comparison: 128 >= 128 passes, while a
		// pixel that was counted up to 129 fails and stays unlit.
		EXPECT_EQ(qgl.Calls("glStencilFunc").back().args, (std::vector<double>{ GL_GEQUAL, 128, 255 }));
		EXPECT_EQ(qgl.Calls("glStencilOp").back().args, (std::vector<double>{ GL_KEEP, GL_KEEP, GL_KEEP }));
		// The pass ends on front-sided culling whichever way it drew, even when its last draw was
		// two-sided or back-sided.
		EXPECT_EQ(backEnd.glState.faceCulling, CT_FRONT_SIDED);
	}
}

TEST_F(StencilShadowTest, TheIndexRangeFollowsWhereTheViewIs) {
	// With both settings on, each volume takes exactly one draw, so draws[0] shows the chosen
	// range and its operations.
	r_useStencilOpSeparate.SetBool(true);
	r_useVelmarsReverse.SetBool(true);
	// The cap decision tests capBits against viewSees. With caps 3 and seen planes 2 they share a
	// bit, so the rear caps are kept and 30 indexes are drawn. With 3 and 4 they share none, so 24
	// suffice. The value 0 of the setting forces the full range, and 2 leaves out the caps while
	// still counting on depth failure.
	const struct {
		int useExternal, dsFlags, capBits, viewSees;
		bool viewInsideLight;
		int count;
		bool external;
	} cases[] = {
		{ 0, 0, 0, 0, false, 36, false },
		{ 2, DSF_VIEW_INSIDE_SHADOW, 0, 0, true, 24, false },
		{ 1, 0, 0, 0, true, 24, true },
		{ 1, DSF_VIEW_INSIDE_SHADOW, 0, 0, true, 36, false },
		{ 1, DSF_VIEW_INSIDE_SHADOW, SHADOW_CAP_INFINITE, 0, false, 36, false },
		{ 1, DSF_VIEW_INSIDE_SHADOW, 3, 2, false, 30, true },
		{ 1, DSF_VIEW_INSIDE_SHADOW, 3, 4, false, 24, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.useExternal << " " << c.dsFlags << " " << c.capBits << " " << c.viewSees);
		r_useExternalShadows.SetInteger(c.useExternal);
		vLight.viewInsideLight = c.viewInsideLight;
		vLight.viewSeesShadowPlaneBits = c.viewSees;
		const strings got = Run(Volume(36, 30, 24, c.capBits, c.dsFlags));
		ASSERT_EQ(draws.size(), 1u);
		EXPECT_EQ(draws[0].count, c.count);
		EXPECT_EQ(got[0], c.external ? "two back:keep,keep,incr front:keep,keep,decr"
									 : "two back:keep,decr,keep front:keep,incr,keep");
		// Shadow vertices are four floats, hence the stride of 16 bytes.
		EXPECT_EQ(CountWith("glVertexPointer", { 4, GL_FLOAT, 16 }), 1);
	}
}

// With shadows switched off, or with an empty chain, the pass returns before it touches the
// stencil function. Whatever the caller had set stays in force.
TEST_F(StencilShadowTest, NoShadowsDrawNothingAndLeaveTheStencilFunctionAlone) {
	r_shadows.SetInteger(0);
	Run(Volume(36, 30, 24));
	EXPECT_EQ(qgl.Count("glDrawElements"), 0);
	EXPECT_EQ(qgl.Count("glStencilFunc"), 0);
	r_shadows.SetInteger(1);
	Run(nullptr);
	EXPECT_EQ(qgl.Count("glStencilFunc"), 0);
}

TEST_F(StencilShadowTest, ShownVolumesAreColouredByTheirIndexRange) {
	// The colours are divided by this, which is why the expected values below are halved: 0.6 in
	// the table arrives as 0.3.
	backEnd.overBright = 2.0f;
	// Mode 3 shows just whether a volume is external; modes 1 and 2 colour by range. The same
	// volume without flags is therefore (0.1, 1, 0.1) in the first case and (0.6, 1, 0.1) in the
	// fifth. In the last case cap bit 1 is also in the light's seen planes, so the range without
	// front caps is chosen.
	const struct {
		int show, dsFlags, capBits;
		float r, g, b;
	} cases[] = {
		{ 3, 0, 0, 0.1f, 1, 0.1f },                        // external
		{ 3, DSF_VIEW_INSIDE_SHADOW, SHADOW_CAP_INFINITE, 1, 0.1f, 0.1f }, // not
		{ 1, DSF_VIEW_INSIDE_SHADOW, SHADOW_CAP_INFINITE, 1, 0.1f, 0.1f },
		{ 1, 0, SHADOW_CAP_INFINITE, 1, 0.4f, 0.1f },      // infinite, without caps
		{ 2, 0, 0, 0.6f, 1, 0.1f },                        // without caps
		{ 1, DSF_VIEW_INSIDE_SHADOW, 1, 0.1f, 1, 0.6f },   // without front caps
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.show << " " << c.dsFlags << " " << c.capBits);
		r_showShadows.SetInteger(c.show);
		vLight.viewInsideLight = false;
		vLight.viewSeesShadowPlaneBits = 1;
		Run(Volume(36, 30, 24, c.capBits, c.dsFlags));
		ASSERT_EQ(qgl.Count("glColor3f"), 1);
		const qglCall_t color = qgl.Calls("glColor3f")[0];
		EXPECT_FLOAT_EQ(static_cast<float>(color.Arg(0)), c.r / 2);
		EXPECT_FLOAT_EQ(static_cast<float>(color.Arg(1)), c.g / 2);
		EXPECT_FLOAT_EQ(static_cast<float>(color.Arg(2)), c.b / 2);
		ASSERT_EQ(draws.size(), 1u);
		// Shown volumes are drawn from both sides with the stencil test off, as visible colour
		// instead of as counts.
		EXPECT_EQ(draws[0].faceCulling, CT_TWO_SIDED);
		EXPECT_EQ(CountWith("glDisable", { GL_STENCIL_TEST }), 1);
		EXPECT_EQ(qgl.Count("glStencilOpSeparate"), 0);
	}
}

TEST_F(StencilShadowTest, DepthBoundsOnlyWithTheExtension) {
	drawSurf_t *volume = Volume(36, 30, 24);
	// 0.25 and 0.75 are exact in binary, so the values can be compared with the logged doubles
	// without a tolerance.
	volume->scissorRect.zmin = 0.25f;
	volume->scissorRect.zmax = 0.75f;
	Run(volume);
	EXPECT_EQ(qgl.Count("glDepthBoundsEXT"), 0);
	EXPECT_EQ(CountWith("glEnable", { GL_DEPTH_BOUNDS_TEST_EXT }), 0);
	glConfig.depthBoundsTestAvailable = true;
	Run(volume);
	EXPECT_EQ(CountWith("glDepthBoundsEXT", { 0.25, 0.75 }), 1);
	EXPECT_EQ(CountWith("glEnable", { GL_DEPTH_BOUNDS_TEST_EXT }), 1);
	EXPECT_EQ(CountWith("glDisable", { GL_DEPTH_BOUNDS_TEST_EXT }), 1);
}

// [SECTION] Fog lights

class FogLightTest : public LightPassTest {
protected:
	// The numbers are chosen so that each plane can be worked out by hand: the view stands at
	// height 30, the fog plane lies at height 10, and the view matrix shifts depth by -100.
	void SetUp() override {
		LightPassTest::SetUp();
		Light(vLight, "lp/fog", lightRegs);
		frustum = Quad("_default")->geo;
		vLight.frustumTris = frustum;
		vLight.fogPlane = zxPlane(0, 0, 1, -10);
		view.worldSpace.modelViewMatrix[14] = -100;
	}

	const srfTriangles_t *frustum = nullptr;
};

// The first plane scales the view depth by -0.5 / distance: -0.5 / 500 = -0.001 by default and
// -0.5 / 1000 = -0.0005 for alpha 1000. An alpha of 1 means that no distance was given. The shift
// of -100 then gives 0.1 and 0.05 as the constant term.
TEST_F(FogLightTest, DensityAndEnteringPlanesFromTheFogsDistance) {
	const struct {
		const char *material;
		float a;
	} cases[] = {
		{ "lp/fog", -0.001f },     // alpha 1: the 500-unit default
		{ "lp/fogFar", -0.0005f }, // alpha 1000
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.material);
		Light(vLight, c.material, lightRegs);
		vLight.globalInteractions = Quad("lp/wall");
		ClearLogs();
		Watch();
		RB_STD_FogAllLights();
		EXPECT_FLOAT_EQ(fogPlanes[0][2], c.a);
		EXPECT_FLOAT_EQ(fogPlanes[0][3], c.a * -100);
		// The fog plane (0, 0, 1, -10) scaled by 0.001, whatever the fog's density.
		EXPECT_FLOAT_EQ(fogPlanes[2][2], 0.001f);
		EXPECT_FLOAT_EQ(fogPlanes[2][3], -0.01f);
		// The view's own distance to the fog plane, scaled alike: 30 * 0.001 - 0.01 = 0.02. The
		// offset 0.5078125 is 0.5 + 1/128.
		EXPECT_FLOAT_EQ(fogPlanes[3][3], 0.5078125f + 0.02f);

		// The world's planes, with the coordinate offsets, on unit 0 s and t and unit 1 t and s.
		const std::vector<floatCall_t> planes = Floats("glTexGenfv");
		ASSERT_EQ(planes.size(), 8u); // the surface's space, then the volume's
		EXPECT_EQ(planes[0].args[0], GL_S);
		EXPECT_FLOAT_EQ(planes[0].v[2], c.a);
		// The offset 0.5 is added to the plane when it is sent and is not stored in fogPlanes: for
		// the first material 0.1 + 0.5 = 0.6.
		EXPECT_FLOAT_EQ(planes[0].v[3], c.a * -100 + 0.5f);
		// A plane without direction gives every vertex the same coordinate 0.5.
		EXPECT_EQ(std::vector<float>(planes[1].v, planes[1].v + 4), (std::vector<float>{ 0, 0, 0, 0.5f }));
		EXPECT_EQ(planes[2].args[0], GL_T);
		EXPECT_FLOAT_EQ(planes[2].v[3], -0.01f + 0.5078125f);
		EXPECT_EQ(planes[3].args[0], GL_S);
		EXPECT_FLOAT_EQ(planes[3].v[3], 0.5078125f + 0.02f);
		// The last fixed coordinates sent are the ones that remain set, so they are compared with
		// the view's own entering values.
		const qglCall_t enter = qgl.Calls("glTexCoord2f").back();
		EXPECT_FLOAT_EQ(static_cast<float>(enter.Arg(0)), 0.5078125f + 0.02f);
		EXPECT_FLOAT_EQ(static_cast<float>(enter.Arg(1)), 0.5078125f);

		// The surface with depth equal, then the volume's back faces nearer than what is drawn.
		ASSERT_EQ(draws.size(), 2u);
		EXPECT_EQ(draws[0].depthFunc, GLS_DEPTHFUNC_EQUAL);
		EXPECT_EQ(draws[1].vertexAddress, Address(frustum->ambientCache));
		EXPECT_EQ(draws[1].depthFunc, GLS_DEPTHFUNC_LESS);
		EXPECT_EQ(draws[1].faceCulling, CT_BACK_SIDED);
		EXPECT_EQ(backEnd.glState.faceCulling, CT_FRONT_SIDED);
		// One colour is set for the whole light; the volume's draw uses the one set for the
		// surfaces.
		EXPECT_EQ(qgl.Calls("glColor3fv").size(), 1u);
		// The stencil test is off while fog draws, on again afterwards.
		EXPECT_GT(LastOf("glEnable", GL_STENCIL_TEST), LastOf("glDrawElements"));
	}
}

TEST_F(FogLightTest, AFogWithoutCachedVolumeOrInAnXrayViewDrawsNothing) {
	vLight.globalInteractions = Quad("lp/wall");
	// A copy, so that the cache can be taken away here while the original stays usable for the
	// second half.
	srfTriangles_t uncached = *frustum;
	uncached.ambientCache = nullptr;
	vLight.frustumTris = &uncached;
	ClearLogs();
	RB_STD_FogAllLights();
	EXPECT_EQ(qgl.Count("glDrawElements"), 0);
	vLight.frustumTris = frustum;
	view.isXraySubview = true;
	ClearLogs();
	RB_STD_FogAllLights();
	EXPECT_EQ(qgl.Count("glDrawElements"), 0);
	// In an X-ray view the pass returns at once, before it even switches the stencil test off.
	EXPECT_EQ(qgl.Count("glDisable"), 0);
}

// [SECTION] Blend lights

class BlendLightTest : public LightPassTest {
protected:
	void SetUp() override {
		LightPassTest::SetUp();
		Light(vLight, "lp/blend", lightRegs);
		// Four planes that all differ, so each generated coordinate can be traced to its source:
		// the first three are s, t and q of the projection, the fourth is the falloff.
		vLight.lightProject[0] = zxPlane(1, 0, 0, 0.5f);
		vLight.lightProject[1] = zxPlane(0, 1, 0, 0.25f);
		vLight.lightProject[2] = zxPlane(0, 0, 1, 2);
		vLight.lightProject[3] = zxPlane(0, 0, -1, 1);
	}
};

// The material has three stages, and the middle one is switched off by its condition. Two stages
// times two chains make four draws, and both chains are finished before the next stage begins.
TEST_F(BlendLightTest, EachEnabledStageBlendsBothChains) {
	vLight.globalInteractions = Quad("lp/wall");
	vLight.localInteractions = Quad("lp/wall");
	ClearLogs();
	Watch();
	std::vector<int> states;
	// Here the current handler is chained and not baseOnCall, so that Watch() goes on recording
	// the same draws.
	auto previous = qgl.onCall;
	qgl.onCall = [&](const qglCall_t &c) {
		previous(c);
		if (strcmp(c.name, "glDrawElements") == 0) {
			// The depth mask bit is compared too, as blending must not write depth.
			states.push_back(backEnd.glState.glStateBits & (GLS_SRCBLEND_BITS | GLS_DSTBLEND_BITS | GLS_DEPTHMASK));
		}
	};
	RB_STD_FogAllLights();
	const int filter = GLS_SRCBLEND_DST_COLOR | GLS_DSTBLEND_ZERO | GLS_DEPTHMASK;
	const int add = GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE | GLS_DEPTHMASK;
	EXPECT_EQ(states, (std::vector<int>{ filter, filter, add, add }));
	for (const draw_t &d : draws) {
		EXPECT_EQ(d.depthFunc, GLS_DEPTHFUNC_EQUAL);
	}
	const std::vector<floatCall_t> colors = Floats("glColor4fv");
	// One colour for each enabled stage, shared by its chains. The first stage sets red to 0.5,
	// and the channels it does not mention stay at 1.
	ASSERT_EQ(colors.size(), 2u);
	EXPECT_EQ(std::vector<float>(colors[0].v, colors[0].v + 4), (std::vector<float>{ 0.5f, 1, 1, 1 }));
	// The projection's planes on unit 0 (s, t, q) and its falloff on unit 1 for each chain's space.
	const std::vector<floatCall_t> planes = Floats("glTexGenfv");
	// Four planes for every chain in every stage, so they are sent again even when the second
	// stage returns to the same space.
	ASSERT_EQ(planes.size(), 4u * 4);
	EXPECT_EQ(std::vector<float>(planes[0].v, planes[0].v + 4), (std::vector<float>{ 1, 0, 0, 0.5f }));
	EXPECT_EQ(planes[2].args[0], GL_Q);
	EXPECT_EQ(std::vector<float>(planes[3].v, planes[3].v + 4), (std::vector<float>{ 0, 0, -1, 1 }));
	// The falloff texture has a generated s; its t is held at the constant 0.5.
	EXPECT_EQ(CountWith("glTexCoord2f", { 0, 0.5 }), 1);
}

// The global chain decides whether the light is processed at all: if it is empty, the local chain
// is not drawn either and no planes are set.
TEST_F(BlendLightTest, WithoutGlobalInteractionsNothingIsDrawn) {
	vLight.localInteractions = Quad("lp/wall");
	ClearLogs();
	RB_STD_FogAllLights();
	EXPECT_EQ(qgl.Count("glDrawElements"), 0);
	EXPECT_EQ(qgl.Count("glTexGenfv"), 0);
}

// [SECTION] Program table

const char *const builtinPrograms[] = { "interaction.vfp", "bumpyEnvironment.vfp", "shadow.vp", "environment.vfp",
										"arbVP_glasswarp.txt", "arbFP_glasswarp.txt" };

// Tests the program table and its loader with the real program files plus a few small broken ones.
// The handler from SetUp notes each text that reaches OpenGL together with the program bound at
// that time, so tests can tell a load from a mere lookup.
class ARBProgramTest : public LightPassTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = LightPassTest::Files();
		for (const char *name : builtinPrograms) {
			files[std::string("glprogs/") + name] =
				zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/glprogs/" + name);
		}
		// Each of these breaks one rule of the loader: no start marker, no END, text around the
		// program, and a vertex program under a fragment name. tail.vp is the one that loads.
		files["glprogs/noMarker.vp"] = "MOV result.position, vertex.position;\nEND\n";
		files["glprogs/noEnd.vp"] = "!!ARBvp1.0\nMOV result.position, vertex.position;\n";
		files["glprogs/tail.vp"] = "# before\n!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n# after\n";
		files["glprogs/target.fp"] = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
		return files;
	}

	void SetUp() override {
		LightPassTest::SetUp();
		// The base class has marked nine rows as loaded, so the table is reset again to start
		// these tests from one that no load has touched.
		R_ResetARBPrograms();
		qgl.onCall = [this](const qglCall_t &c) {
			baseOnCall(c);
			if (strcmp(c.name, "glProgramStringARB") == 0) {
				// The text is copied during the call, by the length given, because the pointer
				// refers to memory of the loader that need not last. The program must already be
				// bound at this point for ident to be right.
				loads.push_back({ static_cast<unsigned int>(c.Int(0)), bound,
								  std::string(static_cast<const char *>(c.pointers[0]), static_cast<size_t>(c.Int(2))) });
				armed = true;
			} else if (strcmp(c.name, "glBindProgramARB") == 0) {
				bound = static_cast<unsigned int>(c.Int(1));
			}
		};
		// Comes last, so that anything printed during the set-up does not count as output of the
		// test.
		TestCommon().Reset();
	}

	// What reached glProgramStringARB: target, the program bound, the text.
	struct load_t {
		unsigned int target, ident;
		std::string text;
	};
	std::vector<load_t> loads;
	unsigned int bound = 0;
	// Static because the replaced qglGetError is a lambda without captures and cannot reach the
	// fixture object.
	static bool armed; // a program was just handed over
};

bool ARBProgramTest::armed = false;

// What was printed, without the warnings' lines.
std::string Said() {
	// Warnings are checked through their own list, so their lines are taken out here and the rest
	// keeps its order and its line breaks. A last line without a break is kept as well.
	std::string out;
	const std::string &p = TestCommon().printed;
	size_t start = 0;
	while (start < p.size()) {
		size_t end = p.find('\n', start);
		end = end == std::string::npos ? p.size() : end + 1;
		if (p.compare(start, 9, "WARNING: ") != 0) {
			out.append(p, start, end - start);
		}
		start = end;
	}
	return out;
}

// The program text of a file as the loader cuts it.
std::string ProgramPart(const std::string &file, const char *start) {
	// A .vfp file holds a vertex and a fragment program, so the start marker selects which one is
	// meant. The cut ends with the first END after it, those three letters included. The marker
	// has to be present in the file.
	const size_t begin = file.find(start);
	const size_t end = file.find("END", begin);
	return file.substr(begin, end + 3 - begin);
}

TEST_F(ARBProgramTest, ReloadLoadsTheNineRowsInOrderWithOrWithoutGammaInTheFragmentPrograms) {
	// The second round reloads rows that are already loaded and expects the plain text again,
	// which shows that the file is read afresh and the rewritten text is not kept.
	for (bool gamma : { true, false }) {
		SCOPED_TRACE(gamma);
		r_gammaInShader.SetBool(gamma);
		TestCommon().Reset();
		loads.clear();
		R_ReloadARBPrograms_f(zxCmdArgs());
		const char *const names[] = { "interaction.vfp", "interaction.vfp", "bumpyEnvironment.vfp",
									  "bumpyEnvironment.vfp", "shadow.vp", "environment.vfp", "environment.vfp",
									  "arbVP_glasswarp.txt", "arbFP_glasswarp.txt" };
		const unsigned int idents[] = { VPROG_INTERACTION, FPROG_INTERACTION, VPROG_BUMPY_ENVIRONMENT,
										FPROG_BUMPY_ENVIRONMENT, VPROG_STENCIL_SHADOW, VPROG_ENVIRONMENT,
										FPROG_ENVIRONMENT, VPROG_GLASSWARP, FPROG_GLASSWARP };
		// A load without errors prints just its file name and a line break, so the whole output
		// can be built from the list of names.
		std::string printed = "----- R_ReloadARBPrograms -----\n";
		ASSERT_EQ(loads.size(), 9u);
		for (int i = 0; i < 9; i++) {
			SCOPED_TRACE(i);
			printed += std::string("glprogs/") + names[i] + "\n";
			EXPECT_EQ(loads[i].ident, idents[i]);
			EXPECT_EQ(progs[i].ident, idents[i]);
			EXPECT_TRUE(progs[i].loaded);
			const bool fragment = loads[i].target == GL_FRAGMENT_PROGRAM_ARB;
			const std::string file = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/glprogs/" + names[i]);
			const std::string part = ProgramPart(file, fragment ? "!!ARBfp" : "!!ARBvp");
			// The rewrite applies to the part cut from the file, and to fragment programs alone;
			// vertex programs are handed over unchanged in both rounds.
			EXPECT_EQ(loads[i].text, fragment && gamma ? Rewrite(part) : part);
		}
		// An empty name marks the first free row; a reload adds none.
		EXPECT_EQ(progs[9].name[0], '\0');
		EXPECT_EQ(TestCommon().printed, printed);
		EXPECT_TRUE(TestCommon().warnings.empty());
	}
}

TEST_F(ARBProgramTest, FailedLoadsSayWhyAndLeaveTheRowUnloaded) {
	// The messages show the order of the checks: the file first, then whether the program kind is
	// available, then the start marker, then END. tail.fp is reported as not found although
	// fragment programs are off, and tail.vp under the fragment target as not available although
	// its marker would not match either.
	const struct {
		int target;
		const char *name;
		bool vertexAvailable, fragmentAvailable;
		const char *printed;
		unsigned int ident;
	} cases[] = {
		{ GL_VERTEX_PROGRAM_ARB, "missing.vp", true, true, "glprogs/missing.vp: File not found\n", 0 },
		{ GL_VERTEX_PROGRAM_ARB, "noMarker.vp", true, true, "glprogs/noMarker.vp: !!ARB not found\n", 19 },
		{ GL_VERTEX_PROGRAM_ARB, "noEnd.vp", true, true, "glprogs/noEnd.vp: END not found\n", 19 },
		// A vertex program's text under the fragment target has no start of its kind.
		{ GL_FRAGMENT_PROGRAM_ARB, "target.fp", true, true, "glprogs/target.fp: !!ARB not found\n", 19 },
		{ GL_VERTEX_PROGRAM_ARB, "tail.vp", false, true, "glprogs/tail.vp: GL_VERTEX_PROGRAM_ARB not available\n", 19 },
		{ GL_FRAGMENT_PROGRAM_ARB, "tail.fp", true, false, "glprogs/tail.fp: File not found\n", 0 },
		{ GL_FRAGMENT_PROGRAM_ARB, "tail.vp", true, false, "glprogs/tail.vp: GL_FRAGMENT_PROGRAM_ARB not available\n",
		  19 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		R_ResetARBPrograms();
		glConfig.ARBVertexProgramAvailable = c.vertexAvailable;
		glConfig.ARBFragmentProgramAvailable = c.fragmentAvailable;
		TestCommon().Reset();
		loads.clear();
		// A missing file gives 0, but the other failures still return the row's identifier 19. A
		// nonzero result therefore does not mean that the program can be used;
		// R_ARBProgramLoaded() answers that.
		EXPECT_EQ(R_FindARBProgram(c.target, c.name), static_cast<int>(c.ident));
		EXPECT_EQ(Said(), c.printed);
		EXPECT_EQ(TestCommon().warnings.size(), 1u);
		EXPECT_TRUE(loads.empty());
		EXPECT_FALSE(progs[9].loaded);
		EXPECT_FALSE(R_ARBProgramLoaded(c.ident));
	}
}

// At namespace scope because the replacement functions below have no captures and must reach these
// values.
GLenum fakeError = GL_NO_ERROR;
GLint fakePosition = -1;

// Lets the driver's answer to a program be chosen freely. The error alone decides whether the row
// counts as loaded; the position merely shapes the message.
TEST_F(ARBProgramTest, DriverVerdictsPrintTheErrorAndWhereItIs) {
	const auto savedError = qglGetError;
	const auto savedInteger = qglGetIntegerv;
	const auto savedString = qglGetString;
	// Reports the chosen error once after a program was handed over and no error after that, so
	// code that reads errors until none is left comes to an end.
	qglGetError = [] {
		const GLenum e = armed ? fakeError : GL_NO_ERROR;
		armed = false;
		return e;
	};
	qglGetIntegerv = [](GLenum name, GLint *v) {
		if (name == GL_PROGRAM_ERROR_POSITION_ARB) {
			*v = fakePosition;
		}
	};
	qglGetString = [](GLenum name) -> const GLubyte * {
		return reinterpret_cast<const GLubyte *>(name == GL_PROGRAM_ERROR_STRING_ARB ? "line 2: bad" : "");
	};
	// What the loader cuts out of tail.vp, 52 characters long. Error positions refer to this text
	// and not to the file.
	const std::string text = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND";
	const GLint end = static_cast<GLint>(text.size());
	// The printed excerpt starts 20 characters before the error, but not before the text: position
	// 25 prints from 5 on, and position 10 prints the whole text. A position equal to the length
	// is reported as the end of the program, and a position without an error gives a remark but
	// still loads.
	const struct {
		GLenum error;
		GLint position;
		std::string printed;
		bool loaded;
	} cases[] = {
		{ GL_NO_ERROR, -1, "\n", true },
		{ GL_NO_ERROR, 7, "\nGL_PROGRAM_ERROR_POSITION_ARB != -1 without error\n", true },
		{ GL_INVALID_OPERATION, -2, "\nGL_PROGRAM_ERROR_STRING_ARB: line 2: bad\nGL_PROGRAM_ERROR_POSITION_ARB < 0 with error\n",
		  false },
		{ GL_INVALID_OPERATION, end, "\nGL_PROGRAM_ERROR_STRING_ARB: line 2: bad\nerror at end of program\n", false },
		{ GL_INVALID_OPERATION, 25, "\nGL_PROGRAM_ERROR_STRING_ARB: line 2: bad\nerror at 25:\n" + text.substr(5) + "\n", false },
		{ GL_INVALID_OPERATION, 10, "\nGL_PROGRAM_ERROR_STRING_ARB: line 2: bad\nerror at 10:\n" + text + "\n", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.position);
		fakeError = c.error;
		fakePosition = c.position;
		R_ResetARBPrograms();
		TestCommon().Reset();
		EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "tail.vp"), 19);
		EXPECT_EQ(Said(), "glprogs/tail.vp" + c.printed);
		EXPECT_EQ(progs[9].loaded, c.loaded);
		EXPECT_EQ(TestCommon().warnings.size(), c.loaded ? 0u : 1u);
	}
	// These function pointers are global, so the originals go back in place for the tests that
	// follow.
	qglGetError = savedError;
	qglGetIntegerv = savedInteger;
	qglGetString = savedString;
}

TEST_F(ARBProgramTest, FindingComparesNamesWithoutExtensionsAndAddsNewRows) {
	// The lookup ignores upper and lower case and everything from the extension on, but the target
	// has to match. Rows of the built-in table are found this way without being loaded, as the
	// empty list of loads shows.
	EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_ARB, "interaction.fp"), FPROG_INTERACTION);
	EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_ARB, "INTERACTION"), FPROG_INTERACTION);
	EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "Shadow.vfp"), VPROG_STENCIL_SHADOW);
	EXPECT_TRUE(loads.empty());
	// The same name under the other target is a row of its own, here one without its kind of text.
	EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_ARB, "shadow.vp"), 19);
	EXPECT_FALSE(R_ARBProgramLoaded(19));
	// Removes the row just added, so that the next new program gets row 9 and identifier 19 again.
	R_ResetARBPrograms();

	// A new vertex program: row 9, identifier 19, the text from its start to "END".
	EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "tail.vp"), 19);
	EXPECT_EQ(std::string(progs[9].name), "tail.vp");
	ASSERT_EQ(loads.size(), 1u);
	EXPECT_EQ(loads[0].ident, 19u);
	EXPECT_EQ(loads[0].text, "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND");
	EXPECT_TRUE(R_ARBProgramLoaded(19));
	// A different extension finds the same row, so the text is not handed over a second time.
	EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "tail.txt"), 19);
	EXPECT_EQ(loads.size(), 1u);
	// Long names are cut to the row's 63 characters.
	const std::string longName(80, 'x');
	// There is no such file, hence the 0, yet the row is taken and keeps the shortened name: 63
	// characters and the terminator.
	EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, longName.c_str()), 0);
	EXPECT_EQ(std::string(progs[10].name), longName.substr(0, 63));
}

TEST_F(ARBProgramTest, AFullTableRefusesAndNoOpenGLLoadsNothing) {
	// Fills every row after the nine built-in ones. Target and name are both set, as the lookup
	// compares both.
	for (int i = 9; i < MAX_GLPROGS; i++) {
		progs[i].target = GL_VERTEX_PROGRAM_ARB;
		snprintf(progs[i].name, sizeof(progs[i].name), "p%d.vp", i);
	}
	TestCommon().Reset();
	// With no free row the request gives 0 and one warning, and no row is overwritten.
	EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "tail.vp"), 0);
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_TRUE(loads.empty());
	R_ResetARBPrograms();

	// Without OpenGL (the dedicated server) nothing is read or printed; the start of OpenGL loads it.
	glConfig.isInitialized = false;
	TestCommon().Reset();
	EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "tail.vp"), 0);
	R_ReloadARBPrograms_f(zxCmdArgs());
	EXPECT_EQ(TestCommon().printed, "----- R_ReloadARBPrograms -----\n");
	EXPECT_TRUE(loads.empty());
	glConfig.isInitialized = true;
	R_ReloadARBPrograms_f(zxCmdArgs());
	EXPECT_EQ(loads.size(), 10u);
	EXPECT_EQ(progs[9].ident, 19u);
}

// The renderer needs both kinds of program, so having one of them counts as not available.
TEST_F(ARBProgramTest, TheInitSaysWhetherBothProgramKindsAreThere) {
	const struct {
		bool vertex, fragment;
		const char *printed;
	} cases[] = {
		{ true, true, "ARB2 renderer: Available.\n" },
		{ true, false, "ARB2 renderer: Not available.\n" },
		{ false, true, "ARB2 renderer: Not available.\n" },
	};
	for (const auto &c : cases) {
		glConfig.ARBVertexProgramAvailable = c.vertex;
		glConfig.ARBFragmentProgramAvailable = c.fragment;
		TestCommon().Reset();
		R_ARB2_Init();
		EXPECT_EQ(Said(), c.printed);
	}
}

} // namespace
