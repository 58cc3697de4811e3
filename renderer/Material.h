/*
 * Declares the record that the renderer keeps for a surface's look, with the constants and plain
 * structs it is built from. Numbers that may vary are held in the stages as register numbers, not
 * as values. Parsing works in a large scratch record reached through one pointer, while the
 * material has its own pointers for stages, ops and registers. At draw time EvaluateRegisters
 * writes floats into an array passed by the caller, and the register numbers in a stage are looked
 * up there. The small queries about lights, shadows, fog and merging are worked out on each call
 * from the stored flags, stage counts and GUI fields.
 */
#ifndef NORV_RENDERER_MATERIAL_H
#define NORV_RENDERER_MATERIAL_H

// Materials: how a surface is drawn and what it is. A material is a declaration; its body
// holds global keywords, surface parameters and stages, and every number that may vary is
// an expression compiled into a small register program evaluated per surface.
//
// Index of this file
//   [SECTION] Flags and enumerations
//   [SECTION] Expressions
//   [SECTION] Stages
//   [SECTION] Material

#include "framework/DeclManager.h"
#include "framework/StandIns.h"
#include "renderer/Cinematic.h"
#include "renderer/MegaTexture.h"
#include "renderer/Image.h"
#include "renderer/RenderLocal.h"
#include "zxlib/Lexer.h"

//-----------------------------------------------------------------------------
// [SECTION] Flags and enumerations
//-----------------------------------------------------------------------------

enum subviewClass_t { SC_MIRROR, SC_PORTAL, SC_PORTAL_SKYBOX };
enum materialCoverage_t { MC_BAD, MC_OPAQUE, MC_PERFORATED, MC_TRANSLUCENT };
enum cullType_t { CT_FRONT_SIDED, CT_BACK_SIDED, CT_TWO_SIDED };

enum materialSort_t {
	SS_SUBVIEW = -3,
	SS_GUI = -2,
	SS_BAD = -1,
	SS_OPAQUE = 0,
	SS_PORTAL_SKY = 1,
	SS_DECAL = 2,
	SS_FAR = 3,
	SS_MEDIUM = 4,
	SS_CLOSE = 5,
	SS_ALMOST_NEAREST = 6,
	SS_NEAREST = 7,
	SS_POST_PROCESS = 100
};

enum deform_t {
	DFRM_NONE,
	DFRM_SPRITE,
	DFRM_TUBE,
	DFRM_FLARE,
	DFRM_EXPAND,
	DFRM_MOVE,
	DFRM_EYEBALL,
	DFRM_BEAM,
	DFRM_CORONA,
	DFRM_JITTER,
	DFRM_PARTICLE,
	DFRM_PARTICLE2,
	DFRM_TURB
};

// Each value is a separate bit, so they combine in one int. MF_NOSHADOWS and MF_FORCESHADOWS can
// both be set, and the shadow queries then let the forcing bit win.
enum materialFlags_t {
	MF_DEFAULTED = 1,
	MF_POLYGONOFFSET = 2,
	MF_NOSHADOWS = 4,
	MF_FORCESHADOWS = 8,
	MF_NOSELFSHADOW = 16,
	MF_NOPORTALFOG = 32,
	MF_EDITOR_VISIBLE = 64,
	MF_USESDISTANCE = 128,
	MF_LIGHT_WHOLE_MESH = 256,
	MF_SKIPCLIP = 512,
	MF_UNLIT = 1024
};

