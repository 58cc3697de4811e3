// Materials over the real declaration manager: the global keywords of a fixture file, the
// stage keywords, the work after parsing, expressions (against a Python reference) and the
// messages that make a material default.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/Cinematic.h"
#include "renderer/Material.h"
#include "tests/renderer/RoQTestSupport.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/TestHost.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// True when LeakSanitizer finds memory that nothing points to; false in builds without it.
bool LeaksFound() {
#if defined(__SANITIZE_ADDRESS__)
	// The recoverable check reports and returns, so the test can fail in the normal way and the
	// later tests still run.
	return __lsan_do_recoverable_leak_check() != 0;
#else
	return false;
#endif
}

// Returns the whole file as one string. A file that cannot be opened gives an empty string without
// a failure here; it shows only when a test misses its materials.
std::string Fixture(const char *name) {
	std::ifstream in(std::string(NORV_SOURCE_ROOT) + "tests/renderer/fixtures/" + name);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// Start() puts these in front of each test's materials. The sine and cosine tables have four
// entries, one per quarter turn, so a lookup at 0.25 gives exactly 1 and 0. The rotation and table
// tests count on those values.
const char *const TABLES = "table sinTable { { 0, 1, 0, -1 } }\ntable cosTable { { 1, 0, -1, 0 } }\n"
						   "table ramp { clamp { 0, 10 } }\ntable steps { snap { 1, 2, 3, 4 } }\n";

// Each test calls Start() once with its own material text, fetches materials with M(), which
// parses them on first use, and reads fields or evaluated registers. Stage fields such as colours
// and matrices hold register numbers, so most value checks go through Eval() or the expression
// registers.
class MaterialTest : public zxFrameworkTest {
protected:
	// Takes the extra files by value and adds the two material files to that copy. An extra file
	// with one of those two names would be replaced.
	void Start(const std::string &mtr, zxDeclFiles more = zxDeclFiles()) {
		// Images are only registered, keeping what the material asked for: a load of a
		// missing file would turn them into the default pattern's settings.
		zxImageManager::image_preload.SetBool(false);
		// Parsing a material registers its images, so the image manager has to be running before
		// the declarations exist.
		globalImages->Init();
		more["materials/keywords.mtr"] = Fixture("keywords.mtr");
		more["materials/t.mtr"] = std::string(TABLES) + mtr;
		decls.reset(new zxRunningDecls(more));
	}
	void TearDown() override {
		// The materials go before the images they point to, and the preload setting is put back
		// for tests that do load images.
		decls.reset();
		globalImages->Shutdown();
		zxImageManager::image_preload.SetBool(true);
		zxFrameworkTest::TearDown();
	}
	const zxMaterial *M(const char *name) {
		// The false forbids making up a material for an undeclared name, so a misspelt name is
		// reported here and gives null. It is only an EXPECT, because the function returns a
		// value; callers that continue rely on the name being declared.
		const zxMaterial *m = declManager->FindMaterial(name, false);
		EXPECT_NE(m, nullptr) << name;
		return m;
	}
	// The registers of a material evaluated at time 0 with zero parameters.
	std::vector<float> Eval(const zxMaterial *m, float time = 0, const float *parms = nullptr) {
		// The buffer has one float per register of this very material, so a register number taken
		// from one of its stages is a valid index. No sound emitter is passed, which makes the
		// sound term read 0.
		std::vector<float> regs(static_cast<size_t>(m->GetNumRegisters()));
		float zero[MAX_ENTITY_SHADER_PARMS] = {};
		viewDef_t view = {};
		view.floatTime = time;
		m->EvaluateRegisters(regs.data(), parms ? parms : zero, &view, nullptr);
		return regs;
	}
	// Made default: parsed again from its default definition.
	static bool Defaulted(const zxMaterial *m) { return m->GetState() == DS_DEFAULTED; }
	// Held by pointer, so that a test can take all declarations down early, as the leak check
	// does.
	std::unique_ptr<zxRunningDecls> decls;
};

TEST_F(MaterialTest, MaterialParseGlobalKeywords) {
	Start("");
	struct Case {
		const char *name;
		// The check returns nothing, so ASSERT can be used inside it. A failed one leaves only
		// that check, and the loop goes on to the next material.
		std::function<void(const zxMaterial *)> check;
	};
	const Case cases[] = {
		{ "textures/k/editor", [](const zxMaterial *m) {
			 EXPECT_STREQ(m->GetEditorImageName(), "textures/k/editor_ed.tga");
			 EXPECT_STREQ(m->GetDescription(), "a test");
			 // The image is registered without the extension, while the editor image name above
			 // keeps the text as written.
			 EXPECT_STREQ(m->GetEditorImage()->imgName.c_str(), "textures/k/editor_ed");
			 EXPECT_EQ(m->GetEditorAlpha(), 0.5f);
		 } },
		{ "textures/k/water", [](const zxMaterial *m) {
			 // Masking with both bits checks two things at once: water is set and the solid bit,
			 // which a material has by default, is gone.
			 EXPECT_EQ(m->GetContentFlags() & (CONTENTS_WATER | CONTENTS_SOLID), CONTENTS_WATER);
			 EXPECT_EQ(m->GetSurfaceType(), SURFTYPE_WOOD);
		 } },
		{ "textures/k/ffnb", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetSurfaceType(), SURFTYPE_FORCEFIELD);
			 EXPECT_EQ(m->GetContentFlags() & (CONTENTS_FORCEFIELD | CONTENTS_SOLID), CONTENTS_FORCEFIELD);
		 } },
		{ "textures/k/po_alone", [](const zxMaterial *m) {
			 // The keyword without a number gives an offset of 1. The next two rows show a number
			 // taken as given and a word read as 0.
			 EXPECT_EQ(m->GetPolygonOffset(), 1.0f);
			 EXPECT_TRUE(m->TestMaterialFlag(MF_POLYGONOFFSET));
			 EXPECT_EQ(m->GetSort(), SS_DECAL);
		 } },
		{ "textures/k/po_num", [](const zxMaterial *m) { EXPECT_EQ(m->GetPolygonOffset(), 2.0f); } },
		{ "textures/k/po_word", [](const zxMaterial *m) { EXPECT_EQ(m->GetPolygonOffset(), 0.0f); } },
		{ "textures/k/flags", [](const zxMaterial *m) {
			 // Only these bits are compared, so other flags that the parser may set do not disturb
			 // the check.
			 const int want = MF_NOSHADOWS | MF_NOSELFSHADOW | MF_NOPORTALFOG | MF_FORCESHADOWS | MF_UNLIT |
							  MF_SKIPCLIP | MF_LIGHT_WHOLE_MESH;
			 EXPECT_EQ(m->GetMaterialFlags() & want, want);
			 EXPECT_TRUE(m->SuppressInSubview() && m->IsPortalSky() && m->IsFogLight() && m->IsBlendLight() &&
						 m->IsAmbientLight() && m->UseUnsmoothedTangents());
			 EXPECT_FALSE(m->AllowOverlays());
		 } },
		{ "textures/k/azc", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetStage(0)->texture.image->repeat, TR_CLAMP_TO_ZERO);
		 } },
		{ "textures/k/clampg", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetStage(0)->texture.image->repeat, TR_CLAMP);
		 } },
		{ "textures/k/mirror", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetSort(), SS_SUBVIEW);
			 EXPECT_EQ(m->Coverage(), MC_OPAQUE);
			 EXPECT_EQ(m->GetSubviewClass(), SC_MIRROR);
			 EXPECT_TRUE(m->HasSubview());
		 } },
		{ "textures/k/skyp", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetSubviewClass(), SC_PORTAL_SKYBOX);
			 EXPECT_EQ(m->GetNumStages(), 1);
		 } },
		{ "textures/k/direct", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetSubviewClass(), SC_PORTAL);
			 EXPECT_TRUE(m->IsDiscrete());
			 EXPECT_EQ(m->GetContentFlags() & CONTENTS_SOLID, 0);
			 // The getter returns a register number, not the distance, hence the second lookup.
			 EXPECT_EQ(m->GetExpressionRegisters()[m->GetDirectPortalDistance()], 200.0f);
		 } },
		{ "textures/k/back", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetCullType(), CT_BACK_SIDED);
			 EXPECT_TRUE(m->TestMaterialFlag(MF_NOSHADOWS));
		 } },
		{ "textures/k/sort1", [](const zxMaterial *m) { EXPECT_EQ(m->GetSort(), 12.5f); } },
		{ "textures/k/sort2", [](const zxMaterial *m) { EXPECT_EQ(m->GetSort(), SS_ALMOST_NEAREST); } },
		{ "textures/k/spectrum", [](const zxMaterial *m) { EXPECT_EQ(m->Spectrum(), 7); } },
		{ "textures/k/decal", [](const zxMaterial *m) {
			 decalInfo_t d = m->GetDecalInfo();
			 EXPECT_EQ(d.stayTime, 2500);
			 EXPECT_EQ(d.fadeTime, 1000);
			 EXPECT_EQ(d.start[1], 0.5f);
			 EXPECT_EQ(d.end[3], 0.0f);
			 EXPECT_EQ(m->GetSort(), SS_DECAL);
			 EXPECT_TRUE(m->IsDiscrete());
			 EXPECT_EQ(m->Coverage(), MC_TRANSLUCENT);
		 } },
		{ "textures/k/matter", [](const zxMaterial *m) { EXPECT_EQ(m->GetSurfaceType(), SURFTYPE_PIPE); } },
		{ "textures/k/sprite", [](const zxMaterial *m) {
			 EXPECT_EQ(m->Deform(), DFRM_SPRITE);
			 EXPECT_EQ(m->GetCullType(), CT_TWO_SIDED);
		 } },
		{ "textures/k/flare", [](const zxMaterial *m) {
			 EXPECT_EQ(m->Deform(), DFRM_FLARE);
			 EXPECT_EQ(m->GetExpressionRegisters()[m->GetDeformRegister(0)], 3.0f);
		 } },
		{ "textures/k/turb", [](const zxMaterial *m) {
			 EXPECT_EQ(m->Deform(), DFRM_TURB);
			 ASSERT_NE(m->GetDeformDecl(), nullptr);
			 EXPECT_STREQ(m->GetDeformDecl()->GetName(), "ramp");
			 EXPECT_EQ(m->GetExpressionRegisters()[m->GetDeformRegister(2)], 3.0f);
		 } },
		{ "textures/k/corona", [](const zxMaterial *m) {
			 // No deform is left on the material, but the keyword's side effects are: two-sided
			 // culling and no shadows.
			 EXPECT_EQ(m->Deform(), DFRM_NONE);
			 EXPECT_EQ(m->GetCullType(), CT_TWO_SIDED);
			 EXPECT_TRUE(m->TestMaterialFlag(MF_NOSHADOWS));
			 EXPECT_EQ(m->GetNumStages(), 1);
		 } },
		{ "textures/k/rb", [](const zxMaterial *m) {
			 EXPECT_STREQ(m->GetRenderBump(), "-size 256 256 models/x.lwo");
		 } },
		{ "textures/k/implicit", [](const zxMaterial *m) {
			 // Sorted into one bump, diffuse, specular group.
			 ASSERT_EQ(m->GetNumStages(), 3);
			 EXPECT_EQ(m->GetStage(0)->lighting, SL_BUMP);
			 EXPECT_STREQ(m->GetStage(0)->texture.image->imgName.c_str(), "heightmap( textures/k/h, 4)");
			 EXPECT_EQ(m->GetStage(0)->texture.image->depth, TD_BUMP);
			 EXPECT_EQ(m->GetStage(1)->lighting, SL_DIFFUSE);
			 EXPECT_EQ(m->GetStage(2)->lighting, SL_SPECULAR);
			 EXPECT_EQ(m->GetStage(2)->texture.image->depth, TD_SPECULAR);
			 EXPECT_EQ(m->Coverage(), MC_OPAQUE);
			 // In an opaque material the lit stages are drawn with the depth test set to "equal"
			 // and the depth mask bit on. The parser adds both; the stage text does not ask for
			 // them.
			 EXPECT_EQ(m->GetStage(0)->drawStateBits, GLS_DEPTHFUNC_EQUAL | GLS_DEPTHMASK);
			 EXPECT_EQ(m->GetContentFlags() & CONTENTS_OPAQUE, CONTENTS_OPAQUE);
			 EXPECT_STREQ(m->GetEditorImage()->imgName.c_str(), "textures/k/d");
		 } },
		{ "textures/k/skybox", [](const zxMaterial *m) {
			 EXPECT_EQ(m->Coverage(), MC_OPAQUE);
			 EXPECT_FALSE(m->AllowOverlays());
			 EXPECT_TRUE(m->NoFragment());
		 } },
		{ "textures/k/falloff", [](const zxMaterial *m) {
			 ASSERT_NE(m->LightFalloffImage(), nullptr);
			 EXPECT_STREQ(m->LightFalloffImage()->imgName.c_str(), "makeIntensity( lights/f)");
			 EXPECT_EQ(m->LightFalloffImage()->repeat, TR_CLAMP);
			 EXPECT_FALSE(m->LightFalloffImage()->allowDownSize);
		 } },
		{ "textures/k/guis", [](const zxMaterial *m) { EXPECT_EQ(m->GetEntityGui(), 2); } },
		{ "textures/k/twosided", [](const zxMaterial *m) {
			 // Two-sidedness is kept as a request for back side geometry while the cull type stays
			 // front-sided, unlike the sprite and corona rows, which change the cull type.
			 EXPECT_EQ(m->GetCullType(), CT_FRONT_SIDED);
			 EXPECT_TRUE(m->ShouldCreateBackSides());
			 ASSERT_EQ(m->GetNumStages(), 2); // the implicit _flat bump stage
			 EXPECT_STREQ(m->GetStage(0)->texture.image->imgName.c_str(), "_flat");
		 } },
		{ "textures/k/postproc", [](const zxMaterial *m) {
			 EXPECT_EQ(m->GetSort(), SS_POST_PROCESS);
			 EXPECT_EQ(m->Coverage(), MC_TRANSLUCENT);
			 EXPECT_EQ(m->GetStage(0)->drawStateBits, GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE);
		 } },
	};
	for (const Case &c : cases) {
		// The trace adds the material's name to every failure inside the check, which could not
		// tell the rows apart otherwise.
		SCOPED_TRACE(c.name);
		const zxMaterial *m = M(c.name);
		ASSERT_NE(m, nullptr);
		EXPECT_FALSE(Defaulted(m));
		c.check(m);
	}
}

