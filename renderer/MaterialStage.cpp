/*
 * Parses the body of one material stage into a slot of pd->parseStages, turning keywords into
 * state bits, image options and expression registers. ParseStage drives the loop and hands blends,
 * texture transforms and program parameters to the helpers above it, which report failure through
 * the shared MF_DEFAULTED flag. Values that may vary are stored as register numbers from the
 * expression compiler, not as floats. Images of the stage are loaded after the closing brace,
 * because options may follow the map line. The slot is counted in numStages only if the whole body
 * parsed, so a failed stage is dropped.
 */
#include "renderer/Material.h"

#include <cstdlib>
#include <memory>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "zxlib/Heap.h"

// Material stages: one drawing pass or one part of a light interaction each, with its
// blend, image options, texture matrix, colour and condition expressions and its optional
// program part.
//
// Index of this file
//   [SECTION] Blends
//   [SECTION] Texture matrix
//   [SECTION] Program parameters
//   [SECTION] Stage

//-----------------------------------------------------------------------------
// [SECTION] Blends
//-----------------------------------------------------------------------------

struct blendName_t {
	const char *name;
	int bits;
};

int zxMaterial::NameToSrcBlendMode(const zxStr &name) {
	static const blendName_t names[] = {
		{ "GL_ONE", GLS_SRCBLEND_ONE }, { "GL_ZERO", GLS_SRCBLEND_ZERO },
		{ "GL_DST_COLOR", GLS_SRCBLEND_DST_COLOR }, { "GL_ONE_MINUS_DST_COLOR", GLS_SRCBLEND_ONE_MINUS_DST_COLOR },
		{ "GL_SRC_ALPHA", GLS_SRCBLEND_SRC_ALPHA }, { "GL_ONE_MINUS_SRC_ALPHA", GLS_SRCBLEND_ONE_MINUS_SRC_ALPHA },
		{ "GL_DST_ALPHA", GLS_SRCBLEND_DST_ALPHA }, { "GL_ONE_MINUS_DST_ALPHA", GLS_SRCBLEND_ONE_MINUS_DST_ALPHA },
		{ "GL_SRC_ALPHA_SATURATE", GLS_SRCBLEND_ALPHA_SATURATE }, { "shader", GLS_SRCBLEND_ONE },
	};
	// Icmp returns 0 on a match and ignores case, hence the negation.
	for (const blendName_t &n : names) {
		if (!name.Icmp(n.name)) {
			return n.bits;
		}
	}
	common->Warning("unknown blend mode '%s' in material '%s'", name.c_str(), GetName());
	SetMaterialFlag(MF_DEFAULTED);
	// The caller still gets valid bits to combine; the flag is what discards the material.
	return GLS_SRCBLEND_ONE;
}

int zxMaterial::NameToDstBlendMode(const zxStr &name) {
	// The two factor lists differ: the colour factors here refer to the source, while the source
	// list has those of the destination.
	static const blendName_t names[] = {
		{ "GL_ONE", GLS_DSTBLEND_ONE }, { "GL_ZERO", GLS_DSTBLEND_ZERO },
		{ "GL_SRC_ALPHA", GLS_DSTBLEND_SRC_ALPHA }, { "GL_ONE_MINUS_SRC_ALPHA", GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA },
		{ "GL_DST_ALPHA", GLS_DSTBLEND_DST_ALPHA }, { "GL_ONE_MINUS_DST_ALPHA", GLS_DSTBLEND_ONE_MINUS_DST_ALPHA },
		{ "GL_SRC_COLOR", GLS_DSTBLEND_SRC_COLOR }, { "GL_ONE_MINUS_SRC_COLOR", GLS_DSTBLEND_ONE_MINUS_SRC_COLOR },
	};
	for (const blendName_t &n : names) {
		if (!name.Icmp(n.name)) {
			return n.bits;
		}
	}
	common->Warning("unknown blend mode '%s' in material '%s'", name.c_str(), GetName());
	SetMaterialFlag(MF_DEFAULTED);
	return GLS_DSTBLEND_ONE;
}