enum contentsFlags_t {
	CONTENTS_SOLID = 1,
	CONTENTS_OPAQUE = 2,
	CONTENTS_WATER = 4,
	CONTENTS_PLAYERCLIP = 8,
	CONTENTS_MONSTERCLIP = 16,
	CONTENTS_MOVEABLECLIP = 32,
	CONTENTS_IKCLIP = 64,
	CONTENTS_BLOOD = 128,
	CONTENTS_BODY = 256,
	CONTENTS_PROJECTILE = 512,
	CONTENTS_CORPSE = 1024,
	CONTENTS_RENDERMODEL = 2048,
	CONTENTS_TRIGGER = 4096,
	CONTENTS_AAS_SOLID = 8192,
	CONTENTS_AAS_OBSTACLE = 16384,
	CONTENTS_FLASHLIGHT_TRIGGER = 32768,
	CONTENTS_FORCEFIELD = 65536,
	CONTENTS_AELOBRIDGE = 131072,
	CONTENTS_AREAPORTAL = 262144,
	CONTENTS_NOCSG = 524288,
	CONTENTS_BLOCK_RADIUSDAMAGE = 1048576,
	CONTENTS_SHOOTABLE = 2097152,
	CONTENTS_DEATHVOLUME = 4194304,
	CONTENTS_VEHICLECLIP = 8388608,
	CONTENTS_OWNER_TO_OWNER = 16777216,
	CONTENTS_GAME_PORTAL = 33554432,
	CONTENTS_SHOOTABLEBYARROW = 67108864,
	CONTENTS_HUNTERCLIP = 134217728,
	// A mask to AND with, not a flag to set: -786433 is ~(262144 + 524288), so it keeps every bit
	// except CONTENTS_AREAPORTAL and CONTENTS_NOCSG.
	CONTENTS_REMOVE_UTIL = -786433
};

enum surfaceFlags_t {
	SURF_TYPE_BIT0 = 1,
	SURF_TYPE_BIT1 = 2,
	SURF_TYPE_BIT2 = 4,
	SURF_TYPE_BIT3 = 8,
	// The low four bits together hold one surfTypes_t number and are not four independent flags. A
	// new type has to replace the whole field, because ORing type 1 onto type 2 gives type 3. The
	// real flags start at 16.
	SURF_TYPE_MASK = 15,
	SURF_NODAMAGE = 16,
	SURF_SLICK = 32,
	SURF_COLLISION = 64,
	SURF_LADDER = 128,
	SURF_NOIMPACT = 256,
	SURF_NOSTEPS = 512,
	SURF_DISCRETE = 1024,
	SURF_NOFRAGMENT = 2048,
	SURF_NULLNORMAL = 4096
};

const int NUM_SURFACE_BITS = 4;
// Equals 1 << NUM_SURFACE_BITS, so the two constants have to change together, along with
// SURF_TYPE_MASK.
const int MAX_SURFACE_TYPES = 16;

// The types run from 0 to 15 and fill the four-bit field completely. One more would have the
// number 16, which is the SURF_NODAMAGE bit and is lost when masked with 15.
enum surfTypes_t {
	SURFTYPE_NONE,
	SURFTYPE_METAL,
	SURFTYPE_STONE,
	SURFTYPE_FLESH,
	SURFTYPE_WOOD,
	SURFTYPE_CARDBOARD,
	SURFTYPE_LIQUID,
	SURFTYPE_GLASS,
	SURFTYPE_TILE,
	SURFTYPE_PLASTIC,
	SURFTYPE_WALLWALK,
	SURFTYPE_ALTMETAL,
	SURFTYPE_FORCEFIELD,
	SURFTYPE_PIPE,
	SURFTYPE_AELO,
	SURFTYPE_CHAFF,
	NUM_SURFACE_TYPES
};

struct decalInfo_t {
	int stayTime;
	int fadeTime;
	float start[4];
	float end[4];
};

struct infoParm_t {
	const char *name;
	int clearSolid;
	int surfaceFlags;
	int contents;
};

// A stage's drawStateBits are the back end's GLS_ bits (RenderLocal.h).

//-----------------------------------------------------------------------------
// [SECTION] Expressions
//-----------------------------------------------------------------------------

enum expRegister_t {
	// The predefined registers have fixed places: time is 0, parms 0 to 11 are 1 to 12, globals 0
	// to 7 are 13 to 20, distance is 21, and the count is 22. Only the ends of the two runs are
	// named, so a member is reached by adding: parm 5 is EXP_REG_PARM0 + 5 = 6.
	EXP_REG_TIME,
	EXP_REG_PARM0,
	EXP_REG_PARM11 = 12,
	EXP_REG_GLOBAL0,
	EXP_REG_GLOBAL7 = 20,
	EXP_REG_DISTANCE,
	EXP_REG_NUM_PREDEFINED
};

enum expOpType_t {
	OP_TYPE_ADD,
	OP_TYPE_SUBTRACT,
	OP_TYPE_MULTIPLY,
	OP_TYPE_DIVIDE,
	OP_TYPE_MOD,
	OP_TYPE_TABLE,
	OP_TYPE_GT,
	OP_TYPE_GE,
	OP_TYPE_LT,
	OP_TYPE_LE,
	OP_TYPE_EQ,
	OP_TYPE_NE,
	OP_TYPE_AND,
	OP_TYPE_OR,
	OP_TYPE_SOUND,
	OP_TYPE_FRAGMENTPROGRAMS
};