TEST_F(MaterialTest, MaterialParseInfoParmsTable) {
	Start("");
	// Fixes the size of the table, so that a row added or lost is noticed; the loop itself would
	// follow the new size silently.
	ASSERT_EQ(zxMaterial::numInfoParms, 39);
	for (int i = 0; i < zxMaterial::numInfoParms; i++) {
		const infoParm_t &p = zxMaterial::infoParms[i];
		SCOPED_TRACE(p.name);
		const std::string name = std::string("textures/ip/") + p.name;
		// Start from the surface type "metal" so that a type row shows it replaces the bits.
		const std::string text = "metal " + std::string(p.name) + " { blend add map a }";
		// The true creates a declaration for the unknown name. Its text is then replaced and the
		// declaration invalidated, so that the FindMaterial() call below parses the new text
		// instead of keeping the made-up definition.
		zxDecl *decl = const_cast<zxDecl *>(declManager->FindType(DECL_MATERIAL, name.c_str(), true));
		decl->SetText(("material " + name + " {" + text + "}").c_str());
		decl->Invalidate();
		const zxMaterial *m = declManager->FindMaterial(name.c_str());
		// The expected contents start from solid, which every material has, and add the row's
		// bits. Solid is taken away last, for rows that clear it.
		int contents = CONTENTS_SOLID | p.contents;
		if (p.clearSolid) {
			contents &= ~CONTENTS_SOLID;
		}
		// The opaque bit is left out, because it comes from the material's coverage and not from
		// the keyword under test.
		EXPECT_EQ(m->GetContentFlags() & ~CONTENTS_OPAQUE, contents);
		// A row with type bits must replace metal entirely; a row without them must leave metal in
		// place. Adding the bits together would give a third, wrong type.
		const int type = (p.surfaceFlags & SURF_TYPE_MASK) ? (p.surfaceFlags & SURF_TYPE_MASK) : SURFTYPE_METAL;
		EXPECT_EQ(m->GetSurfaceType(), type);
		// The flags outside the type field must be exactly the row's, so neither "metal" nor the
		// stage may add one.
		EXPECT_EQ(m->GetSurfaceFlags() & ~SURF_TYPE_MASK, p.surfaceFlags & ~SURF_TYPE_MASK);
	}
}