void zxMaterial::ParseBlend(zxLexer &src, shaderStage_t *stage) {
	zxToken token;
	if (!src.ReadToken(&token)) {
		return;
	}
	// Shorthands for a factor pair. With filter the result is source times destination, so 0.5
	// over 0.8 gives 0.4; none multiplies the source by zero and keeps the destination as it was.
	static const blendName_t words[] = {
		{ "blend", GLS_SRCBLEND_SRC_ALPHA | GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA },
		{ "add", GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE },
		{ "filter", GLS_SRCBLEND_DST_COLOR | GLS_DSTBLEND_ZERO },
		{ "modulate", GLS_SRCBLEND_DST_COLOR | GLS_DSTBLEND_ZERO },
		{ "none", GLS_SRCBLEND_ZERO | GLS_DSTBLEND_ONE },
		{ "shader", GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE },
	};
	for (const blendName_t &w : words) {
		if (!token.Icmp(w.name)) {
			// This assigns the whole word, so mask bits set earlier in the stage are lost. Mask
			// keywords have to come after the blend line.
			stage->drawStateBits = w.bits;
			return;
		}
	}
	static const struct {
		const char *name;
		stageLighting_t lighting;
	} lightings[] = { { "bumpmap", SL_BUMP }, { "diffusemap", SL_DIFFUSE }, { "specularmap", SL_SPECULAR } };
	for (const auto &l : lightings) {
		if (!token.Icmp(l.name)) {
			// The blend bits stay untouched. The lighting kind also selects the image depth at the
			// end of ParseStage when no option chose one.
			stage->lighting = l.lighting;
			return;
		}
	}
	// Neither a shorthand nor a lighting word, so the token is the first half of an explicit pair
	// such as GL_ONE, GL_ZERO.
	int srcFactor = NameToSrcBlendMode(token);
	MatchToken(src, ",");
	if (!src.ReadToken(&token)) {
		return;
	}
	int dstFactor = NameToDstBlendMode(token);
	stage->drawStateBits = srcFactor | dstFactor;
}

//-----------------------------------------------------------------------------
// [SECTION] Texture matrix
//-----------------------------------------------------------------------------