// The operands are ints, not floats, so a literal number must first be turned into an int by
// GetExpressionConstant before an op can refer to it.
struct expOp_t {
	expOpType_t opType;
	int a, b, c;
};

const int MAX_EXPRESSION_REGISTERS = 4096;
const int MAX_EXPRESSION_OPS = 4096;
// One past the last parm that has a register in the parm run. EXP_REG_PARM0 + 12 would be 13,
// which is EXP_REG_GLOBAL0, so the distance cannot be reached by that sum and has EXP_REG_DISTANCE
// instead.
const int SHADERPARM_DISTANCE = 12;
// Parentheses nested deeper than this are refused, so that crafted text cannot exhaust
// the stack.
const int MAX_EXPRESSION_DEPTH = 64;

//-----------------------------------------------------------------------------
// [SECTION] Stages
//-----------------------------------------------------------------------------

enum stageLighting_t { SL_AMBIENT, SL_BUMP, SL_DIFFUSE, SL_SPECULAR, SL_SHADER };
enum stageVertexColor_t : int { SVC_IGNORE, SVC_MODULATE, SVC_INVERSE_MODULATE };
enum texgen_t {
	TG_EXPLICIT,
	TG_DIFFUSE_CUBE,
	TG_REFLECT_CUBE,
	TG_SKYBOX_CUBE,
	TG_WOBBLESKY_CUBE,
	TG_SCREEN,
	TG_GLASSWARP
};
enum dynamiczxImage_t {
	DI_STATIC,
	DI_SCRATCH,
	DI_CUBE_RENDER,
	DI_MIRROR_RENDER,
	DI_XRAY_RENDER,
	DI_PORTAL_RENDER,
	DI_SKYBOX_RENDER,
	DI_REMOTE_RENDER
};

const int MAX_SHADER_STAGES = 256;
const int MAX_TEXGEN_REGISTERS = 4;
const int MAX_VERTEX_PARMS = 8;
const int MAX_FRAGMENT_PARMS = 8;
const int MAX_FRAGMENT_IMAGES = 8;

struct colorStage_t {
	// Four register numbers, one for each colour component. They are not the colour itself, which
	// exists only once the registers have values.
	int registers[4];
};

struct textureStage_t {
	zxCinematic *cinematic;
	zxImage *image;
	texgen_t texgen;
	bool hasMatrix;
	// Register numbers in two rows of three, the same shape that MultiplyTextureMatrix takes as
	// its second argument. Read it only when hasMatrix is set.
	int matrix[2][3];
	dynamiczxImage_t dynamic;
	int width, height;
	int dynamicFrameCount;
};

struct newShaderStage_t {
	int vertexProgram;
	int numVertexParms;
	// Each entry has four components, the size that ParseParmComponents fills. The array is fixed,
	// so numVertexParms must stay within MAX_VERTEX_PARMS; the fragment parms and images have
	// limits of their own.
	int vertexParms[MAX_VERTEX_PARMS][4];
	int numFragmentParms;
	int fragmentParms[MAX_FRAGMENT_PARMS][4];
	int fragmentProgram;
	int numFragmentProgramImages;
	zxImage *fragmentProgramImages[MAX_FRAGMENT_IMAGES];
	zxMegaTexture *megaTexture;
};

struct specData_t {
	float exponent;
	float brightness;
};

struct shaderStage_t {
	// A register number, not a truth value: 0 here names EXP_REG_TIME and does not mean that the
	// stage is off.
	int conditionRegister;
	stageLighting_t lighting;
	int drawStateBits;
	colorStage_t color;
	bool hasAlphaTest;
	int alphaTestRegister;
	textureStage_t texture;
	stageVertexColor_t vertexColor;
	bool ignoreAlphaTest;
	float privatePolygonOffset;
	bool isGlow;
	bool isScopeView, isShuttleView, isNotScopeView, isAeloWalk, isNotAeloWalk;
	// Assigning one stage to another copies this pointer, not the block behind it. After such a
	// copy both stages share the block, and it must be freed through only one of them.
	newShaderStage_t *newStage;
	specData_t specular;
};