TEST_F(MaterialTest, MaterialDerivedTests) {
	Start("textures/d/plain { { blend diffusemap map a } }\n"
		  "textures/d/sprite { deform sprite { map a } }\n"
		  "textures/d/mirror { mirror { map a } }\n"
		  "textures/d/gui { guiSurf entity { map a } }\n"
		  "textures/d/flag { discrete { map a } }\n"
		  "textures/d/noshadow { noshadows { blend diffusemap map a } }\n"
		  "textures/d/noself { noSelfShadow { blend diffusemap map a } }\n"
		  "textures/d/forced { noshadows forceShadows { map a } }\n"
		  "textures/d/nofog { noFog { map a } }\n"
		  "textures/d/glass { translucent { map a } }\n"
		  "textures/d/fog { fogLight { map a } }\n");
	const struct {
		const char *name;
		// The rows fill these by position, in the same order as the six checks in the loop. In the
		// row textures/d/forced, forceShadows wins over noshadows, so both shadow columns are
		// true.
		bool discrete, castsShadow, fogged, litBackSides, lightCastsShadows, lightReachesBackSides;
	} cases[] = {
		{ "textures/d/plain", false, true, true, false, true, false },
		{ "textures/d/sprite", true, false, true, false, false, false },
		{ "textures/d/mirror", true, true, true, false, true, false },
		{ "textures/d/gui", true, true, true, false, true, false },
		{ "textures/d/flag", true, true, true, false, true, false },
		{ "textures/d/noshadow", false, false, true, true, false, false },
		{ "textures/d/noself", false, true, true, true, true, false },
		{ "textures/d/forced", false, true, true, false, true, false },
		{ "textures/d/nofog", false, true, false, false, true, false },
		{ "textures/d/glass", false, false, false, false, false, false },
		{ "textures/d/fog", false, true, true, false, false, true },
	};
	for (const auto &c : cases) {
		// M() is called once per row, so each material is parsed here for the first time, with the
		// derived answers worked out from its keywords and stages.
		const zxMaterial *m = M(c.name);
		EXPECT_EQ(m->IsDiscrete(), c.discrete) << c.name;
		EXPECT_EQ(m->SurfaceCastsShadow(), c.castsShadow) << c.name;
		EXPECT_EQ(m->ReceivesFog(), c.fogged) << c.name;
		EXPECT_EQ(m->ReceivesLightingOnBackSides(), c.litBackSides) << c.name;
		EXPECT_EQ(m->LightCastsShadows(), c.lightCastsShadows) << c.name;
		EXPECT_EQ(m->LightEffectsBackSides(), c.lightReachesBackSides) << c.name;
	}
}

TEST_F(MaterialTest, MaterialParseEmptyUnknownAndDefaults) {
	// The second material lacks its closing brace, and it stands last, so it cannot swallow
	// another definition.
	Start("textures/e/empty { }\ntextures/e/open { { map a }\n");
	const zxMaterial *empty = M("textures/e/empty");
	EXPECT_EQ(empty->GetNumStages(), 0);
	EXPECT_EQ(empty->Coverage(), MC_TRANSLUCENT);
	EXPECT_EQ(empty->GetEditorAlpha(), 0.5f);
	// With no stage there is nothing to cast a shadow: the material becomes translucent and gets
	// the flag without a keyword.
	EXPECT_TRUE(empty->TestMaterialFlag(MF_NOSHADOWS));
	EXPECT_EQ(empty->GetSort(), SS_MEDIUM);
	EXPECT_FALSE(empty->AllowOverlays());
	EXPECT_STREQ(empty->ImageName(), "_scratch");

	// Messages are printed while a material is parsed, which happens at its first lookup. The log
	// is therefore cleared just before.
	Clear();
	const zxMaterial *unknown = M("textures/k/unknown");
	EXPECT_TRUE(Defaulted(unknown));
	EXPECT_NE(Printed().find("unknown general material parameter 'bogusword' in 'textures/k/unknown'"), std::string::npos) << Printed();
	// The default definition: one blended stage of _default.
	ASSERT_EQ(unknown->GetNumStages(), 1);
	EXPECT_STREQ(unknown->ImageName(), "_default");
	// Only the low eight bits are compared, so mask and depth bits above them do not matter here.
	EXPECT_EQ(unknown->GetStage(0)->drawStateBits & 255, 101);

	// An undeclared name: one blended, coloured, clamped stage of the image of that name.
	const zxMaterial *implicit = declManager->FindMaterial("textures/e/nowhere");
	ASSERT_EQ(implicit->GetNumStages(), 1);
	EXPECT_STREQ(implicit->ImageName(), "textures/e/nowhere");
	EXPECT_EQ(implicit->GetStage(0)->texture.image->repeat, TR_CLAMP);
	EXPECT_EQ(implicit->GetStage(0)->color.registers[0], EXP_REG_PARM0);
	// The stage's colour reads the entity's parameters, so the registers differ from entity to
	// entity and cannot be shared as constants.
	EXPECT_EQ(implicit->ConstantRegisters(), nullptr);

	// A long name still gives whole, parsable text.
	const std::string longName = "textures/e/" + std::string(3000, 'x');
	const zxMaterial *longOne = declManager->FindMaterial(longName.c_str());
	ASSERT_EQ(longOne->GetNumStages(), 1);
	EXPECT_EQ(longOne->GetStage(0)->color.registers[0], EXP_REG_PARM0);

	// The open brace is found only at the end of the text, and the material falls back to the
	// default definition.
	EXPECT_TRUE(Defaulted(M("textures/e/open")));
}

