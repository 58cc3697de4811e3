/*
 * Turns material text into the flags, ordered stages and expression registers the renderer reads,
 * and answers questions about them. Parse resets the object, gathers stages and registers in the
 * scratch record pd, settles coverage, sort and depth state, then copies the used parts into
 * arrays the material owns. Keyword handlers report trouble by setting MF_DEFAULTED, which ends
 * the keyword loop and makes Parse fall back to MakeDefault. Code that looks at stages during a
 * parse must read pd, and afterwards the arrays. FreeData releases the arrays, FreeParseData the
 * scratch record of a parse cut short.
 */
#include "renderer/Material.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclParse.h"
#include "renderer/Cinematic.h"
#include "zxlib/Heap.h"

// Material declarations: the parse driver, the global keywords and surface parameters, the
// implicit stages, the work done after parsing and the services the renderer calls.
//
// Index of this file
//   [SECTION] Registration
//   [SECTION] Surface parameters
//   [SECTION] Object
//   [SECTION] Global keywords
//   [SECTION] Parse driver
//   [SECTION] Services

//-----------------------------------------------------------------------------
// [SECTION] Registration
//-----------------------------------------------------------------------------

// The declaration manager sits below the renderer; it makes materials through the allocator
// the renderer's install function hands it.
void R_InstallMaterialType() {
	declMaterialAllocator = zxDeclAllocator<zxMaterial>;
	declMaterialIsDrawn = [](const zxMaterial *material) { return material->IsDrawn(); };
	declMaterialReloadImages = [](const zxMaterial *material, bool force) { material->ReloadImages(force); };
	// Fills the first stage's cinematic slot unless it is taken. The stage owns the sound window
	// from then on, and R_FreeStageData deletes it. The cast is needed because GetStage gives out
	// const stages.
	R_GiveSoundWindow = [](const zxMaterial *material) {
		if (material->GetNumStages() < 1) {
			return;
		}
		zxCinematic *&cinematic = const_cast<shaderStage_t *>(material->GetStage(0))->texture.cinematic;
		if (!cinematic) {
			cinematic = new zxSndWindow;
		}
	};
}

//-----------------------------------------------------------------------------
// [SECTION] Surface parameters
//-----------------------------------------------------------------------------

const infoParm_t zxMaterial::infoParms[] = {
	{ "solid", 0, 0, CONTENTS_SOLID },
	{ "water", 1, 0, CONTENTS_WATER },
	{ "playerclip", 0, 0, CONTENTS_PLAYERCLIP },
	{ "monsterclip", 0, 0, CONTENTS_MONSTERCLIP },
	{ "moveableclip", 0, 0, CONTENTS_MOVEABLECLIP },
	{ "ikclip", 0, 0, CONTENTS_IKCLIP },
	{ "blood", 0, 0, CONTENTS_BLOOD },
	{ "trigger", 0, 0, CONTENTS_TRIGGER },
	{ "aassolid", 0, 0, CONTENTS_AAS_SOLID },
	{ "aasobstacle", 0, 0, CONTENTS_AAS_OBSTACLE },
	{ "flashlight_trigger", 0, 0, CONTENTS_FLASHLIGHT_TRIGGER },
	{ "nonsolid", 1, 0, 0 },
	{ "nullNormal", 0, SURF_NULLNORMAL, 0 },
	{ "areaportal", 1, 0, CONTENTS_AREAPORTAL },
	{ "qer_nocarve", 1, 0, CONTENTS_NOCSG },
	{ "discrete", 1, SURF_DISCRETE, 0 },
	{ "noFragment", 0, SURF_NOFRAGMENT, 0 },
	{ "slick", 0, SURF_SLICK, 0 },
	{ "collision", 0, SURF_COLLISION, 0 },
	{ "noimpact", 0, SURF_NOIMPACT, 0 },
	{ "nodamage", 0, SURF_NODAMAGE, 0 },
	{ "ladder", 0, SURF_LADDER, 0 },
	{ "nosteps", 0, SURF_NOSTEPS, 0 },
	{ "metal", 0, SURFTYPE_METAL, 0 },
	{ "stone", 0, SURFTYPE_STONE, 0 },
	{ "flesh", 0, SURFTYPE_FLESH, 0 },
	{ "wood", 0, SURFTYPE_WOOD, 0 },
	{ "cardboard", 0, SURFTYPE_CARDBOARD, 0 },
	{ "liquid", 0, SURFTYPE_LIQUID, 0 },
	{ "glass", 0, SURFTYPE_GLASS, 0 },
	{ "plastic", 0, SURFTYPE_PLASTIC, 0 },
	{ "wallwalk", 0, SURFTYPE_WALLWALK, 0 },
	{ "matter_altmetal", 0, SURFTYPE_ALTMETAL, 0 },
	{ "forcefield", 0, SURFTYPE_FORCEFIELD, CONTENTS_FORCEFIELD },
	{ "pipe", 0, SURFTYPE_PIPE, 0 },
	{ "aelo", 0, SURFTYPE_AELO, 0 },
	{ "vehicleclip", 0, 0, CONTENTS_VEHICLECLIP },
	{ "hunterClip", 0, 0, CONTENTS_HUNTERCLIP },
	{ "forcefield_nobullets", 1, SURFTYPE_FORCEFIELD, CONTENTS_FORCEFIELD },
};

const int zxMaterial::numInfoParms = sizeof(infoParms) / sizeof(infoParms[0]);