// The scratch record of one parse.
struct mtrParsingData_t {
	// Runs parallel to shaderRegisters: the same index describes the same register in both arrays,
	// so the two must be updated together.
	bool registerIsTemporary[MAX_EXPRESSION_REGISTERS];
	float shaderRegisters[MAX_EXPRESSION_REGISTERS];
	// With four-byte ints and enums, 4096 ops of 16 bytes take 65536 bytes. The material holds
	// just a pointer to this record, so that memory is not part of each material object.
	expOp_t shaderOps[MAX_EXPRESSION_OPS];
	shaderStage_t parseStages[MAX_SHADER_STAGES];
	bool registersAreConstant;
	bool forceOverlays;
	int depth; // parenthesis nesting of the expression being parsed
	int chain; // operators awaiting their right operand
};

//-----------------------------------------------------------------------------
// [SECTION] Material
//-----------------------------------------------------------------------------

class zxMaterial : public zxDecl {
public:
	zxMaterial();
	~zxMaterial() override;

	bool SetDefaultText() override;
	const char *DefaultDefinition() const override;
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override;
	// Counts the object alone. Memory behind its pointers, such as stages, ops and registers, is
	// not included.
	size_t Size() const override { return sizeof(zxMaterial); }
	void Print() const override;
	virtual const char *ImageName() const;

	// False when the file could not be written.
	bool Save(const char *fileName = nullptr) { return ReplaceSourceFileText(); }
	void SetGui(const char *name) const;
	void AddReference();
	void ReloadImages(bool force) const;
	void SetImageClassifications(int tag) const;
	const shaderStage_t *GetBumpStage() const;
	texgen_t Texgen() const;
	int GetImageWidth() const;
	int GetImageHeight() const;
	zxImage *GetEditorImage() const;
	int CinematicLength() const;
	void UpdateCinematic(int time) const;
	void CloseCinematic() const;
	void ResetCinematicTime(int time) const;

	// The results go into the caller's array, so one material can be evaluated for several
	// surfaces with different parms. Neither array carries its length, and the compiler does not
	// check the bound written on shaderParms; GetNumRegisters gives the material's register count.
	void EvaluateRegisters(float *registers, const float shaderParms[MAX_ENTITY_SHADER_PARMS], const viewDef_t *view,
						   zxSoundEmitter *soundEmitter = nullptr) const;
	const float *ConstantRegisters() const;

	// The expression compiler works on the scratch record of a parse; the fuzz target and the
	// tests drive it through these two.
	void BeginExpressions();
	// Closes what BeginExpressions opened. A parse that stops before this call leaves its scratch
	// record to FreeParseData.
	void EndExpressions();
	// Call it between BeginExpressions and EndExpressions, since it needs the scratch record. The
	// int it returns identifies the result and is not the computed number.
	int ParseExpression(zxLexer &src);