TEST_F(MaterialTest, MaterialStageKeywords) {
	// Program stages keep the programs the table gives them, which needs OpenGL running and
	// the program files; without program support the files are only given their rows.
	const bool wasInitialized = glConfig.isInitialized;
	const bool hadVertex = glConfig.ARBVertexProgramAvailable, hadFragment = glConfig.ARBFragmentProgramAvailable;
	glConfig.isInitialized = true;
	glConfig.ARBVertexProgramAvailable = glConfig.ARBFragmentProgramAvailable = false;
	// Empties the program table, so that the programs found later were entered under the settings
	// just made.
	R_ResetARBPrograms();
	// Each file holds a vertex and a fragment program one after the other, so a single name serves
	// both kinds.
	zxDeclFiles programs = { { "glprogs/p.vfp", "!!ARBvp1.0\nEND\n!!ARBfp1.0\nEND\n" },
							 { "glprogs/megaTexture.vfp", "!!ARBvp1.0\nEND\n!!ARBfp1.0\nEND\n" } };
	struct restore_t {
		bool initialized, vertex, fragment;
		// Runs however the test ends, including after a failed ASSERT. The flags are put back
		// first and the table is reset last, which drops the rows made under the test's settings.
		~restore_t() {
			glConfig.isInitialized = initialized;
			glConfig.ARBVertexProgramAvailable = vertex;
			glConfig.ARBFragmentProgramAvailable = fragment;
			R_ResetARBPrograms();
		}
	} restore{ wasInitialized, hadVertex, hadFragment };
	// All materials are given at once but parsed one by one at their first lookup. This allows
	// files to be added further down, before the material that needs them is fetched.
	Start("textures/s/blends { { blend GL_ONE, GL_ZERO map a } { blend add map a } { blend filter map a }\n"
		  "{ blend none map a } { blend GL_DST_ALPHA , GL_ONE_MINUS_SRC_COLOR map a } { blend shader map a }\n"
		  "{ maskRed blend add map a } { blend add maskRed maskDepth map a } }\n"
		  "textures/s/nocomma { { blend GL_SRC_ALPHA GL_ONE map a } }\n"
		  "textures/s/badblend { { blend GL_FOO, GL_ONE map a } }\n"
		  "textures/s/matrix { { map a scale 2, 2 scroll 0.5, 0 } { map a centerScale 2, 2 } { map a rotate time } }\n"
		  "textures/s/opts { { map a nearest clamp nopicmip cubeMap env/sky } { map b linear zeroclamp forceHighQuality }\n"
		  "{ map c alphazeroclamp highquality } { cameraCubeMap env/c } { skybox env/s } }\n"
		  "textures/s/dyn { { mirrorRenderMap 256 128 } { remoteRenderMap 64 32 } { xrayRenderMap 8 8 }\n"
		  "{ videomap loop video/a.roq } { soundmap waveform } { map a screen } { map a glassWarp } }\n"
		  "textures/s/misc { { map a vertexColor privatePolygonOffset\n alphaTest 0.5 ignoreAlphaTest if parm4 > 1\n"
		  " color 1, 0.5, 0.25, 1 name rest of it\n glowStage shaderFallback1 highres scopeView notScopeView shuttleView\n"
		  " aeloWalk growIn 1 2 3\n specularEXP 1 2\n } { map b inverseVertexColor privatePolygonOffset 3 rgba 0.5 } }\n"
		  "textures/s/prog { { program p.vfp\n vertexParm 0 1\n vertexParm 1 1, 2\n vertexParm 3 1, 2, 3, 4\n"
		  " fragmentParm 2 time\n fragmentMap 1 b\n fragmentMap 0 cubeMap nearest cc\n } }\n"
		  "textures/s/mega { { megaTexture m.mega } }\n"
		  "textures/s/texgen { { map a texGen wobbleSky 1 2 3 } { map b texGen reflect } }\n"
		  "textures/s/badtexgen { { map a texGen bogus } }\n"
		  "textures/s/noimage { { blend add } }\n"
		  "textures/s/badparm { { program p.vfp vertexParm 9 1 } }\n"
		  "textures/s/unknowntok { { map a frobnicate } }\n",
		  programs);
	const zxMaterial *b = M("textures/s/blends");
	ASSERT_EQ(b->GetNumStages(), 8);
	const int masks = GLS_DEPTHMASK | GLS_DEPTHFUNC_EQUAL;
	// The last two stages show that order matters. In "maskRed blend add" the blend replaces the
	// bits set before it and 32 remains; in "blend add maskRed" the red mask comes after and
	// stays. The fifth combines a source factor of 7 with a destination factor of 64.
	const int want[8] = { 0, 32, 3, 33, 7 | 64, 32, 32, 32 | GLS_REDMASK };
	for (int i = 0; i < 8; i++) {
		// Opaque (the first stage replaces what is drawn): every stage tests depth "equal".
		EXPECT_EQ(b->GetStage(i)->drawStateBits & ~masks, want[i]) << i;
		EXPECT_EQ(b->GetStage(i)->drawStateBits & masks, masks) << i;
	}
	// The two blend factors need a comma between them; without it the whole material is refused,
	// not just the stage.
	EXPECT_TRUE(Defaulted(M("textures/s/nocomma")));
	Clear();
	EXPECT_TRUE(Defaulted(M("textures/s/badblend")));
	EXPECT_NE(Printed().find("unknown blend mode 'GL_FOO' in material 'textures/s/badblend'"), std::string::npos) << Printed();

	// Scroll acts first: ( 2, 0, 1 ; 0, 2, 0 ).
	const zxMaterial *mx = M("textures/s/matrix");
	std::vector<float> r = Eval(mx);
	const textureStage_t &t0 = mx->GetStage(0)->texture;
	// The text says scale before scroll, but the offset is 1 and not 0.5: s becomes 2 * ( s + 0.5
	// ) = 2s + 1.
	const float m0[6] = { 2, 0, 1, 0, 2, 0 };
	// A centred scale keeps the middle of the texture in place: s becomes 2 * ( s - 0.5 ) + 0.5 =
	// 2s - 0.5, and the same holds for t.
	const float m1[6] = { 2, 0, -0.5f, 0, 2, -0.5f };
	for (int i = 0; i < 6; i++) {
		// The matrix holds register numbers in two rows of three, so i / 3 picks the row and i % 3
		// the column.
		EXPECT_EQ(r[t0.matrix[i / 3][i % 3]], m0[i]) << i;
		EXPECT_EQ(r[mx->GetStage(1)->texture.matrix[i / 3][i % 3]], m1[i]) << i;
	}
	// Rotation at time 0.25 looks up a quarter turn: ( 0, -1, 1 ; 1, 0, 0 ).
	r = Eval(mx, 0.25f);
	// Sine is 1 and cosine 0, and the turn is about the middle of the texture. The first row is
	// therefore 1 - t and the second is s, which is where the offsets 1 and 0 come from.
	const float m2[6] = { 0, -1, 1, 1, 0, 0 };
	for (int i = 0; i < 6; i++) {
		EXPECT_NEAR(r[mx->GetStage(2)->texture.matrix[i / 3][i % 3]], m2[i], 1e-6) << i;
	}

	const zxMaterial *o = M("textures/s/opts");
	// The stage names an image with map and then another with cubeMap. The later one wins, while
	// the options written between them still apply to it.
	const zxImage *i0 = o->GetStage(0)->texture.image;
	EXPECT_EQ(i0->filter, TF_NEAREST);
	EXPECT_EQ(i0->repeat, TR_CLAMP);
	EXPECT_FALSE(i0->allowDownSize);
	EXPECT_EQ(i0->cubeFiles, CF_NATIVE);
	EXPECT_STREQ(i0->imgName.c_str(), "env/sky");
	const zxImage *i1 = o->GetStage(1)->texture.image;
	EXPECT_EQ(i1->filter, TF_LINEAR);
	EXPECT_EQ(i1->repeat, TR_CLAMP_TO_ZERO);
	EXPECT_EQ(i1->depth, TD_HIGH_QUALITY);
	// image_ignoreHighQuality is not set in the tests' registry: highquality counts.
	EXPECT_EQ(o->GetStage(2)->texture.image->repeat, TR_CLAMP_TO_ZERO_ALPHA);
	EXPECT_EQ(o->GetStage(3)->texture.image->cubeFiles, CF_CAMERA);
	EXPECT_EQ(o->GetStage(4)->texture.image->cubeFiles, CF_CAMERA_SOURCE);

	// Added before the material is looked up, because parsing the videomap stage opens the file.
	decls->fs.Add("video/a.roq", RoQSolidFrames(2));
	const zxMaterial *d = M("textures/s/dyn");
	ASSERT_EQ(d->GetNumStages(), 7);
	EXPECT_EQ(d->GetStage(0)->texture.dynamic, DI_MIRROR_RENDER);
	EXPECT_EQ(d->GetStage(0)->texture.width, 256);
	// The mirror stage gets screen coordinates without asking for them; the remote stage below
	// keeps explicit ones.
	EXPECT_EQ(d->GetStage(0)->texture.texgen, TG_SCREEN);
	EXPECT_EQ(d->GetStage(1)->texture.dynamic, DI_REMOTE_RENDER);
	EXPECT_EQ(d->GetStage(1)->texture.texgen, TG_EXPLICIT);
	EXPECT_EQ(d->GetStage(2)->texture.dynamic, DI_XRAY_RENDER);
	ASSERT_NE(d->GetStage(3)->texture.cinematic, nullptr);
	// Opened and looping: a stopped video would answer no picture.
	const cinData_t video = d->GetStage(3)->texture.cinematic->ImageForTime(0);
	EXPECT_NE(video.image, nullptr);
	EXPECT_EQ(video.imageWidth, 16);
	// The soundmap stage stores its window in the same cinematic pointer as a video, so the cast
	// is needed to tell the kinds apart. A null here means that another kind was made.
	const zxSndWindow *window = dynamic_cast<zxSndWindow *>(d->GetStage(4)->texture.cinematic);
	ASSERT_NE(window, nullptr);
	EXPECT_TRUE(window->showWaveform);
	EXPECT_EQ(d->GetStage(5)->texture.texgen, TG_SCREEN);
	EXPECT_EQ(d->GetStage(6)->texture.texgen, TG_GLASSWARP);
	EXPECT_TRUE(d->HasSubview());
	EXPECT_EQ(d->CinematicLength(), 0);

	const zxMaterial *mi = M("textures/s/misc");
	ASSERT_FALSE(Defaulted(mi));
	const shaderStage_t *s0 = mi->GetStage(0);
	EXPECT_EQ(s0->vertexColor, SVC_MODULATE);
	EXPECT_EQ(s0->privatePolygonOffset, 1.0f);
	EXPECT_TRUE(s0->hasAlphaTest && s0->ignoreAlphaTest);
	EXPECT_EQ(mi->Coverage(), MC_PERFORATED);
	// The stage says scopeView and then notScopeView. The later keyword cancels the earlier one,
	// so only the second flag remains.
	EXPECT_TRUE(s0->isNotScopeView && !s0->isScopeView && s0->isShuttleView && s0->isAeloWalk);
	float parms[MAX_ENTITY_SHADER_PARMS] = {};
	// The stage's condition is parm4 > 1. With all parameters at zero it would evaluate to 0, so 2
	// is given to see it come out as 1.
	parms[4] = 2;
	r = Eval(mi, 0, parms);
	EXPECT_EQ(r[s0->conditionRegister], 1.0f);
	EXPECT_EQ(r[s0->color.registers[2]], 0.25f);
	EXPECT_EQ(r[s0->alphaTestRegister], 0.5f);
	// ignoreAlphaTest: "less" with the depth mask; the other stage "equal".
	EXPECT_EQ(s0->drawStateBits & GLS_DEPTHFUNC_EQUAL, 0);
	// The second stage has no ignoreAlphaTest and keeps the "equal" test, so the exception holds
	// for one stage and not for the whole material.
	EXPECT_EQ(mi->GetStage(1)->drawStateBits & GLS_DEPTHFUNC_EQUAL, GLS_DEPTHFUNC_EQUAL);
	EXPECT_EQ(mi->GetStage(1)->vertexColor, SVC_INVERSE_MODULATE);
	EXPECT_EQ(mi->GetStage(1)->privatePolygonOffset, 3.0f);

	const zxMaterial *p = M("textures/s/prog");
	ASSERT_FALSE(Defaulted(p));
	const newShaderStage_t *ns = p->GetStage(0)->newStage;
	ASSERT_NE(ns, nullptr);
	EXPECT_GT(ns->vertexProgram, 0);
	EXPECT_GT(ns->fragmentProgram, 0);
	// The count is the highest index used plus one. Parameters 0, 1 and 3 are given, which makes 4
	// although 2 is missing.
	EXPECT_EQ(ns->numVertexParms, 4);
	r = Eval(p, 7);
	// How missing components are filled: a single value is repeated four times, two values are
	// followed by 0 and 1, and four are taken as they are.
	const float v0[4] = { 1, 1, 1, 1 }, v1[4] = { 1, 2, 0, 1 }, v3[4] = { 1, 2, 3, 4 };
	for (int c = 0; c < 4; c++) {
		EXPECT_EQ(r[ns->vertexParms[0][c]], v0[c]);
		EXPECT_EQ(r[ns->vertexParms[1][c]], v1[c]);
		EXPECT_EQ(r[ns->vertexParms[3][c]], v3[c]);
		// The parameter is the time, a single value, so it too is repeated over all four
		// components. The evaluation above used time 7.
		EXPECT_EQ(r[ns->fragmentParms[2][c]], 7.0f);
	}
	EXPECT_EQ(ns->numFragmentParms, 3);
	// The maps are given as 1 and then 0. The count again follows the highest index, and each
	// image must sit at its own number rather than in the order of the text.
	EXPECT_EQ(ns->numFragmentProgramImages, 2);
	// Without options a fragment map gets bump depth and repeats.
	EXPECT_EQ(ns->fragmentProgramImages[1]->depth, TD_BUMP);
	EXPECT_EQ(ns->fragmentProgramImages[1]->repeat, TR_REPEAT);
	EXPECT_EQ(ns->fragmentProgramImages[0]->cubeFiles, CF_NATIVE);
	EXPECT_EQ(ns->fragmentProgramImages[0]->filter, TF_NEAREST);
	EXPECT_STREQ(ns->fragmentProgramImages[0]->imgName.c_str(), "cc");
	// No image of its own, but a program part: no warning, no image.
	EXPECT_EQ(p->GetStage(0)->texture.image, nullptr);

	// A header of 2 x 2 tiles: one level.
	const int megaHeader[3] = { 128, 2, 2 };
	// The header is three raw integers in the machine's own byte order. The length is passed
	// explicitly, because a string built from the pointer alone would end at the first zero byte.
	decls->fs.Add("megatextures/m.mega", std::string(reinterpret_cast<const char *>(megaHeader), sizeof(megaHeader)));
	const zxMaterial *mg = M("textures/s/mega");
	ASSERT_NE(mg->GetStage(0)->newStage, nullptr);
	ASSERT_NE(mg->GetStage(0)->newStage->megaTexture, nullptr);
	EXPECT_EQ(mg->GetStage(0)->newStage->megaTexture->numLevels, 1);
	EXPECT_STREQ(mg->GetStage(0)->newStage->megaTexture->levels[0].image->imgName.c_str(), "MEGA_m.mega_0");
	// The text of the stage names no program. The expected number is looked up in the program
	// table by file name, so the check does not depend on how the numbers are handed out.
	EXPECT_EQ(mg->GetStage(0)->newStage->vertexProgram, R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "megaTexture.vfp"));

	Clear();
	const zxMaterial *tg = M("textures/s/texgen");
	EXPECT_EQ(tg->GetStage(0)->texture.texgen, TG_WOBBLESKY_CUBE);
	// The three numbers after wobbleSky become registers as well, and the third of them must hold
	// 3.
	EXPECT_EQ(tg->GetExpressionRegisters()[tg->GetTexGenRegisters()[2]], 3.0f);
	EXPECT_EQ(tg->GetStage(1)->texture.texgen, TG_REFLECT_CUBE);
	// With a texgen on both stages the material reports the first one's; the second only causes
	// the warning checked below.
	EXPECT_EQ(tg->Texgen(), TG_WOBBLESKY_CUBE);
	EXPECT_NE(Printed().find("material 'textures/s/texgen' has multiple stages with a texgen"), std::string::npos) << Printed();

	struct {
		const char *name;
		const char *warning;
		// A stage without an image is reported but the material is kept. The other three mistakes
		// throw the material's own definition away.
		bool defaulted;
	} messages[] = {
		{ "textures/s/badtexgen", "bad texGen 'bogus' in material textures/s/badtexgen", true },
		{ "textures/s/noimage", "material 'textures/s/noimage' had stage with no image", false },
		{ "textures/s/badparm", "bad vertexParm number\n", true },
		{ "textures/s/unknowntok", "unknown token 'frobnicate' in material 'textures/s/unknowntok'", true },
	};
	for (const auto &c : messages) {
		// None of these four materials was fetched before, so the message comes from the lookup
		// that follows and from nothing else.
		Clear();
		const zxMaterial *m = M(c.name);
		EXPECT_EQ(Defaulted(m), c.defaulted) << c.name;
		EXPECT_NE(Printed().find(c.warning), std::string::npos) << Printed();
	}
}