// The new matrix R acts on the coordinates before the stage's matrix M: M becomes M x R.
void zxMaterial::MultiplyTextureMatrix(textureStage_t *ts, int registers[2][3]) {
	// The first transform is copied as it is, which saves the operations of multiplying by an
	// identity matrix.
	if (!ts->hasMatrix) {
		ts->hasMatrix = true;
		memcpy(ts->matrix, registers, sizeof(ts->matrix));
		return;
	}
	// The entries of a row are overwritten one by one while later entries still need the old ones,
	// so the product reads from a copy.
	int old[2][3];
	memcpy(old, ts->matrix, sizeof(old));
	for (int i = 0; i < 2; i++) {
		// The matrices have an implied third row of 0 0 1, so the old offset enters the last
		// column only. Scale 2 followed by scroll 0.25 gives an offset of 2 * 0.25 = 0.5, that is
		// 2s + 0.5; the other order gives 2s + 0.25. EmitOp folds the constant zeros and ones, so
		// simple transforms add few operations.
		ts->matrix[i][0] = EmitOp(EmitOp(old[i][0], registers[0][0], OP_TYPE_MULTIPLY),
								  EmitOp(old[i][1], registers[1][0], OP_TYPE_MULTIPLY), OP_TYPE_ADD);
		ts->matrix[i][1] = EmitOp(EmitOp(old[i][0], registers[0][1], OP_TYPE_MULTIPLY),
								  EmitOp(old[i][1], registers[1][1], OP_TYPE_MULTIPLY), OP_TYPE_ADD);
		ts->matrix[i][2] = EmitOp(EmitOp(EmitOp(old[i][0], registers[0][2], OP_TYPE_MULTIPLY),
										 EmitOp(old[i][1], registers[1][2], OP_TYPE_MULTIPLY), OP_TYPE_ADD),
								  old[i][2], OP_TYPE_ADD);
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Program parameters
//-----------------------------------------------------------------------------

// e0 alone fills all four; e0, e1 gives (e0, e1, 0, 1); e0, e1, e2 gives (e0, e1, e2, 1).
void zxMaterial::ParseParmComponents(zxLexer &src, int parm[4]) {
	zxToken token;
	parm[0] = ParseExpression(src);
	if (!src.ReadTokenOnLine(&token) || token != ",") {
		parm[1] = parm[2] = parm[3] = parm[0];
		return;
	}
	parm[1] = ParseExpression(src);
	if (!src.ReadTokenOnLine(&token) || token != ",") {
		// The array holds register numbers, so even the fixed 0 and 1 need a constant register.
		parm[2] = GetExpressionConstant(0);
		parm[3] = GetExpressionConstant(1);
		return;
	}
	parm[2] = ParseExpression(src);
	if (!src.ReadTokenOnLine(&token) || token != ",") {
		parm[3] = GetExpressionConstant(1);
		return;
	}
	parm[3] = ParseExpression(src);
}

// The parameter or unit number that follows on the line: 0 to 7, else -1.
static int R_ParseParmNumber(zxLexer &src) {
	zxToken token;
	if (!src.ReadTokenOnLine(&token) || token.type != TOKEN_NUMBER) {
		return -1;
	}
	int n = token.GetIntValue();
	// The same limit serves vertex parms, fragment parms and fragment map units, so all three
	// arrays in newShaderStage_t need at least this many entries.
	return (n >= 0 && n < MAX_VERTEX_PARMS) ? n : -1;
}

void zxMaterial::ParseVertexParm(zxLexer &src, newShaderStage_t *newStage) {
	int n = R_ParseParmNumber(src);
	if (n < 0) {
		common->Warning("bad vertexParm number\n");
		SetMaterialFlag(MF_DEFAULTED);
		return;
	}
	// The count is the highest number used plus one, and the lines may come in any order: parm 3
	// followed by parm 1 leaves a count of 4.
	if (n >= newStage->numVertexParms) {
		newStage->numVertexParms = n + 1;
	}
	ParseParmComponents(src, newStage->vertexParms[n]);
}

void zxMaterial::ParseFragmentParm(zxLexer &src, newShaderStage_t *newStage) {
	int n = R_ParseParmNumber(src);
	if (n < 0) {
		common->Warning("bad fragmentParm number\n");
		SetMaterialFlag(MF_DEFAULTED);
		return;
	}
	if (n >= newStage->numFragmentParms) {
		newStage->numFragmentParms = n + 1;
	}
	// The number picks the slot, so repeating it replaces the earlier four registers.
	ParseParmComponents(src, newStage->fragmentParms[n]);
}

// The cvar is read while parsing, so a change takes effect for materials parsed afterwards.
static bool R_HighQualityAllowed() {
	return cvarSystem->GetCVarInteger("image_ignoreHighQuality") == 0;
}

// The filter, repeat, depth and down-size words a stage and a fragment map share.
struct imageOptions_t {
	textureFilter_t tf;
	textureRepeat_t trp;
	textureDepth_t td;
	bool allowPicmip;
};

// Returns false for a word that is not an image option and leaves the options unchanged, so
// callers can go on to test their own keywords. Options of one kind replace each other, and the
// last one wins.
static bool R_ParseImageOption(const zxToken &token, imageOptions_t &o) {
	if (!token.Icmp("nearest")) {
		o.tf = TF_NEAREST;
	} else if (!token.Icmp("linear")) {
		o.tf = TF_LINEAR;
	} else if (!token.Icmp("clamp")) {
		o.trp = TR_CLAMP;
	} else if (!token.Icmp("noclamp")) {
		o.trp = TR_REPEAT;
	} else if (!token.Icmp("zeroclamp")) {
		o.trp = TR_CLAMP_TO_ZERO;
	} else if (!token.Icmp("alphazeroclamp")) {
		o.trp = TR_CLAMP_TO_ZERO_ALPHA;
	} else if (!token.Icmp("uncompressed") || !token.Icmp("highquality")) {
		// The word counts as recognized even when the cvar turns it off; otherwise the stage
		// parser would reject it as unknown. The forced variant below skips this test.
		if (R_HighQualityAllowed()) {
			o.td = TD_HIGH_QUALITY;
		}
	} else if (!token.Icmp("forceHighQuality")) {
		o.td = TD_HIGH_QUALITY;
	} else if (!token.Icmp("nopicmip")) {
		o.allowPicmip = false;
	} else {
		return false;
	}
	return true;
}

void zxMaterial::ParseFragmentMap(zxLexer &src, newShaderStage_t *newStage) {
	int unit = R_ParseParmNumber(src);
	if (unit < 0) {
		common->Warning("bad fragmentMap number\n");
		SetMaterialFlag(MF_DEFAULTED);
		return;
	}
	if (unit >= newStage->numFragmentProgramImages) {
		newStage->numFragmentProgramImages = unit + 1;
	}
	// Unit 1 defaults to the bump depth, which an explicit quality word still overrides. Repeat is
	// the default here, regardless of the material's own default that ParseStage receives.
	imageOptions_t o = { TF_DEFAULT, TR_REPEAT, (unit == 1) ? TD_BUMP : TD_DEFAULT, true };
	cubeFiles_t cubeMap = CF_2D;
	zxToken token;
	// Options come before the image on the same line. The first word that is no option starts the
	// image program, so it is put back for the image parser.
	while (src.ReadTokenOnLine(&token)) {
		if (!token.Icmp("cubeMap")) {
			cubeMap = CF_NATIVE;
		} else if (!token.Icmp("cameraCubeMap")) {
			cubeMap = CF_CAMERA;
		} else if (!token.Icmp("cameraCubeSky")) {
			cubeMap = CF_CAMERA_ALT;
		} else if (!token.Icmp("skybox")) {
			cubeMap = CF_CAMERA_SOURCE;
		} else if (R_ParseImageOption(token, o) || !token.Icmp("highres")) {
		} else {
			src.UnreadToken(&token);
			break;
		}
	}
	const char *name = R_ParsePastImageProgram(src);
	zxImage *image = globalImages->ImageFromFile(name, o.tf, o.allowPicmip, o.trp, o.td, cubeMap);
	// A failed load falls back to the default image, so the slot of a parsed unit is not null.
	newStage->fragmentProgramImages[unit] = image ? image : globalImages->defaultImage;
}

//-----------------------------------------------------------------------------
// [SECTION] Stage
//-----------------------------------------------------------------------------

void zxMaterial::ClearStage(shaderStage_t *ss) {
	// Resets just the fields below. The rest of the slot must arrive zeroed, since ParseStage
	// deletes the cinematic pointer and tests the dynamic and image fields without setting them
	// first.
	ss->drawStateBits = 0;
	// The constant 1 serves as both condition and colour: without further keywords the stage is
	// drawn, in opaque white.
	ss->conditionRegister = GetExpressionConstant(1);
	for (int i = 0; i < 4; i++) {
		ss->color.registers[i] = ss->conditionRegister;
	}
	ss->isScopeView = ss->isShuttleView = ss->isNotScopeView = ss->isAeloWalk = ss->isNotAeloWalk = false;
}

// Reads up to the closing brace, the opening one having been consumed by the caller. On failure
// numStages stays as it was and MF_DEFAULTED is set; on success the slot belongs to the material.
void zxMaterial::ParseStage(zxLexer &src, textureRepeat_t trpDefault) {
	if (numStages >= MAX_SHADER_STAGES) {
		SetMaterialFlag(MF_DEFAULTED);
		common->Warning("material '%s' exceeded %i stages", GetName(), MAX_SHADER_STAGES);
		return;
	}
	shaderStage_t *ss = &pd->parseStages[numStages];
	textureStage_t *ts = &ss->texture;
	ClearStage(ss);
	// Program data is collected on the stack and copied to the heap at the end, so a stage without
	// programs carries no extra record.
	newShaderStage_t newStage = {};
	// The stage's mega-texture until the stage is counted: an Error thrown before then
	// must not leave it.
	std::unique_ptr<zxMegaTexture> megaTexture;
	zxStr imageName;
	imageOptions_t o = { TF_DEFAULT, trpDefault, TD_DEFAULT, true };
	cubeFiles_t cubeMap = CF_2D;
	zxToken token;
	int a, b;
	int matrix[2][3];

	while (true) {
		// The helpers return nothing, so their failures are noticed here before another token is
		// read.
		if (TestMaterialFlag(MF_DEFAULTED)) {
			break;
		}
		if (!src.ExpectAnyToken(&token)) {
			SetMaterialFlag(MF_DEFAULTED);
			break;
		}
		if (token == "}") {
			break;
		}
		if (!token.Icmp("name")) {
			src.SkipRestOfLine();
		} else if (!token.Icmp("blend")) {
			ParseBlend(src, ss);
		} else if (!token.Icmp("map")) {
			// Only the name is kept for now; a filter or clamp word further down still affects how
			// the image is loaded.
			imageName = R_ParsePastImageProgram(src);
		} else if (!token.Icmp("remoteRenderMap") || !token.Icmp("mirrorRenderMap") ||
				   !token.Icmp("xrayRenderMap")) {
			const bool remote = !token.Icmp("remoteRenderMap");
			ts->dynamic = remote ? DI_REMOTE_RENDER : (!token.Icmp("mirrorRenderMap") ? DI_MIRROR_RENDER : DI_XRAY_RENDER);
			ts->width = src.ParseInt();
			ts->height = src.ParseInt();
			// Mirror and x-ray views are projected in screen space, while a remote view keeps the
			// texgen the stage has.
			if (!remote) {
				ts->texgen = TG_SCREEN;
			}
		} else if (!token.Icmp("screen") || !token.Icmp("screen2")) {
			ts->texgen = TG_SCREEN;
		} else if (!token.Icmp("glassWarp")) {
			ts->texgen = TG_GLASSWARP;
		} else if (!token.Icmp("videomap")) {
			bool loop = false;
			if (!src.ReadToken(&token)) {
				common->Warning("missing parameter for 'videoMap' keyword in material '%s'", GetName());
				continue;
			}
			if (!token.Icmp("loop")) {
				loop = true;
				if (!src.ReadToken(&token)) {
					common->Warning("missing parameter for 'videoMap' keyword in material '%s'", GetName());
					continue;
				}
			}
			// A stage owns one cinematic, so a repeated videomap or soundmap must free the earlier
			// object before replacing it.
			delete ts->cinematic;
			ts->cinematic = zxCinematic::Alloc();
			ts->cinematic->InitFromFile(token.c_str(), loop);
		} else if (!token.Icmp("soundmap")) {
			if (!src.ReadToken(&token)) {
				common->Warning("missing parameter for 'soundmap' keyword in material '%s'", GetName());
				continue;
			}
			delete ts->cinematic;
			zxSndWindow *window = new zxSndWindow;
			window->showWaveform = false;
			ts->cinematic = window;
			ts->cinematic->InitFromFile(token.c_str(), true);
		} else if (!token.Icmp("cubeMap") || !token.Icmp("cameraCubeMap") || !token.Icmp("cameraCubeSky") ||
				   !token.Icmp("skybox")) {
			cubeMap = !token.Icmp("cubeMap")		 ? CF_NATIVE
					  : !token.Icmp("cameraCubeMap") ? CF_CAMERA
					  : !token.Icmp("cameraCubeSky") ? CF_CAMERA_ALT
													 : CF_CAMERA_SOURCE;
			imageName = R_ParsePastImageProgram(src);
		} else if (!token.Icmp("ignoreAlphaTest")) {
			ss->ignoreAlphaTest = true;
		} else if (R_ParseImageOption(token, o)) {
		} else if (!token.Icmp("vertexColor")) {
			ss->vertexColor = SVC_MODULATE;
		} else if (!token.Icmp("inverseVertexColor")) {
			ss->vertexColor = SVC_INVERSE_MODULATE;
		} else if (!token.Icmp("privatePolygonOffset")) {
			if (!src.ReadTokenOnLine(&token)) {
				// With no number on the line the offset defaults to 1.
				ss->privatePolygonOffset = 1;
			} else {
				// ParseFloat reads the number itself, so the token used to look ahead has to go
				// back.
				src.UnreadToken(&token);
				ss->privatePolygonOffset = src.ParseFloat();
			}
		} else if (!token.Icmp("texGen")) {
			if (!src.ExpectAnyToken(&token)) {
				SetMaterialFlag(MF_DEFAULTED);
				break;
			}
			if (!token.Icmp("normal")) {
				ts->texgen = TG_DIFFUSE_CUBE;
			} else if (!token.Icmp("reflect")) {
				ts->texgen = TG_REFLECT_CUBE;
			} else if (!token.Icmp("skybox")) {
				ts->texgen = TG_SKYBOX_CUBE;
			} else if (!token.Icmp("wobbleSky")) {
				ts->texgen = TG_WOBBLESKY_CUBE;
				// These registers lie outside the stage record, so a later wobbleSky replaces
				// them.
				texGenRegisters[0] = ParseExpression(src);
				texGenRegisters[1] = ParseExpression(src);
				texGenRegisters[2] = ParseExpression(src);
			} else if (!token.Icmp("screen")) {
				ts->texgen = TG_SCREEN;
			} else {
				common->Warning("bad texGen '%s' in material %s", token.c_str(), GetName());
				SetMaterialFlag(MF_DEFAULTED);
			}
		} else if (!token.Icmp("scroll") || !token.Icmp("translate") || !token.Icmp("scale") ||
				   !token.Icmp("centerScale") || !token.Icmp("shear")) {
			// The token still holds the keyword, as ParseExpression reads into its own; the tests
			// below depend on that.
			a = ParseExpression(src);
			MatchToken(src, ",");
			b = ParseExpression(src);
			const int zero = GetExpressionConstant(0);
			const int one = GetExpressionConstant(1);
			if (!token.Icmp("scroll") || !token.Icmp("translate")) {
				// Each row gives one output coordinate from s, t and 1, so this is s + a and t +
				// b.
				int m[2][3] = { { one, zero, a }, { zero, one, b } };
				memcpy(matrix, m, sizeof(matrix));
			} else if (!token.Icmp("scale")) {
				int m[2][3] = { { a, zero, zero }, { zero, b, zero } };
				memcpy(matrix, m, sizeof(matrix));
			} else if (!token.Icmp("centerScale")) {
				const int half = GetExpressionConstant(0.5f);
				// The offset 0.5 - 0.5 * a keeps the centre in place. With a = 2 it is -0.5, and s
				// = 0.5 maps to 2 * 0.5 - 0.5 = 0.5.
				int m[2][3] = {
					{ a, zero, EmitOp(half, EmitOp(half, a, OP_TYPE_MULTIPLY), OP_TYPE_SUBTRACT) },
					{ zero, b, EmitOp(half, EmitOp(half, b, OP_TYPE_MULTIPLY), OP_TYPE_SUBTRACT) }
				};
				memcpy(matrix, m, sizeof(matrix));
			} else {
				const int minusHalf = GetExpressionConstant(-0.5f);
				// The offset makes the shear vanish at the middle. With a = 0.2 it is -0.1, which
				// cancels 0.2 * t at t = 0.5.
				int m[2][3] = { { one, a, EmitOp(minusHalf, a, OP_TYPE_MULTIPLY) },
								{ b, one, EmitOp(minusHalf, b, OP_TYPE_MULTIPLY) } };
				memcpy(matrix, m, sizeof(matrix));
			}
			MultiplyTextureMatrix(ts, matrix);
		} else if (!token.Icmp("rotate")) {
			// Rotation needs the sine and cosine as tables, because the operation set has no
			// trigonometry; without either table the material is defaulted.
			const zxDecl *sinTable = declManager->FindType(DECL_TABLE, "sinTable", false);
			if (!sinTable) {
				common->Warning("no sinTable for rotate defined");
				SetMaterialFlag(MF_DEFAULTED);
				break;
			}
			const zxDecl *cosTable = declManager->FindType(DECL_TABLE, "cosTable", false);
			if (!cosTable) {
				common->Warning("no cosTable for rotate defined");
				SetMaterialFlag(MF_DEFAULTED);
				break;
			}
			a = ParseExpression(src);
			const int sinReg = EmitOp(sinTable->Index(), a, OP_TYPE_TABLE);
			const int cosReg = EmitOp(cosTable->Index(), a, OP_TYPE_TABLE);
			const int zero = GetExpressionConstant(0);
			const int half = GetExpressionConstant(0.5f);
			const int minusHalf = GetExpressionConstant(-0.5f);
			matrix[0][0] = cosReg;
			// There is no negate operation, so the sine is subtracted from zero.
			matrix[0][1] = EmitOp(zero, sinReg, OP_TYPE_SUBTRACT);
			// The offsets turn the image about (0.5, 0.5) and not about the corner. For sine 1 and
			// cosine 0 they are 1 and 0, so the result is (1 - t, s), which leaves the centre
			// where it was.
			matrix[0][2] = EmitOp(EmitOp(EmitOp(minusHalf, cosReg, OP_TYPE_MULTIPLY),
										 EmitOp(half, sinReg, OP_TYPE_MULTIPLY), OP_TYPE_ADD),
								  half, OP_TYPE_ADD);
			matrix[1][0] = sinReg;
			matrix[1][1] = cosReg;
			matrix[1][2] = EmitOp(EmitOp(EmitOp(minusHalf, sinReg, OP_TYPE_MULTIPLY),
										 EmitOp(minusHalf, cosReg, OP_TYPE_MULTIPLY), OP_TYPE_ADD),
								  half, OP_TYPE_ADD);
			MultiplyTextureMatrix(ts, matrix);
		} else if (!token.Icmp("maskRed")) {
			// Mask bits are added to the blend bits, so several mask words can be combined.
			ss->drawStateBits |= GLS_REDMASK;
		} else if (!token.Icmp("maskGreen")) {
			ss->drawStateBits |= GLS_GREENMASK;
		} else if (!token.Icmp("maskBlue")) {
			ss->drawStateBits |= GLS_BLUEMASK;
		} else if (!token.Icmp("maskAlpha")) {
			ss->drawStateBits |= GLS_ALPHAMASK;
		} else if (!token.Icmp("maskColor")) {
			ss->drawStateBits |= GLS_COLORMASK;
		} else if (!token.Icmp("maskDepth")) {
			ss->drawStateBits |= GLS_DEPTHMASK;
		} else if (!token.Icmp("alphaTest")) {
			ss->hasAlphaTest = true;
			ss->alphaTestRegister = ParseExpression(src);
			// Coverage belongs to the material, so a single alpha-tested stage marks all of it as
			// perforated.
			coverage = MC_PERFORATED;
		} else if (!token.Icmp("colored")) {
			for (int i = 0; i < 4; i++) {
				// The registers of parm0 to parm3 are used directly. ParseTerm never sees them, so
				// the constant flag has to be cleared by hand below.
				ss->color.registers[i] = EXP_REG_PARM0 + i;
			}
			pd->registersAreConstant = false;
		} else if (!token.Icmp("color")) {
			for (int i = 0; i < 4; i++) {
				if (i > 0) {
					MatchToken(src, ",");
				}
				ss->color.registers[i] = ParseExpression(src);
			}
		} else if (!token.Icmp("red")) {
			ss->color.registers[0] = ParseExpression(src);
		} else if (!token.Icmp("green")) {
			ss->color.registers[1] = ParseExpression(src);
		} else if (!token.Icmp("blue")) {
			ss->color.registers[2] = ParseExpression(src);
		} else if (!token.Icmp("alpha")) {
			ss->color.registers[3] = ParseExpression(src);
		} else if (!token.Icmp("rgb")) {
			// One expression is compiled once and its register shared by the three channels; alpha
			// keeps its own.
			ss->color.registers[0] = ss->color.registers[1] = ss->color.registers[2] = ParseExpression(src);
		} else if (!token.Icmp("rgba")) {
			ss->color.registers[0] = ss->color.registers[1] = ss->color.registers[2] = ss->color.registers[3] =
				ParseExpression(src);
		} else if (!token.Icmp("if")) {
			// Replaces the constant 1 from ClearStage. A second condition replaces the first and
			// is not combined with it.
			ss->conditionRegister = ParseExpression(src);
		} else if (!token.Icmp("program")) {
			if (src.ReadTokenOnLine(&token)) {
				// One name is looked up twice, as a vertex and as a fragment program.
				newStage.vertexProgram = R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, token.c_str());
				newStage.fragmentProgram = R_FindARBProgram(GL_FRAGMENT_PROGRAM_ARB, token.c_str());
			}
		} else if (!token.Icmp("fragmentProgram")) {
			if (src.ReadTokenOnLine(&token)) {
				newStage.fragmentProgram = R_FindARBProgram(GL_FRAGMENT_PROGRAM_ARB, token.c_str());
			}
		} else if (!token.Icmp("vertexProgram")) {
			if (src.ReadTokenOnLine(&token)) {
				newStage.vertexProgram = R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, token.c_str());
			}
		} else if (!token.Icmp("megaTexture") && src.ReadTokenOnLine(&token)) {
			std::unique_ptr<zxMegaTexture> mega(new zxMegaTexture);
			if (!mega->InitFromMegaFile(token.c_str())) {
				SetMaterialFlag(MF_DEFAULTED);
				// The check at the top of the loop sees the flag and ends the parse; the local
				// pointer frees the half-built object.
				continue;
			}
			// Moving it in frees the object of an earlier megaTexture line in the same stage.
			megaTexture = std::move(mega);
			newStage.vertexProgram = R_FindARBProgram(GL_VERTEX_PROGRAM_ARB, "megaTexture.vfp");
			newStage.fragmentProgram = R_FindARBProgram(GL_FRAGMENT_PROGRAM_ARB, "megaTexture.vfp");
		} else if (!token.Icmp("vertexParm")) {
			ParseVertexParm(src, &newStage);
		} else if (!token.Icmp("fragmentMap")) {
			ParseFragmentMap(src, &newStage);
		} else if (!token.Icmp("glowStage")) {
		} else if (!token.Icmp("specularEXP")) {
			// The rest of the line is read and thrown away, so its values are not taken for
			// keywords.
			zxStr rest;
			src.ReadRestOfLine(rest);
		} else if (!token.Icmp("fragmentparm")) {
			ParseFragmentParm(src, &newStage);
		} else if (!token.Icmp("shaderFallback3") || !token.Icmp("shaderFallback2") ||
				   !token.Icmp("shaderFallback1")) {
		} else if (!token.Icmp("scopeView")) {
			// The two scope words exclude each other, as do the two aeloWalk words below: the last
			// one written wins.
			ss->isScopeView = true;
			ss->isNotScopeView = false;
		} else if (!token.Icmp("notScopeView")) {
			ss->isNotScopeView = true;
			ss->isScopeView = false;
		} else if (!token.Icmp("highres") || !token.Icmp("shaderLevel1") || !token.Icmp("shaderLevel2") ||
				   !token.Icmp("shaderLevel3")) {
		} else if (!token.Icmp("shuttleView")) {
			ss->isShuttleView = true;
		} else if (!token.Icmp("aeloWalk")) {
			ss->isAeloWalk = true;
			ss->isNotAeloWalk = false;
		} else if (!token.Icmp("notAeloWalk")) {
			ss->isNotAeloWalk = true;
			ss->isAeloWalk = false;
		} else if (!token.Icmp("growIn") || !token.Icmp("growOut")) {
			src.SkipRestOfLine();
		} else {
			common->Warning("unknown token '%s' in material '%s'", token.c_str(), GetName());
			SetMaterialFlag(MF_DEFAULTED);
			break;
		}
	}
	// The program data needs no cleanup here: newStage is a local, and the unique_ptr frees the
	// mega-texture on return.
	if (TestMaterialFlag(MF_DEFAULTED)) {
		// The stage is not counted: nothing of it may stay behind.
		delete ts->cinematic;
		ts->cinematic = nullptr;
		return;
	}

	// Parms and fragment maps are kept only along with a program; without one they are dropped
	// here, and the unique_ptr frees any mega-texture.
	if (newStage.fragmentProgram || newStage.vertexProgram) {
		// Ownership passes to the record that is about to be copied, so the local pointer must let
		// go or the object would be freed on return.
		newStage.megaTexture = megaTexture.release();
		ss->newStage = static_cast<newShaderStage_t *>(Mem_Alloc(sizeof(newStage)));
		*ss->newStage = newStage;
	}
	numStages++;
	// Runs after the whole body is read, since the blend line that sets the lighting may follow
	// the map line. An explicit quality word has already changed the depth and is left alone.
	if (o.td == TD_DEFAULT) {
		switch (ss->lighting) {
			case SL_BUMP: o.td = TD_BUMP; break;
			case SL_DIFFUSE: o.td = TD_DIFFUSE; break;
			case SL_SPECULAR: o.td = TD_SPECULAR; break;
			default: break;
		}
	}
	if (imageName.Length()) {
		// A name takes effect even if the stage also has a cinematic or a program; a failed load
		// gives the default image.
		ts->image = globalImages->ImageFromFile(imageName.c_str(), o.tf, o.allowPicmip, o.trp, o.td, cubeMap);
		if (!ts->image) {
			ts->image = globalImages->defaultImage;
		}
	} else if (!ts->cinematic && !ts->dynamic && !ss->newStage) {
		// Nothing supplies a picture: no map, cinematic, rendered view or program. The stage is
		// still counted and draws the default image.
		common->Warning("material '%s' had stage with no image", GetName());
		ts->image = globalImages->defaultImage;
	}
}