	int GetNumStages() const { return numStages; }
	// The index is not checked and must lie from 0 to GetNumStages() - 1. The pointer leads into
	// the material's own array and is good only as long as that array is.
	const shaderStage_t *GetStage(int index) const { return &stages[index]; }
	int GetNumAmbientStages() const { return numAmbientStages; }
	subviewClass_t GetSubviewClass() const { return subviewClass; }
	bool HasSubview() const { return hasSubview; }
	bool ShouldCreateBackSides() const { return shouldCreateBackSides; }
	bool UseUnsmoothedTangents() const { return unsmoothedTangents; }
	bool AllowOverlays() const { return allowOverlays; }
	materialCoverage_t Coverage() const { return coverage; }
	// For tests: a coverage no material text ends with (MC_BAD).
	void SetCoverage(materialCoverage_t c) { coverage = c; }
	bool IsFogLight() const { return fogLight; }
	bool IsBlendLight() const { return blendLight; }
	bool IsAmbientLight() const { return ambientLight; }
	// Forced, or an ordinary light that does not refuse shadows.
	bool LightCastsShadows() const {
		// The forcing flag is tested first and overrides the rest: a fog light with
		// MF_FORCESHADOWS casts shadows, while without it a fog light does not, whatever its other
		// flags.
		return TestMaterialFlag(MF_FORCESHADOWS) ||
			   (!fogLight && !ambientLight && !blendLight && !TestMaterialFlag(MF_NOSHADOWS));
	}
	zxImage *LightFalloffImage() const { return lightFalloffImage; }
	const char *GetRenderBump() const { return renderBump.c_str(); }
	// Const because materialFlags is mutable, so code with only a const pointer can still change
	// the material, and whoever shares the material sees the change.
	void SetMaterialFlag(int flag) const { materialFlags |= flag; }
	void ClearMaterialFlag(int flag) const { materialFlags &= ~flag; }
	// With several bits in the argument, one match is enough: testing 12 (MF_NOSHADOWS |
	// MF_FORCESHADOWS) against flags of 4 gives true.
	bool TestMaterialFlag(int flag) const { return (materialFlags & flag) != 0; }
	int GetMaterialFlags() const { return materialFlags; }
	int GetContentFlags() const { return contentFlags; }
	int GetSurfaceFlags() const { return surfaceFlags; }
	// Surface flags of 38 are SURF_SLICK (32) plus 6, and 38 & 15 gives 6, SURFTYPE_LIQUID. The
	// mask keeps the result within 0 to 15, so the cast yields a named type.
	surfTypes_t GetSurfaceType() const { return static_cast<surfTypes_t>(surfaceFlags & SURF_TYPE_MASK); }
	const char *GetDescription() const { return desc.c_str(); }
	float GetSort() const { return sort; }
	void SetSort(float s) const { sort = s; }
	deform_t Deform() const { return deform; }
	int GetDeformRegister(int index) const { return deformRegisters[index]; }
	const zxDecl *GetDeformDecl() const { return deformDecl; }
	const int *GetTexGenRegisters() const { return texGenRegisters; }
	cullType_t GetCullType() const { return cullType; }
	float GetEditorAlpha() const { return editorAlpha; }
	const char *GetEditorImageName() const { return editorImageName.c_str(); }
	int GetEntityGui() const { return entityGui; }
	zxUserInterface *GlobalGui() const { return gui; }
	decalInfo_t GetDecalInfo() const { return decalInfo; }
	int Spectrum() const { return spectrum; }
	float GetPolygonOffset() const { return polygonOffset; }
	float GetSurfaceArea() const { return surfaceArea; }
	// Adds to a running total, so a surface passed in twice is counted twice.
	void AddToSurfaceArea(float area) { surfaceArea += area; }
	int GetNumRegisters() const { return numRegisters; }
	int GetNumOps() const { return numOps; }
	const expOp_t *GetOps() const { return ops; }
	const float *GetExpressionRegisters() const { return expressionRegisters; }
	bool SuppressInSubview() const { return suppressInSubview; }
	bool IsPortalSky() const { return portalSky; }
	int GetDirectPortalDistance() const { return directPortalDistance; }
	int GetRefCount() const { return refCount; }
	bool IsDrawn() const { return numStages > 0 || entityGui != 0 || gui != nullptr; }
	bool HasGui() const { return entityGui != 0 || gui != nullptr; }
	// Stages beyond the ambient ones, and not marked unlit.
	bool ReceivesLighting() const { return numStages != numAmbientStages && (materialFlags & MF_UNLIT) == 0; }
	// Surfaces that must never be merged with others: their GUIs, deforms and subviews work
	// on the surface as it was made.
	bool IsDiscrete() const {
		// Any one of these conditions is enough. The sort can be changed through SetSort, even on
		// a const material, so the answer may change after parsing.
		return entityGui != 0 || gui != nullptr || deform != DFRM_NONE || sort == SS_SUBVIEW ||
			   (surfaceFlags & SURF_DISCRETE) != 0;
	}
	// Forced, or not refused.
	bool SurfaceCastsShadow() const { return TestMaterialFlag(MF_FORCESHADOWS) || !TestMaterialFlag(MF_NOSHADOWS); }
	// Drawn, not excused from fog, and not see-through (what lies behind is fogged already).
	bool ReceivesFog() const { return IsDrawn() && !noFog && coverage != MC_TRANSLUCENT; }
	// Lit, and shadowing neither itself nor anything: its back faces are not in shadow.
	bool ReceivesLightingOnBackSides() const {
		// Either shadow flag is enough. With 3 stages, 1 of them ambient, and flags of 16, the
		// result is true; adding MF_UNLIT makes it false, because ReceivesLighting fails first.
		return ReceivesLighting() && (materialFlags & (MF_NOSELFSHADOW | MF_NOSHADOWS)) != 0;
	}
	// Fog, blend and ambient lights ignore the surface normal, so back faces get them too.
	bool LightEffectsBackSides() const { return fogLight || ambientLight || blendLight; }
	bool NoFragment() const { return (surfaceFlags & SURF_NOFRAGMENT) != 0; }