TEST_F(MaterialTest, MaterialStageLimitAndImplicitLongProgram) {
	std::string many = "textures/l/many {";
	// One stage more than the limit of 256. With 256 the material would still be accepted.
	for (int i = 0; i < 257; i++) {
		many += " { blend add map a }";
	}
	many += " }\ntextures/l/long { diffusemap " + std::string(300, 'p') + " }\n";
	Start(many);
	Clear();
	EXPECT_TRUE(Defaulted(M("textures/l/many")));
	EXPECT_NE(Printed().find("material 'textures/l/many' exceeded 256 stages"), std::string::npos) << Printed();
	const zxMaterial *lng = M("textures/l/long");
	// An image name of 300 characters given to a keyword that makes a stage by itself must not cut
	// the stage's text short, which would break the parse.
	EXPECT_FALSE(Defaulted(lng));
	EXPECT_EQ(lng->GetNumStages(), 2);
}

TEST_F(MaterialTest, MaterialErrorMidParseFreesTheParse) {
	// The fixture's second material names a mega-texture: a header of 1 x 1 tiles.
	const int header[3] = { 128, 1, 1 };
	Start(Fixture("cube_map_conflict.mtr"),
		  { { "megatextures/conflict.mega", std::string(reinterpret_cast<const char *>(header), sizeof(header)) } });
	// Parsed first on purpose: this registers the shared image as a flat one, and the cube
	// material can then conflict with it.
	EXPECT_EQ(M("textures/conflict/flat")->GetNumStages(), 1);
	// The test host raises the Error as the frame loop would catch it; the engine's own
	// ends the program while no OpenGL runs.
	zxCommon *saved = common;
	common = &TestCommon();
	// The library keeps its own pointer to the same object, so both are switched here and both are
	// put back below.
	zxLib::common = common;
	std::string error;
	try {
		declManager->FindMaterial("textures/conflict/cube", false);
	} catch (const zxException &e) {
		error = e.error;
	}
	common = saved;
	zxLib::common = saved;
	EXPECT_EQ(error, "Image 'textures/conflict/shared' has been referenced with conflicting cube map states");
	// The material the Error left names none of the parse's stages or registers.
	const zxDecl *cube = declManager->FindType(DECL_MATERIAL, "textures/conflict/cube", false);
	ASSERT_NE(cube, nullptr);
	// The stages and registers are gathered in storage that belongs to the parse. A material that
	// still counted them would point at memory that is no longer there.
	EXPECT_EQ(static_cast<const zxMaterial *>(cube)->GetNumStages(), 0);
	EXPECT_EQ(static_cast<const zxMaterial *>(cube)->GetNumRegisters(), 0);
	// With the declarations gone nothing of the parse may be left unreachable.
	decls.reset();
	// The check comes after the declarations are dropped, so what they owned is freed and only
	// memory that the broken parse left behind would be found. The pointer to the cube material is
	// dead from here on.
	EXPECT_FALSE(LeaksFound());
}