// Returns false for a word that is not in infoParms, so that ParseMaterial can try it as another
// keyword. Icmp gives 0 on a match, whatever the case of the letters, hence the continue on any
// other result.
bool zxMaterial::CheckSurfaceParm(zxToken *token) {
	for (int i = 0; i < numInfoParms; i++) {
		if (token->Icmp(infoParms[i].name)) {
			continue;
		}
		// The surface type is one value in a field and not a set of flags, so the old type is
		// cleared before the new one is ORed in: metal followed by wood leaves wood, not a mix.
		if (infoParms[i].surfaceFlags & SURF_TYPE_MASK) {
			surfaceFlags &= ~SURF_TYPE_MASK;
		}
		surfaceFlags |= infoParms[i].surfaceFlags;
		contentFlags |= infoParms[i].contents;
		// CommonInit makes a material solid, and this is how a word such as water takes that away.
		// Order counts: solid written after water sets the bit again.
		if (infoParms[i].clearSolid) {
			contentFlags &= ~CONTENTS_SOLID;
		}
		return true;
	}
	return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Object
//-----------------------------------------------------------------------------

zxMaterial::zxMaterial() {
	// base and surfaceArea are set here and not in CommonInit, so they keep their values when
	// Parse runs CommonInit again.
	base = nullptr;
	CommonInit();
	surfaceArea = 0.0f;
}

zxMaterial::~zxMaterial() {
}

// Sets pointers to null without freeing, so a material that was parsed before needs FreeData
// first. SS_BAD and MC_BAD mark sort and coverage as not given; Parse replaces them with values
// worked out from the stages.
void zxMaterial::CommonInit() {
	subviewClass = SC_MIRROR;
	desc = "<none>";
	renderBump = "";
	lightFalloffImage = nullptr;
	entityGui = 0;
	gui = nullptr;
	noFog = false;
	spectrum = 0;
	directPortalDistance = -1;
	polygonOffset = 0.0f;
	contentFlags = CONTENTS_SOLID;
	surfaceFlags = 0;
	materialFlags = 0;
	// Both times are in milliseconds: 10 seconds of stay and 4 of fade, unless decalInfo in the
	// text says otherwise.
	decalInfo.stayTime = 10000;
	decalInfo.fadeTime = 4000;
	for (int i = 0; i < 4; i++) {
		decalInfo.start[i] = 1.0f;
		decalInfo.end[i] = 0.0f;
	}
	sort = SS_BAD;
	deform = DFRM_NONE;
	for (int i = 0; i < 4; i++) {
		deformRegisters[i] = 0;
	}
	coverage = MC_BAD;
	cullType = CT_FRONT_SIDED;
	shouldCreateBackSides = false;
	fogLight = blendLight = ambientLight = false;
	unsmoothedTangents = false;
	hasSubview = false;
	allowOverlays = true;
	numOps = 0;
	ops = nullptr;
	numRegisters = 0;
	expressionRegisters = nullptr;
	constantRegisters = nullptr;
	numStages = numAmbientStages = 0;
	stages = nullptr;
	pd = nullptr;
	editorImage = nullptr;
	editorAlpha = 1.0f;
	suppressInSubview = false;
	portalSky = false;
	refCount = 0;
}

bool zxMaterial::SetDefaultText() {
	// Built without a fixed limit: a long name must still give whole, parsable text.
	zxStr text = "material ";
	// The name serves twice, as the material's own and as the image of its single stage, so naming
	// an image file where a material is expected still gives a drawable material.
	text += GetName();
	text += " // IMPLICITLY GENERATED\n{\n{\nblend blend\ncolored\nmap \"";
	text += GetName();
	text += "\"\nclamp\n}\n}\n";
	SetText(text.c_str());
	return true;
}

// Unlike the text from SetDefaultText, this names a fixed image and so does not depend on the
// material's name.
const char *zxMaterial::DefaultDefinition() const {
	return "{\n\t{\n\t\tblend\tblend\n\t\tmap\t\t_default\n\t}\n}";
}

// What one stage owns: its cinematic and its program stage with the mega-texture.
static void R_FreeStageData(shaderStage_t &ss) {
	delete ss.texture.cinematic;
	ss.texture.cinematic = nullptr;
	// The program stage is released as raw memory, without a destructor, so its megaTexture has to
	// be deleted first.
	if (ss.newStage) {
		delete ss.newStage->megaTexture;
		Mem_Free(ss.newStage);
		ss.newStage = nullptr;
	}
}

void zxMaterial::FreeData() {
	// What the stages own goes before the array that holds the pointers to it. Each array pointer
	// is cleared, so a second call finds nothing to free.
	if (stages) {
		for (int i = 0; i < numStages; i++) {
			R_FreeStageData(stages[i]);
		}
		R_StaticFree(stages);
		stages = nullptr;
	}
	if (expressionRegisters) {
		R_StaticFree(expressionRegisters);
		expressionRegisters = nullptr;
	}
	if (constantRegisters) {
		R_StaticFree(constantRegisters);
		constantRegisters = nullptr;
	}
	if (ops) {
		R_StaticFree(ops);
		ops = nullptr;
	}
}

const char *zxMaterial::ImageName() const {
	if (numStages == 0 || !stages[0].texture.image) {
		return "_scratch";
	}
	return stages[0].texture.image->imgName.c_str();
}

// A mismatch does not stop the parse by itself. The flag does, at the next turn of the loop in
// ParseMaterial.
bool zxMaterial::MatchToken(zxLexer &src, const char *match) {
	if (!src.ExpectTokenString(match)) {
		SetMaterialFlag(MF_DEFAULTED);
		return false;
	}
	return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Global keywords
//-----------------------------------------------------------------------------

void zxMaterial::ParseSort(zxLexer &src) {
	zxToken token;
	// Reads on the same line only, so a missing value does not swallow the next keyword.
	if (!src.ReadTokenOnLine(&token)) {
		src.Warning("missing sort parameter");
		SetMaterialFlag(MF_DEFAULTED);
		return;
	}
	static const struct {
		const char *name;
		float sort;
	} sorts[] = { { "subview", SS_SUBVIEW }, { "opaque", SS_OPAQUE }, { "decal", SS_DECAL }, { "far", SS_FAR },
				  { "medium", SS_MEDIUM }, { "close", SS_CLOSE }, { "almostNearest", SS_ALMOST_NEAREST },
				  { "nearest", SS_NEAREST }, { "postProcess", SS_POST_PROCESS }, { "portalSky", SS_PORTAL_SKY } };
	for (const auto &s : sorts) {
		if (!token.Icmp(s.name)) {
			sort = s.sort;
			return;
		}
	}
	// A word outside the table is read as a number: 2.5 gives 2.5, and text that is not a number
	// gives 0.
	sort = static_cast<float>(atof(token.c_str()));
}

void zxMaterial::ParseDecalInfo(zxLexer &src) {
	// The text gives seconds, the fields hold milliseconds: 1.5 becomes 1500.
	decalInfo.stayTime = static_cast<int>(src.ParseFloat() * 1000);
	decalInfo.fadeTime = static_cast<int>(src.ParseFloat() * 1000);
	float start[4], end[4];
	src.Parse1DMatrix(4, start);
	src.Parse1DMatrix(4, end);
	for (int i = 0; i < 4; i++) {
		decalInfo.start[i] = start[i];
		decalInfo.end[i] = end[i];
	}
}

// deformRegisters take the register indexes that ParseExpression returns, not values. Each call
// also moves the lexer on, so the calls must stay in the order in which the parameters are
// written.
void zxMaterial::ParseDeform(zxLexer &src) {
	zxToken token;
	if (!src.ExpectAnyToken(&token)) {
		return;
	}
	if (!token.Icmp("sprite") || !token.Icmp("tube")) {
		deform = !token.Icmp("sprite") ? DFRM_SPRITE : DFRM_TUBE;
		// Not final: ParseMaterial goes back to front-sided when a stage is lit or has a texgen.
		cullType = CT_TWO_SIDED;
		SetMaterialFlag(MF_NOSHADOWS);
	} else if (!token.Icmp("flare")) {
		deform = DFRM_FLARE;
		cullType = CT_TWO_SIDED;
		deformRegisters[0] = ParseExpression(src);
		SetMaterialFlag(MF_NOSHADOWS);
	} else if (!token.Icmp("expand")) {
		deform = DFRM_EXPAND;
		deformRegisters[0] = ParseExpression(src);
	} else if (!token.Icmp("move")) {
		deform = DFRM_MOVE;
		deformRegisters[0] = ParseExpression(src);
	} else if (!token.Icmp("turbulent")) {
		deform = DFRM_TURB;
		if (!src.ExpectAnyToken(&token)) {
			src.Warning("deform particle missing particle name");
			SetMaterialFlag(MF_DEFAULTED);
			return;
		}
		deformDecl = declManager->FindType(DECL_TABLE, token.c_str(), true);
		deformRegisters[0] = ParseExpression(src);
		deformRegisters[1] = ParseExpression(src);
		deformRegisters[2] = ParseExpression(src);
	} else if (!token.Icmp("eyeBall")) {
		deform = DFRM_EYEBALL;
	} else if (!token.Icmp("particle") || !token.Icmp("particle2")) {
		deform = !token.Icmp("particle") ? DFRM_PARTICLE : DFRM_PARTICLE2;
		if (!src.ExpectAnyToken(&token)) {
			src.Warning("deform particle missing particle name");
			SetMaterialFlag(MF_DEFAULTED);
			return;
		}
		deformDecl = declManager->FindType(DECL_PARTICLE, token.c_str(), true);
	} else if (!token.Icmp("corona") || !token.Icmp("jitter") || !token.Icmp("beam")) {
		// These words leave deform as it is and drop their parameters, yet still make the material
		// two-sided and shadowless.
		cullType = CT_TWO_SIDED;
		src.SkipRestOfLine();
		SetMaterialFlag(MF_NOSHADOWS);
	} else {
		src.Warning("Bad deform type '%s'", token.c_str());
		SetMaterialFlag(MF_DEFAULTED);
	}
}

// A stage written for the material by one of its own keywords: parsed from its own lexer.
void zxMaterial::ParseImplicitStage(const zxStr &text, const char *lexerName, textureRepeat_t trpDefault) {
	// The text starts inside the stage, because ParseStage is entered after the opening brace has
	// been read, and it must end with the closing one. A lexer of its own leaves the position in
	// the material's text alone.
	zxLexer newSrc;
	newSrc.LoadMemory(text.c_str(), text.Length(), lexerName, 1);
	newSrc.SetFlags(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES);
	ParseStage(newSrc, trpDefault);
	newSrc.FreeSource();
}

void zxMaterial::AddImplicitStages(textureRepeat_t trpDefault) {
	// An empty material has nothing to complete, and a full one has no slot left for another
	// stage.
	if (numStages == 0 || numStages >= MAX_SHADER_STAGES) {
		return;
	}
	bool hasBump = false, hasDiffuse = false, hasSpecular = false, hasReflection = false;
	for (int i = 0; i < numStages; i++) {
		const shaderStage_t &ss = pd->parseStages[i];
		hasBump |= ss.lighting == SL_BUMP;
		hasDiffuse |= ss.lighting == SL_DIFFUSE;
		hasSpecular |= ss.lighting == SL_SPECULAR;
		hasReflection |= ss.texture.texgen == TG_REFLECT_CUBE;
	}
	// Only lit materials are completed. A reflection does not count as lit; it just holds back the
	// white diffuse stage below.
	if (!hasBump && !hasDiffuse && !hasSpecular) {
		return;
	}
	// By the test above there is a diffuse or specular stage if bump is missing, so one flat bump
	// stage is enough: a lone diffusemap ends up with two stages.
	if (!hasBump) {
		ParseImplicitStage("blend bumpmap\nmap _flat\n}\n", "bumpmap", trpDefault);
		return;
	}
	if (!hasDiffuse && !hasSpecular && !hasReflection) {
		ParseImplicitStage("blend diffusemap\nmap _white\n}\n", "diffusemap", trpDefault);
	}
}

// Orders stages by lighting value within groups. A group runs from one bump stage to just before
// the next: bump, specular, diffuse, bump, specular sorts as [0, 3) and [3, 5), so no stage
// crosses over to another bump map. If the first stage is not a bump stage, all stages form one
// group.
void zxMaterial::SortInteractionStages() {
	for (int i = 0; i < numStages;) {
		int j;
		if (pd->parseStages[i].lighting == SL_BUMP) {
			for (j = i + 1; j < numStages; j++) {
				if (pd->parseStages[j].lighting == SL_BUMP) {
					break;
				}
			}
		} else {
			j = numStages;
		}
		// Bubble sort the group [i, j): only strictly greater lighting moves, so stages of
		// one kind keep their order.
		for (int pass = i; pass < j - 1; pass++) {
			// Each pass leaves the greatest remaining value at the end, so the range shrinks by
			// one: a group of three from 0 compares k = 0 and 1, then only k = 0.
			for (int k = i; k < j - 1 - (pass - i); k++) {
				if (pd->parseStages[k].lighting > pd->parseStages[k + 1].lighting) {
					shaderStage_t temp = pd->parseStages[k];
					pd->parseStages[k] = pd->parseStages[k + 1];
					pd->parseStages[k + 1] = temp;
				}
			}
		}
		i = j;
	}
}

// Reads keywords up to the closing brace. The opening one must be gone already, since a brace met
// here starts a stage. pd must be set by BeginExpressions, as stages and registers are written to
// it.
void zxMaterial::ParseMaterial(zxLexer &src) {
	numOps = 0;
	// The predefined registers take the first indexes, so those made for expressions start at
	// EXP_REG_NUM_PREDEFINED.
	numRegisters = EXP_REG_NUM_PREDEFINED;
	for (int i = 0; i < EXP_REG_NUM_PREDEFINED; i++) {
		pd->registerIsTemporary[i] = true;
	}
	numStages = 0;
	// Reaches only the stages parsed after a clamp keyword: one written below a stage does not
	// change that stage.
	textureRepeat_t trpDefault = TR_REPEAT;
	zxToken token;

	while (true) {
		// Checked before each token, because helpers such as ParseSort and ParseDeform return
		// nothing and can only set the flag. This return skips the implicit stages and the
		// sorting.
		if (TestMaterialFlag(MF_DEFAULTED)) {
			return;
		}
		if (!src.ExpectAnyToken(&token)) {
			SetMaterialFlag(MF_DEFAULTED);
			return;
		}
		if (token == "}") {
			break;
		}
		// The first match wins. CheckSurfaceParm does its work inside the condition, so its branch
		// has no body, and a word in infoParms never reaches the tests after it.
		if (!token.Icmp("qer_editorimage")) {
			src.ReadTokenOnLine(&token);
			editorImageName = token.c_str();
			src.SkipRestOfLine();
		} else if (!token.Icmp("description")) {
			src.ReadTokenOnLine(&token);
			desc = token.c_str();
		} else if (CheckSurfaceParm(&token)) {
		} else if (!token.Icmp("polygonOffset")) {
			// Flag and amount are separate. A bare keyword gives 1 and a word that is not a number
			// gives 0, but the flag is set either way, and Parse picks SS_DECAL by the flag when
			// no sort is given.
			SetMaterialFlag(MF_POLYGONOFFSET);
			if (!src.ReadTokenOnLine(&token)) {
				polygonOffset = 1;
			} else {
				polygonOffset = token.type == TOKEN_NUMBER ? token.GetFloatValue() : 0.0f;
			}
		} else if (!token.Icmp("noShadows")) {
			SetMaterialFlag(MF_NOSHADOWS);
		} else if (!token.Icmp("suppressInSubview")) {
			suppressInSubview = true;
		} else if (!token.Icmp("portalSky")) {
			portalSky = true;
		} else if (!token.Icmp("noSelfShadow")) {
			SetMaterialFlag(MF_NOSELFSHADOW);
		} else if (!token.Icmp("noPortalFog")) {
			SetMaterialFlag(MF_NOPORTALFOG);
		} else if (!token.Icmp("forceShadows")) {
			SetMaterialFlag(MF_FORCESHADOWS);
		} else if (!token.Icmp("noOverlays")) {
			allowOverlays = false;
		} else if (!token.Icmp("forceOverlays")) {
			pd->forceOverlays = true;
		} else if (!token.Icmp("translucent")) {
			coverage = MC_TRANSLUCENT;
		} else if (!token.Icmp("zeroclamp") || !token.Icmp("alphazeroclamp")) {
			trpDefault = TR_CLAMP_TO_ZERO;
		} else if (!token.Icmp("clamp")) {
			trpDefault = TR_CLAMP;
		} else if (!token.Icmp("forceOpaque")) {
			coverage = MC_OPAQUE;
		} else if (!token.Icmp("twoSided")) {
			cullType = CT_TWO_SIDED;
			SetMaterialFlag(MF_NOSHADOWS);
		} else if (!token.Icmp("backSided")) {
			cullType = CT_BACK_SIDED;
			SetMaterialFlag(MF_NOSHADOWS);
		} else if (!token.Icmp("fogLight")) {
			fogLight = true;
		} else if (!token.Icmp("blendLight")) {
			blendLight = true;
		} else if (!token.Icmp("ambientLight")) {
			ambientLight = true;
		} else if (!token.Icmp("mirror")) {
			// subviewClass needs no change, as CommonInit has set it to SC_MIRROR. The sort makes
			// Parse turn hasSubview on.
			sort = SS_SUBVIEW;
			coverage = MC_OPAQUE;
		} else if (!token.Icmp("noFog")) {
			noFog = true;
		} else if (!token.Icmp("unsmoothedTangents")) {
			unsmoothedTangents = true;
		} else if (!token.Icmp("unlit")) {
			SetMaterialFlag(MF_UNLIT);
		} else if (!token.Icmp("lightFalloffImage")) {
			const char *name = R_ParsePastImageProgram(src);
			lightFalloffImage = globalImages->ImageFromFile(name, TF_DEFAULT, false, TR_CLAMP, TD_DEFAULT, CF_2D);
		} else if (!token.Icmp("guisurf")) {
			src.ReadTokenOnLine(&token);
			if (!token.Icmp("entity")) {
				entityGui = 1;
			} else if (!token.Icmp("entity2")) {
				entityGui = 2;
			} else if (!token.Icmp("entity3")) {
				entityGui = 3;
			} else {
				// Any other word is taken as the name of a GUI. Without a uiManager the material
				// has none.
				gui = uiManager ? uiManager->FindGui(token.c_str(), true, false, false) : nullptr;
			}
		} else if (!token.Icmp("sort")) {
			ParseSort(src);
		} else if (!token.Icmp("spectrum")) {
			src.ReadTokenOnLine(&token);
			spectrum = static_cast<int>(strtol(token.c_str(), nullptr, 10));
		} else if (!token.Icmp("deform")) {
			ParseDeform(src);
		} else if (!token.Icmp("decalInfo")) {
			ParseDecalInfo(src);
		} else if (!token.Icmp("renderbump")) {
			renderBump.Clear();
			src.ReadRestOfLine(renderBump);
		} else if (!token.Icmp("diffusemap") || !token.Icmp("specularmap") || !token.Icmp("bumpmap")) {
			// The short form becomes a full stage: diffusemap textures/a turns into blend
			// diffusemap, map textures/a and a closing brace. The lowered keyword serves as both
			// blend name and lexer name.
			zxStr lexerName = token.c_str();
			lexerName.ToLower();
			// No fixed buffer: a long image program keeps the stage's closing brace.
			zxStr text = "blend ";
			text += lexerName;
			text += "\nmap ";
			text += R_ParsePastImageProgram(src);
			text += "\n}\n";
			ParseImplicitStage(text, lexerName.c_str(), trpDefault);
		} else if (!token.Icmp("DECAL_MACRO") || !token.Icmp("decal_alphatest_macro") ||
				   !token.Icmp("scorch_macro")) {
			// One word stands for a whole set of decal settings. A sort keyword further down still
			// replaces the sort given here.
			surfaceFlags |= SURF_DISCRETE;
			contentFlags &= ~CONTENTS_SOLID;
			polygonOffset = 1;
			sort = SS_DECAL;
			SetMaterialFlag(MF_POLYGONOFFSET);
			SetMaterialFlag(MF_NOSHADOWS);
			coverage = MC_TRANSLUCENT;
		} else if (!token.Icmp("matter_metal") || !token.Icmp("matter_wood") || !token.Icmp("matter_cardboard") ||
				   !token.Icmp("matter_tile") || !token.Icmp("matter_stone") || !token.Icmp("matter_flesh") ||
				   !token.Icmp("matter_glass") || !token.Icmp("matter_pipe") || !token.Icmp("glass_macro")) {
			static const struct {
				const char *name;
				int type;
			} matters[] = { { "matter_metal", SURFTYPE_METAL }, { "matter_wood", SURFTYPE_WOOD },
							{ "matter_cardboard", SURFTYPE_CARDBOARD }, { "matter_tile", SURFTYPE_TILE },
							{ "matter_stone", SURFTYPE_STONE }, { "matter_flesh", SURFTYPE_FLESH },
							{ "matter_glass", SURFTYPE_GLASS }, { "matter_pipe", SURFTYPE_PIPE },
							{ "glass_macro", SURFTYPE_GLASS } };
			for (const auto &m : matters) {
				if (!token.Icmp(m.name)) {
					// Replaces the type field and keeps the other surface flags, by the same rule
					// as in CheckSurfaceParm.
					surfaceFlags = (surfaceFlags & ~SURF_TYPE_MASK) | m.type;
				}
			}
		} else if (!token.Icmp("skipClip")) {
			SetMaterialFlag(MF_SKIPCLIP);
		} else if (!token.Icmp("noSeeThru") || !token.Icmp("seeThru") || !token.Icmp("overlay_macro")) {
		} else if (!token.Icmp("skybox_macro")) {
			coverage = MC_OPAQUE;
			allowOverlays = false;
			surfaceFlags |= SURF_NOFRAGMENT;
			SetMaterialFlag(MF_NOSHADOWS);
		} else if (!token.Icmp("lightWholeMesh")) {
			SetMaterialFlag(MF_LIGHT_WHOLE_MESH);
		} else if (!token.Icmp("skyboxportal")) {
			src.SkipRestOfLine();
			// The sort makes this a subview, and subviewClass tells it apart from a mirror.
			sort = SS_SUBVIEW;
			subviewClass = SC_PORTAL_SKYBOX;
		} else if (!token.Icmp("directportal")) {
			// This is a register index and not a distance, and the -1 from CommonInit means that
			// no expression was given.
			directPortalDistance = ParseExpression(src);
			SetMaterialFlag(MF_NOSHADOWS);
			sort = SS_SUBVIEW;
			subviewClass = SC_PORTAL;
			coverage = MC_OPAQUE;
			// Goes through infoParms as if the word stood in the text, which sets SURF_DISCRETE
			// and clears CONTENTS_SOLID.
			zxToken discrete;
			discrete = "discrete";
			CheckSurfaceParm(&discrete);
		} else if (token == "{") {
			ParseStage(src, trpDefault);
		} else {
			// One unknown word defaults the whole material, and nothing after it is read.
			common->Warning("unknown general material parameter '%s' in '%s'", token.c_str(), GetName());
			SetMaterialFlag(MF_DEFAULTED);
			return;
		}
	}

	// The sort has to come second, so that a stage added here is also moved to its place within
	// its group.
	AddImplicitStages();
	SortInteractionStages();

	// Two-sided culling stays only if each stage is ambient with explicit coordinates. One stage
	// of another kind switches the material to front-sided and asks for back sides to be created
	// instead.
	if (cullType == CT_TWO_SIDED) {
		for (int i = 0; i < numStages; i++) {
			if (pd->parseStages[i].lighting != SL_AMBIENT || pd->parseStages[i].texture.texgen != TG_EXPLICIT) {
				cullType = CT_FRONT_SIDED;
				shouldCreateBackSides = true;
				break;
			}
		}
	}
	const shaderStage_t *texgenStage = nullptr;
	for (int i = 0; i < numStages; i++) {
		const shaderStage_t &ss = pd->parseStages[i];
		if (ss.texture.texgen == TG_EXPLICIT) {
			continue;
		}
		// Texgen answers with the first kind it finds, so stages with different kinds draw a
		// warning, while several of the same kind do not. The material is kept either way.
		if (!texgenStage) {
			texgenStage = &ss;
		} else if (texgenStage->texture.texgen != ss.texture.texgen) {
			common->Warning("material '%s' has multiple stages with a texgen", GetName());
			break;
		}
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Parse driver
//-----------------------------------------------------------------------------

static bool R_BlendsWithDestination(int bits) {
	// Tells whether the result depends on what is already in the frame. A zero destination factor
	// does not rule that out: with GLS_SRCBLEND_DST_COLOR the source is multiplied by the
	// destination.
	const int src = bits & GLS_SRCBLEND_BITS;
	return (bits & GLS_DSTBLEND_BITS) != GLS_DSTBLEND_ZERO || src == GLS_SRCBLEND_DST_COLOR ||
		   src == GLS_SRCBLEND_ONE_MINUS_DST_COLOR || src == GLS_SRCBLEND_DST_ALPHA ||
		   src == GLS_SRCBLEND_ONE_MINUS_DST_ALPHA;
}

void zxMaterial::BeginExpressions() {
	// FreeParseData depends on this memory being cleared, as it frees through the pointers of a
	// stage slot that may not have been filled.
	pd = static_cast<mtrParsingData_t *>(R_ClearedStaticAlloc(sizeof(mtrParsingData_t)));
	pd->registersAreConstant = true;
}

void zxMaterial::EndExpressions() {
	// The used parts only; nothing is allocated for a count of 0.
	if (numStages) {
		stages = static_cast<shaderStage_t *>(R_StaticAlloc(numStages * static_cast<int>(sizeof(shaderStage_t))));
		// A plain byte copy, so cinematics and program stages now belong to the new array. That is
		// why pd is released below without R_FreeStageData, which would free them under the
		// material.
		memcpy(stages, pd->parseStages, numStages * sizeof(shaderStage_t));
	}
	if (numOps) {
		ops = static_cast<expOp_t *>(R_StaticAlloc(numOps * static_cast<int>(sizeof(expOp_t))));
		memcpy(ops, pd->shaderOps, numOps * sizeof(expOp_t));
	}
	if (numRegisters) {
		expressionRegisters = static_cast<float *>(R_StaticAlloc(numRegisters * static_cast<int>(sizeof(float))));
		memcpy(expressionRegisters, pd->shaderRegisters, numRegisters * sizeof(float));
	}
	// Must run before pd goes. Clearing pd afterwards makes the guard in Parse do nothing.
	CheckForConstantRegisters();
	R_StaticFree(pd);
	pd = nullptr;
}

void zxMaterial::FreeParseData() {
	// After a parse that reached EndExpressions there is no scratch record, and the counts must
	// stay as they are.
	if (!pd) {
		return;
	}
	// The counted stages and the one being parsed; the slots past them are still zero.
	for (int i = 0; i <= numStages && i < MAX_SHADER_STAGES; i++) {
		R_FreeStageData(pd->parseStages[i]);
	}
	R_StaticFree(pd);
	pd = nullptr;
	// Nothing was copied out of the scratch record: no count may name it.
	numStages = numAmbientStages = 0;
	numOps = 0;
	numRegisters = 0;
}

// Returns false for a defaulted material. The steps build on one another: coverage needs the
// stages, sort needs coverage, the depth bits need both, and all of them read pd, so they must
// finish before EndExpressions.
bool zxMaterial::Parse(const char *text, const int textLength) {
	zxLexer src;
	Decl_StartBody(src, *this, text, textLength);

	CommonInit();
	BeginExpressions();
	// An Error thrown on the way (an image named with two cube-map states) leaves the
	// scratch record; the guard frees it and what its stages own on every path.
	struct parseGuard_t {
		zxMaterial *material;
		~parseGuard_t() { material->FreeParseData(); }
	} guard{ this };
	ParseMaterial(src);

	if (cvarSystem->GetCVarInteger("fs_copyFiles")) {
		GetEditorImage();
	}

	numAmbientStages = 0;
	for (int i = 0; i < numStages; i++) {
		if (pd->parseStages[i].lighting == SL_AMBIENT) {
			numAmbientStages++;
		}
	}

	hasSubview = sort == SS_SUBVIEW;
	for (int i = 0; i < numStages; i++) {
		if (pd->parseStages[i].texture.dynamic != DI_STATIC) {
			hasSubview = true;
		}
	}

	// No keyword chose a coverage. No stages means translucent and any lit stage means opaque.
	// With ambient stages alone the first decides: blend add uses the destination, so it gives
	// translucent.
	if (coverage == MC_BAD) {
		if (numStages == 0) {
			coverage = MC_TRANSLUCENT;
		} else if (numStages != numAmbientStages) {
			coverage = MC_OPAQUE;
		} else {
			coverage = R_BlendsWithDestination(pd->parseStages[0].drawStateBits) ? MC_TRANSLUCENT : MC_OPAQUE;
		}
	}

	// A sort from the text is kept; only SS_BAD is replaced. A blended ambient material thus ends
	// up as SS_MEDIUM, or as SS_DECAL with a polygon offset, and casts no shadow.
	if (coverage == MC_TRANSLUCENT) {
		editorAlpha = 0.5f;
		SetMaterialFlag(MF_NOSHADOWS);
		if (sort == SS_BAD) {
			sort = TestMaterialFlag(MF_POLYGONOFFSET) ? SS_DECAL : SS_MEDIUM;
		}
	} else {
		contentFlags |= CONTENTS_OPAQUE;
		editorAlpha = 1.0f;
		if (sort == SS_BAD) {
			sort = TestMaterialFlag(MF_POLYGONOFFSET) ? SS_DECAL : SS_OPAQUE;
		}
	}

	for (int i = 0; i < numStages; i++) {
		const shaderStage_t &ss = pd->parseStages[i];
		// The image is tested for null first, so an empty slot cannot match a currentRenderImage
		// that is itself null.
		bool usesCurrentRender = ss.texture.image && ss.texture.image == globalImages->currentRenderImage;
		if (ss.newStage) {
			for (int j = 0; j < ss.newStage->numFragmentProgramImages; j++) {
				if (ss.newStage->fragmentProgramImages[j] &&
					ss.newStage->fragmentProgramImages[j] == globalImages->currentRenderImage) {
					usesCurrentRender = true;
				}
			}
		}
		if (usesCurrentRender) {
			// Overrides even a sort given in the text, which is why it comes after sort is
			// settled: a stage that reads the current render needs the frame drawn before it.
			// SS_PORTAL_SKY alone is left as it is.
			if (sort != SS_PORTAL_SKY) {
				sort = SS_POST_PROCESS;
				coverage = MC_TRANSLUCENT;
			}
			break;
		}
	}

	// Post-process stages keep the depth bits they were parsed with. In other opaque materials a
	// stage also gets the equal depth test, unless it ignores the alpha test.
	if (sort != SS_POST_PROCESS) {
		for (int i = 0; i < numStages; i++) {
			shaderStage_t &ss = pd->parseStages[i];
			if (coverage == MC_TRANSLUCENT || ss.ignoreAlphaTest) {
				ss.drawStateBits |= GLS_DEPTHMASK;
			} else {
				ss.drawStateBits |= GLS_DEPTHFUNC_EQUAL | GLS_DEPTHMASK;
			}
		}
	}

	// forceOverlays beats noOverlays in whichever order they stand, because it is held apart in pd
	// until here. The coverage tested is the final one, after the post-process step.
	if (pd->forceOverlays) {
		allowOverlays = true;
	} else if (!IsDrawn() || coverage != MC_OPAQUE || (surfaceFlags & SURF_NOIMPACT)) {
		allowOverlays = false;
	}

	EndExpressions();

	// Comes after EndExpressions, so the scratch record is already gone when MakeDefault runs.
	if (TestMaterialFlag(MF_DEFAULTED)) {
		MakeDefault();
		return false;
	}
	return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Services
//-----------------------------------------------------------------------------

void zxMaterial::SetGui(const char *name) const {
	// Works on a const material, so anyone holding it can change its GUI. Without a uiManager the
	// GUI is cleared.
	gui = uiManager ? uiManager->FindGui(name, true, false, true) : nullptr;
}

void zxMaterial::AddReference() {
	// Each stage adds its own reference, so an image used by two stages gains two.
	refCount++;
	for (int i = 0; i < numStages; i++) {
		if (stages[i].texture.image) {
			stages[i].texture.image->AddReference();
		}
	}
}

void zxMaterial::ReloadImages(bool force) const {
	for (int i = 0; i < numStages; i++) {
		const shaderStage_t &ss = stages[i];
		// A program stage reloads the images of its program and not texture.image. Its slots may
		// be null.
		if (ss.newStage) {
			for (int j = 0; j < ss.newStage->numFragmentProgramImages; j++) {
				if (ss.newStage->fragmentProgramImages[j]) {
					ss.newStage->fragmentProgramImages[j]->Reload(false, force);
				}
			}
		} else if (ss.texture.image) {
			ss.texture.image->Reload(false, force);
		}
	}
}

void zxMaterial::SetImageClassifications(int tag) const {
	for (int i = 0; i < numStages; i++) {
		if (stages[i].texture.image) {
			stages[i].texture.image->SetClassification(tag);
		}
	}
}

// Stages are already sorted, so this is the bump stage of the first group, or null if there is
// none. The pointer leads into stages and is no longer valid after FreeData.
const shaderStage_t *zxMaterial::GetBumpStage() const {
	for (int i = 0; i < numStages; i++) {
		if (stages[i].lighting == SL_BUMP) {
			return &stages[i];
		}
	}
	return nullptr;
}

// The first stage with generated coordinates answers for the whole material.
texgen_t zxMaterial::Texgen() const {
	for (int i = 0; i < numStages; i++) {
		if (stages[i].texture.texgen != TG_EXPLICIT) {
			return stages[i].texture.texgen;
		}
	}
	return TG_EXPLICIT;
}

int zxMaterial::GetImageWidth() const {
	// A material without stages (a GUI may name any text) has no size.
	return numStages > 0 && stages[0].texture.image != nullptr ? stages[0].texture.image->uploadWidth : 0;
}

int zxMaterial::GetImageHeight() const {
	// A material without stages (a GUI may name any text) has no size.
	return numStages > 0 && stages[0].texture.image != nullptr ? stages[0].texture.image->uploadHeight : 0;
}

zxImage *zxMaterial::GetEditorImage() const {
	// Looked up once and then kept until CommonInit clears it. An image named in the text wins,
	// then the first diffuse stage, then the first stage, then the default image.
	if (editorImage) {
		return editorImage;
	}
	// During a parse the stages are still in the scratch record.
	const shaderStage_t *list = pd ? pd->parseStages : stages;
	if (editorImageName.Length()) {
		editorImage = globalImages->ImageFromFile(editorImageName.c_str(), TF_DEFAULT, true, TR_REPEAT, TD_DEFAULT,
												  CF_2D);
	} else if (numStages) {
		for (int i = 0; i < numStages; i++) {
			if (list[i].lighting == SL_DIFFUSE) {
				editorImage = list[i].texture.image;
				break;
			}
		}
		if (!editorImage) {
			editorImage = list[0].texture.image;
		}
	} else {
		editorImage = globalImages->defaultImage;
	}
	if (!editorImage) {
		editorImage = globalImages->defaultImage;
	}
	return editorImage;
}

int zxMaterial::CinematicLength() const {
	// Looks at the first stage only. stages is null when a parse produced none, so the test also
	// covers an empty material.
	if (!stages || !stages[0].texture.cinematic) {
		return 0;
	}
	return stages[0].texture.cinematic->AnimationLength();
}

void zxMaterial::UpdateCinematic(int time) const {
	// Does nothing while the back end has no view. The frame is the one for the primary view's
	// time, so all cinematics updated during a view follow the same clock.
	if (!stages || !stages[0].texture.cinematic || !backEnd.viewDef) {
		return;
	}
	stages[0].texture.cinematic->ImageForTime(tr.primaryRenderView.time);
}

void zxMaterial::CloseCinematic() const {
	for (int i = 0; i < numStages; i++) {
		if (stages[i].texture.cinematic) {
			// Cleared after the delete so that R_FreeStageData does not delete it again. From then
			// on CinematicLength gives 0 and UpdateCinematic returns early.
			stages[i].texture.cinematic->Close();
			delete stages[i].texture.cinematic;
			stages[i].texture.cinematic = nullptr;
		}
	}
}

void zxMaterial::ResetCinematicTime(int time) const {
	for (int i = 0; i < numStages; i++) {
		// Later stages may hold a cinematic too, and each gets the same time, so those in one
		// material are reset together.
		if (stages[i].texture.cinematic) {
			stages[i].texture.cinematic->ResetTime(time);
		}
	}
}