	// Declared without a bound, so code that sees only this declaration cannot take its sizeof;
	// numInfoParms supplies the count for loops.
	static const infoParm_t infoParms[];
	static const int numInfoParms;
	static const char *const opNames[];

private:
	void CommonInit();
	// Frees the scratch record of a parse that did not reach EndExpressions, with what its
	// stages own; nothing when there is none.
	void FreeParseData();
	bool CheckSurfaceParm(zxToken *token);
	bool MatchToken(zxLexer &src, const char *match);
	void ParseMaterial(zxLexer &src);
	void ParseSort(zxLexer &src);
	void ParseDecalInfo(zxLexer &src);
	void ParseDeform(zxLexer &src);
	void ParseImplicitStage(const zxStr &text, const char *lexerName, textureRepeat_t trpDefault);
	void AddImplicitStages(textureRepeat_t trpDefault = TR_REPEAT);
	void SortInteractionStages();

	void ParseStage(zxLexer &src, textureRepeat_t trpDefault);
	void ParseBlend(zxLexer &src, shaderStage_t *stage);
	int NameToSrcBlendMode(const zxStr &name);
	int NameToDstBlendMode(const zxStr &name);
	void MultiplyTextureMatrix(textureStage_t *ts, int registers[2][3]);
	void ClearStage(shaderStage_t *ss);
	void ParseVertexParm(zxLexer &src, newShaderStage_t *newStage);
	void ParseFragmentParm(zxLexer &src, newShaderStage_t *newStage);
	void ParseFragmentMap(zxLexer &src, newShaderStage_t *newStage);
	void ParseParmComponents(zxLexer &src, int parm[4]);

	int ParseExpressionPriority(zxLexer &src, int priority);
	int ParseTerm(zxLexer &src);
	// Here a is the left operand, parsed already, while the right one is still to be read from
	// src. EmitOp, in contrast, takes both operands ready and reads no text.
	int ParseEmitOp(zxLexer &src, int a, expOpType_t opType, int priority);
	int EmitOp(int a, int b, expOpType_t opType);
	int GetExpressionConstant(float f);
	int GetExpressionTemporary();
	expOp_t *GetExpressionOp();
	void CheckForConstantRegisters();

	subviewClass_t subviewClass;
	zxStr desc;
	zxStr renderBump;
	zxImage *lightFalloffImage;
	int entityGui;
	mutable zxUserInterface *gui;
	bool noFog;
	int spectrum;
	int directPortalDistance;
	float polygonOffset;
	int contentFlags;
	int surfaceFlags;
	mutable int materialFlags;
	decalInfo_t decalInfo;
	mutable float sort;
	deform_t deform;
	int deformRegisters[4];
	// This initializer, like the one on texGenRegisters, runs when the object is constructed. It
	// does not run again when the same object is parsed a second time.
	const zxDecl *deformDecl = nullptr;
	int texGenRegisters[MAX_TEXGEN_REGISTERS] = {};
	materialCoverage_t coverage;
	cullType_t cullType;
	bool shouldCreateBackSides;
	// An ordinary light has all three false. Setting any one makes LightEffectsBackSides true and
	// stops shadows unless they are forced.
	bool fogLight, blendLight, ambientLight;
	bool unsmoothedTangents;
	bool hasSubview;
	bool allowOverlays;
	int numOps;
	expOp_t *ops;
	int numRegisters;
	float *expressionRegisters;
	float *constantRegisters;
	// The ambient stages are counted within the total, so 3 stages with 1 ambient leave 2 that
	// take light. Both counts must be kept in step, because ReceivesLighting compares them.
	int numStages, numAmbientStages;
	shaderStage_t *stages;
	// Scratch state for a parse in progress, separate from the ops, registers and stages pointers
	// above that the getters read.
	mtrParsingData_t *pd;
	float surfaceArea;
	zxStr editorImageName;
	mutable zxImage *editorImage;
	float editorAlpha;
	bool suppressInSubview;
	bool portalSky;
	int refCount;
};


#endif