TEST_F(MaterialTest, MaterialServicesAndPurge) {
	Start("textures/v/a { { blend add map x } { blend add map y } }\n");
	const zxMaterial *a = M("textures/v/a");
	const_cast<zxMaterial *>(a)->AddReference();
	// Taking a reference on the material is passed on to its images, which the next check shows
	// for the first stage.
	EXPECT_EQ(a->GetRefCount(), 1);
	EXPECT_EQ(a->GetStage(0)->texture.image->refCount, 1);
	// A forced reload reloads every stage's image, which says so in developer mode.
	cvarSystem->SetCVarBool("developer", true);
	Clear();
	a->ReloadImages(true);
	// Switched off again before the checks, so that a failure cannot leave developer output on for
	// other tests.
	cvarSystem->SetCVarBool("developer", false);
	EXPECT_NE(Printed().find("reloading x.\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("reloading y.\n"), std::string::npos) << Printed();
	EXPECT_EQ(a->GetBumpStage(), nullptr);
	EXPECT_STREQ(a->ImageName(), "x");
	// Purge and reparse: ASan reports anything left behind.
	declManagerLocal.BeginLevelLoad();
	declManagerLocal.EndLevelLoad();
	Run("reloadDecls\n");
	// Fetched by name again, not read through the old pointer, so that the reloaded text is parsed
	// and both stages are seen to be there once more.
	EXPECT_EQ(M("textures/v/a")->GetNumStages(), 2);
}

// The sound system's level meter hands its GUI material over: a first stage without a
// cinematic gets one waveform-less sound window, once; one with its own keeps it.
TEST_F(MaterialTest, TheLevelMeterHookGivesAFirstStageOneSoundWindow) {
	// The video file is not added here. It does not matter to this test, which only compares the
	// pointer before and after the call.
	Start("guis/assets/soundmeter/audiobg { { blend add map x } }\n"
		  "textures/v/video { { videomap loop video/a.roq } }\n"
		  "textures/v/none { }\n");
	// The hook is a function pointer, so it is tested before it is called through.
	ASSERT_NE(R_GiveSoundWindow, nullptr);
	const zxMaterial *meter = M("guis/assets/soundmeter/audiobg");
	R_GiveSoundWindow(meter);
	const zxSndWindow *window = dynamic_cast<zxSndWindow *>(meter->GetStage(0)->texture.cinematic);
	ASSERT_NE(window, nullptr);
	EXPECT_FALSE(window->showWaveform);
	R_GiveSoundWindow(meter);
	// The same pointer after a second call shows that the window is not made anew, which would
	// lose the first one.
	EXPECT_EQ(meter->GetStage(0)->texture.cinematic, window);
	const zxMaterial *video = M("textures/v/video");
	zxCinematic *own = video->GetStage(0)->texture.cinematic;
	R_GiveSoundWindow(video);
	EXPECT_EQ(video->GetStage(0)->texture.cinematic, own);
	const zxMaterial *none = M("textures/v/none");
	// Without any stage there is no first one to give a window to. The call must do nothing and
	// must not add a stage.
	R_GiveSoundWindow(none);
	EXPECT_EQ(none->GetNumStages(), 0);
}

TEST_F(MaterialTest, MaterialExpressionRulesAndFolding) {
	Start("textures/x/sub { { map a rgb 1 - 2 - 3 alpha 8 / 4 / 2 } }\n"
		  "textures/x/fold { { map a red time * 0 green parm0 * 1 blue 2 + 3 alpha parm0 * 1 + time * 0 } }\n"
		  "textures/x/mod { { map a red 7 % 0 green -7 % 3 blue 7.9 % 3 alpha 1 > 0 && ( 2 <= 2 || 0 ) } }\n"
		  "textures/x/table { { map a red sinTable[ time ] green ramp[ 5 ] blue sound alpha fragmentPrograms } }\n"
		  "textures/x/badneg { { map a red - parm0 } }\n"
		  "textures/x/badterm { { map a red nosuchtable[ 1 ] } }\n"
		  "textures/x/deep { { map a red " + std::string(100, '(') + "1" + std::string(100, ')') + " } }\n"
		  "textures/x/ok { { map a red " + std::string(60, '(') + "1" + std::string(60, ')') + " } }\n");
	const zxMaterial *sub = M("textures/x/sub");
	std::vector<float> r = Eval(sub);
	// Operators of equal rank group from the right: 1 - 2 - 3 is 1 - ( 2 - 3 ) = 2, and 8 / 4 / 2
	// is 8 / ( 4 / 2 ) = 4. Grouping from the left would give -4 and 1.
	EXPECT_EQ(r[sub->GetStage(0)->color.registers[0]], 2.0f);
	EXPECT_EQ(r[sub->GetStage(0)->color.registers[3]], 4.0f);
	ASSERT_NE(sub->ConstantRegisters(), nullptr);
	EXPECT_EQ(sub->ConstantRegisters()[sub->GetStage(0)->color.registers[0]], 2.0f);
	cvarSystem->SetCVarBool("r_useConstantMaterials", false);
	// The cvar is read at each call and not at parse time, so switching it off takes effect on a
	// material that is already parsed.
	EXPECT_EQ(sub->ConstantRegisters(), nullptr);
	cvarSystem->SetCVarBool("r_useConstantMaterials", true);

	const zxMaterial *fold = M("textures/x/fold");
	// All four expressions are settled while parsing. Times 0 gives 0, times 1 gives the operand
	// itself, 2 + 3 gives 5, and the last one reduces to parm0 + 0 and so to parm0. Nothing is
	// left to evaluate.
	EXPECT_EQ(fold->GetNumOps(), 0);
	const int *c = fold->GetStage(0)->color.registers;
	EXPECT_EQ(fold->GetExpressionRegisters()[c[0]], 0.0f);
	// The folded 0 sits in a register of the material's own, beyond the predefined ones that are
	// filled in at each evaluation.
	EXPECT_GE(c[0], EXP_REG_NUM_PREDEFINED);
	EXPECT_EQ(c[1], EXP_REG_PARM0);
	EXPECT_EQ(fold->GetExpressionRegisters()[c[2]], 5.0f);
	EXPECT_EQ(c[3], EXP_REG_PARM0);
	// No operations are left, but two colours read parm0 directly, so the material still depends
	// on the entity and is not constant.
	EXPECT_EQ(fold->ConstantRegisters(), nullptr);

	const zxMaterial *mod = M("textures/x/mod");
	r = Eval(mod);
	const int *mc = mod->GetStage(0)->color.registers;
	// A remainder by 0 gives 0 instead of a crash. The next two values show that the sign follows
	// the left operand, so -7 % 3 is -1, and that fractions are cut off first: 7.9 % 3 is 7 % 3 =
	// 1, not 1.9.
	EXPECT_EQ(r[mc[0]], 0.0f);
	EXPECT_EQ(r[mc[1]], -1.0f);
	EXPECT_EQ(r[mc[2]], 1.0f);
	EXPECT_EQ(r[mc[3]], 1.0f);

	const zxMaterial *tb = M("textures/x/table");
	ASSERT_FALSE(tb->TestMaterialFlag(MF_DEFAULTED));
	const int *tc = tb->GetStage(0)->color.registers;
	r = Eval(tb, 0.25f);
	// Time 0.25 lands on the second of the four sine entries, 1. The clamped table asked for 5,
	// far past its end, stays on its last entry, 10.
	EXPECT_EQ(r[tc[0]], 1.0f);
	EXPECT_EQ(r[tc[1]], 10.0f);
	EXPECT_EQ(r[tc[2]], 0.0f);
	EXPECT_EQ(r[tc[3]], 0.0f);
	EXPECT_EQ(tb->GetOps()[0].opType, OP_TYPE_TABLE);
	// In a table operation the first operand is the table's declaration index and not a register
	// number as in other operations.
	EXPECT_EQ(tb->GetOps()[0].a, declManager->FindType(DECL_TABLE, "sinTable")->Index());
	Clear();
	tb->Print();
	// The table is printed in lower case although the material writes sinTable.
	EXPECT_NE(Printed().find(" = sintable[ 0 ]\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("OP_TYPE_SOUND"), std::string::npos);

	struct {
		const char *name;
		const char *warning;
	} bad[] = {
		{ "textures/x/badneg", "Bad negative number 'parm0'" },
		{ "textures/x/badterm", "Bad term 'nosuchtable'" },
		{ "textures/x/deep", "expression nested deeper than 64 parentheses" },
	};
	for (const auto &b : bad) {
		Clear();
		EXPECT_TRUE(Defaulted(M(b.name))) << b.name;
		EXPECT_NE(Printed().find(b.warning), std::string::npos) << Printed();
		// The message also has to name the file that holds the bad expression.
		EXPECT_NE(Printed().find("materials/t.mtr"), std::string::npos) << Printed();
	}
	// Sixty nested parentheses are within the limit of 64, so the limit refuses only the deeper
	// text above.
	EXPECT_FALSE(Defaulted(M("textures/x/ok")));
}

TEST_F(MaterialTest, MaterialExpressionLimits) {
	// 4100 distinct constants overflow the registers; 4100 operations overflow the operations.
	std::string regs = "textures/y/regs { { map a red 0";
	for (int i = 1; i < 4100; i++) {
		// The factor parm1 keeps the parser from folding the sum into one number. Every term thus
		// uses up a new constant, and a multiplication and an addition besides.
		regs += " + " + std::to_string(i) + ".5 * parm1";
	}
	regs += " } }\n";
	Start(regs);
	Clear();
	EXPECT_TRUE(Defaulted(M("textures/y/regs")));
	// Only the common beginning of the message is searched for, so the check holds whichever of
	// the two limits is reached first.
	EXPECT_NE(Printed().find("hit MAX_EXPRESSION"), std::string::npos);
}

// A Python reference of the grammar and evaluation computes each expression; the same
// text through the material gives the same float.
TEST_F(MaterialTest, MaterialExpressionAgainstReference) {
	const std::string script = std::string(NORV_SOURCE_ROOT) + "tests/renderer/material_reference.py";
	FILE *pipe = popen(("python3 " + script + " 200 20261231").c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string out;
	char buf[4096];
	size_t n;
	// The output is read to its end before the pipe is closed; otherwise the script could fail
	// while still writing.
	while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
		out.append(buf, n);
	}
	// pclose() gives the script's exit status, so a script that stopped halfway fails here instead
	// of leaving a shorter list of cases.
	ASSERT_EQ(pclose(pipe), 0);
	std::vector<std::pair<std::string, std::string>> cases;
	std::istringstream lines(out);
	std::string line, mtr;
	while (std::getline(lines, line)) {
		const size_t tab = line.find('\t');
		ASSERT_NE(tab, std::string::npos);
		cases.push_back({ line.substr(0, tab), line.substr(tab + 1) });
		// The name is the size of the list after the new entry, so names count from 1. The loop
		// that checks them therefore asks for i + 1.
		mtr += "textures/ref/" + std::to_string(cases.size()) + " { { map a red " + line.substr(0, tab) + " } }\n";
	}
	// Guards against an empty or very short answer, with which the loop below would pass without
	// testing much.
	ASSERT_GT(cases.size(), 100u);
	Start(mtr);
	float parms[MAX_ENTITY_SHADER_PARMS];
	for (int i = 0; i < MAX_ENTITY_SHADER_PARMS; i++) {
		// Gives each parameter a different value, on both sides of zero: -1, -0.5, 0, 0.5 and so
		// on. A mix-up of two parameters then changes the result.
		parms[i] = 0.5f * static_cast<float>(i) - 1.0f;
	}
	for (size_t i = 0; i < cases.size(); i++) {
		const zxMaterial *m = M(("textures/ref/" + std::to_string(i + 1)).c_str());
		ASSERT_FALSE(Defaulted(m)) << cases[i].first;
		std::vector<float> r = Eval(m, 1.75f, parms);
		float got = r[m->GetStage(0)->color.registers[0]];
		char text[64];
		// Nine significant digits are enough to tell any two floats apart, so comparing the texts
		// is an exact comparison and not one within a tolerance.
		snprintf(text, sizeof(text), "%.9g", got);
		if (std::isnan(got)) {
			// The library may print a sign in front of nan, so the text is set to one fixed
			// spelling.
			snprintf(text, sizeof(text), "nan");
		}
		EXPECT_EQ(text, cases[i].second) << cases[i].first;
	}
}

} // namespace

namespace {

// A table operation names its table by declaration index, which may exceed the register
// count: evaluation must never read it as a register (ASan shows such a read).
TEST_F(MaterialTest, MaterialExpressionTableIndexIsNoRegister) {
	std::string mtr;
	// Many small tables push the index of the last one up, while the single material that uses it
	// needs few registers.
	for (int i = 0; i < 80; i++) {
		mtr += "table many" + std::to_string(i) + " { { " + std::to_string(i) + ", 1 } }\n";
	}
	mtr += "textures/t/last { { map a red many79[ 0 ] } }\n";
	Start(mtr);
	const zxMaterial *m = M("textures/t/last");
	// The lookup stays an operation although its index is the constant 0, so it is really carried
	// out at evaluation.
	ASSERT_EQ(m->GetNumOps(), 1);
	// The point of the setup: if the index were not larger than the register count, a wrong read
	// would stay inside the array and go unnoticed.
	EXPECT_GT(m->GetOps()[0].a, m->GetNumRegisters());
	std::vector<float> r = Eval(m);
	// Entry 0 of the last table is its own number, 79, so a lookup in another table would give a
	// different value.
	EXPECT_EQ(r[m->GetStage(0)->color.registers[0]], 79.0f);
}

} // namespace
