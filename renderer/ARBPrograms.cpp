// The ARB program table: loading the program texts under "glprogs/" (with gamma and
// brightness folded into fragment programs when asked), finding a material's programs, the
// reload command, and the light loop that draws each light's shadows and interactions with
// the interaction programs.

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// [SECTION] The program table

progDef_t progs[MAX_GLPROGS] = {
	{ GL_VERTEX_PROGRAM_ARB, VPROG_INTERACTION, "interaction.vfp", false },
	{ GL_FRAGMENT_PROGRAM_ARB, FPROG_INTERACTION, "interaction.vfp", false },
	{ GL_VERTEX_PROGRAM_ARB, VPROG_BUMPY_ENVIRONMENT, "bumpyEnvironment.vfp", false },
	{ GL_FRAGMENT_PROGRAM_ARB, FPROG_BUMPY_ENVIRONMENT, "bumpyEnvironment.vfp", false },
	{ GL_VERTEX_PROGRAM_ARB, VPROG_STENCIL_SHADOW, "shadow.vp", false },
	{ GL_VERTEX_PROGRAM_ARB, VPROG_ENVIRONMENT, "environment.vfp", false },
	{ GL_FRAGMENT_PROGRAM_ARB, FPROG_ENVIRONMENT, "environment.vfp", false },
	{ GL_VERTEX_PROGRAM_ARB, VPROG_GLASSWARP, "arbVP_glasswarp.txt", false },
	{ GL_FRAGMENT_PROGRAM_ARB, FPROG_GLASSWARP, "arbFP_glasswarp.txt", false },
};

namespace {

// Has to equal the number of rows written out in progs. A built-in row added without raising it
// would be wiped by R_ResetARBPrograms.
const int NUM_BUILTIN_PROGS = 9;

} // namespace

// Rows from 9 on are emptied, which also ends the table there, since searches stop at the first
// empty name. Built-in rows keep their target, ident and name and lose only the loaded flag, so a
// later load brings them back under the same ident.
void R_ResetARBPrograms() {
	for (int i = 0; i < MAX_GLPROGS; i++) {
		if (i >= NUM_BUILTIN_PROGS) {
			progs[i] = progDef_t{};
		}
		progs[i].loaded = false;
	}
}

// Searches by ident alone and takes the first match, so it counts on idents being distinct across
// vertex and fragment rows. An ident that no row holds reads as not loaded.
bool R_ARBProgramLoaded(unsigned int ident) {
	if (ident == PROG_INVALID) {
		return false;
	}
	// Rows are filled without gaps, so the first empty name ends the table. The index is tested
	// first, which keeps a full table from being read past its end.
	for (int i = 0; i < MAX_GLPROGS && progs[i].name[0] != '\0'; i++) {
		if (progs[i].ident == ident) {
			return progs[i].loaded;
		}
	}
	return false;
}

// [SECTION] Gamma in the fragment programs

namespace {

// The temporary's name also stands in the epilogue and in RedirectColorResult; the three have to
// change together.
const char GAMMA_TEMP_LINE[] = "TEMP telvo3tmpres; # injected by telvo3 for gamma correction\n";
const char GAMMA_EPILOGUE[] = "# gamma correction in shader, injected by telvo3 \n"
							  "MUL_SAT telvo3tmpres.xyz, program.env[21], telvo3tmpres;\n"
							  "POW result.color.x, telvo3tmpres.x, program.env[21].w;\n"
							  "POW result.color.y, telvo3tmpres.y, program.env[21].w;\n"
							  "POW result.color.z, telvo3tmpres.z, program.env[21].w;\n"
							  "MOV result.color.w, telvo3tmpres.w;\n"
							  "\nEND\n\n";
// sizeof counts the terminating zero, hence the - 1.
static_assert(sizeof(GAMMA_TEMP_LINE) - 1 == 61, "the temporary's line is part of the rewrite's size");
static_assert(sizeof(GAMMA_EPILOGUE) - 1 == 314, "the epilogue is part of the rewrite's size");

bool IsBlank(char c) {
	return c == ' ' || c == '\t';
}

bool IsLineBreak(char c) {
	return c == '\n' || c == '\r';
}

bool IsIdentifierChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Where the temporary's declaration goes: after the option lines, which must come first,
// else after the header line.
size_t InsertionPoint(const std::string &body) {
	size_t lineStart = 0;
	while (lineStart < body.size()) {
		size_t p = lineStart;
		// Leading blanks are passed over, so an indented keyword is still recognised. At the end
		// of the body the comparison sees an empty string, which does not match.
		while (p < body.size() && IsBlank(body[p])) {
			p++;
		}
		size_t next = body.find('\n', lineStart);
		next = next == std::string::npos ? body.size() : next + 1;
		if (body.compare(p, 6, "OPTION") == 0) {
			while (next < body.size() && IsLineBreak(body[next])) {
				next++;
			}
			return next;
		}
		lineStart = next;
	}
	// In "!!ARBfp1.0\nTEMP a;" the first line break is at 10, so the declaration goes in at 11.
	// Without a line break only the end of the text is left.
	const size_t first = body.find('\n');
	return first == std::string::npos ? body.size() : first + 1;
}

// Every colour result written to the temporary; an output declaration bound to the colour
// result becomes an alias of it.
void RedirectColorResult(std::string &text) {
	// Both names are 12 characters long, so replacing one with the other shifts nothing behind it
	// and positions stay good.
	const char *const result = "result.color";
	const char *const temp = "telvo3tmpres";
	size_t pos = text.find(result);
	while (pos != std::string::npos) {
		text.replace(pos, 12, temp);
		size_t i = pos; // text[i - 1] is the character looked at; the scan stops at the start
		while (i > 0 && IsBlank(text[i - 1])) {
			i--;
		}
		// Walks back over the bound name to reach the keyword: in "OUTPUT oCol = telvo3tmpres" the
		// scan passes '=', "oCol" and the blanks, and stops right behind OUTPUT. An instruction
		// such as "MOV result.color, r0" has no '=' there and skips this step.
		if (i > 0 && text[i - 1] == '=') {
			i--;
			while (i > 0 && IsBlank(text[i - 1])) {
				i--;
			}
			while (i > 0 && IsIdentifierChar(text[i - 1])) {
				i--;
			}
			while (i > 0 && IsBlank(text[i - 1])) {
				i--;
			}
		}
		// A temporary cannot be bound as an output, so the declaration has to change its kind. The
		// trailing blank pads ALIAS to the six characters of OUTPUT, again keeping the length.
		// Testing i >= 6 stops the unsigned subtraction from wrapping near the start of the text.
		if (i >= 6 && text.compare(i - 6, 6, "OUTPUT") == 0) {
			text.replace(i - 6, 6, "ALIAS ");
		}
		pos = text.find(result, pos + 13);
	}
}

} // namespace

// Puts the text together as the part up to the insertion point, the temporary's declaration, the
// rest, and the epilogue. A negative length counts as empty.
std::string R_GammaRewriteFragmentProgram(const char *text, int length) {
	std::string body(text, static_cast<size_t>(std::max(length, 0)));
	const size_t end = body.find("END");
	// The original END has to go, because the epilogue adds instructions and closes the program
	// with an END of its own.
	if (end != std::string::npos) {
		body.resize(end);
	}
	const size_t at = InsertionPoint(body);
	std::string out;
	out.reserve(body.size() + sizeof(GAMMA_TEMP_LINE) + sizeof(GAMMA_EPILOGUE));
	out.append(body, 0, at);
	out.append(GAMMA_TEMP_LINE);
	out.append(body, at, std::string::npos);
	// Has to run before the epilogue is appended: the epilogue's writes to result.color are the
	// real output and would otherwise be redirected into the temporary as well.
	RedirectColorResult(out);
	out.append(GAMMA_EPILOGUE);
	return out;
}

// [SECTION] Loading

namespace {

// A row that did not load is not drawn with: the passes that need it are left out.
void Unloaded(const progDef_t &row) {
	common->Warning("ARB program glprogs/%s did not load: what draws with it is left out", row.name);
}

// Reports what the driver made of the program; true when it took it.
bool ReportDriverVerdict(const std::string &program) {
	// Reading the error also clears it, so it is fetched once and kept. The position starts at -1,
	// the value that means no error.
	const GLenum error = qglGetError();
	GLint position = -1;
	qglGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
	if (error == GL_INVALID_OPERATION) {
		const GLubyte *message = qglGetString(GL_PROGRAM_ERROR_STRING_ARB);
		common->Printf("\nGL_PROGRAM_ERROR_STRING_ARB: %s\n",
					   message != nullptr ? reinterpret_cast<const char *>(message) : "");
		if (position < 0) {
			common->Printf("GL_PROGRAM_ERROR_POSITION_ARB < 0 with error\n");
		} else if (position >= static_cast<GLint>(program.size())) {
			// A position at or past the length points at no character, so there is nothing to
			// quote.
			common->Printf("error at end of program\n");
		} else {
			// Quotes from up to 20 characters before the error: position 50 starts at 30, position
			// 5 at 0. The position counts in the text handed to the driver, after the cut and any
			// gamma rewrite, so it is not an offset in the file.
			const size_t from = static_cast<size_t>(std::max(position - 20, 0));
			// The program ends at "END": the line is ended so that the next message starts its own.
			common->Printf("error at %i:\n%s\n", position, program.c_str() + from);
		}
		return false;
	}
	if (position != -1) {
		common->Printf("\nGL_PROGRAM_ERROR_POSITION_ARB != -1 without error\n");
	} else {
		common->Printf("\n");
	}
	// Any other error gets no message of its own above but still counts as a failed load.
	return error == GL_NO_ERROR;
}

} // namespace

void R_LoadARBProgram(int progIndex) {
	progDef_t &row = progs[progIndex];
	// Cleared first, so that every early return leaves the row marked as not loaded, even if an
	// earlier load had succeeded.
	row.loaded = false;
	// Without OpenGL there is nothing to load into (the dedicated server, tools): the start
	// of OpenGL loads every row.
	if (!glConfig.isInitialized) {
		return;
	}
	const zxStr path = zxStr("glprogs/") + row.name;
	// Printed without a line break: the outcome, reported further down, finishes the line.
	common->Printf("%s", path.c_str());
	void *buffer = nullptr;
	const int length = fileSystem->ReadFile(path.c_str(), &buffer);
	if (length < 0 || buffer == nullptr) {
		common->Printf(": File not found\n");
		Unloaded(row);
		return;
	}
	// With the file copied into a string, the buffer can be freed at once and none of the returns
	// below has to release it.
	std::string text(static_cast<const char *>(buffer), static_cast<size_t>(length));
	fileSystem->FreeFile(buffer);

	// Only a row without an ident gets one, made from its index: row 9 gets PROG_USER + 9. A
	// reload therefore keeps the ident that others already hold.
	if (row.ident == 0) {
		row.ident = static_cast<GLuint>(progIndex + PROG_USER);
	}
	// Stays null for a target other than the two below, and the row then fails as having no
	// header.
	const char *start = nullptr;
	if (row.target == GL_VERTEX_PROGRAM_ARB) {
		if (!glConfig.ARBVertexProgramAvailable) {
			common->Printf(": GL_VERTEX_PROGRAM_ARB not available\n");
			Unloaded(row);
			return;
		}
		start = "!!ARBvp";
	} else if (row.target == GL_FRAGMENT_PROGRAM_ARB) {
		if (!glConfig.ARBFragmentProgramAvailable) {
			common->Printf(": GL_FRAGMENT_PROGRAM_ARB not available\n");
			Unloaded(row);
			return;
		}
		start = "!!ARBfp";
	}
	// One file can hold both kinds of program, as interaction.vfp serves two rows; the header
	// picks the one for this target.
	const size_t begin = start != nullptr ? text.find(start) : std::string::npos;
	if (begin == std::string::npos) {
		common->Printf(": !!ARB not found\n");
		Unloaded(row);
		return;
	}
	// Searching from begin passes over the END of a program that stands earlier in the same file.
	const size_t end = text.find("END", begin);
	if (end == std::string::npos) {
		common->Printf(": END not found\n");
		Unloaded(row);
		return;
	}
	// The 3 keeps END itself: begin 100 and end 400 give 303 characters.
	std::string program = text.substr(begin, end + 3 - begin);
	// The setting is read at load time, so the program text follows a change only after the
	// program is loaded again.
	if (row.target == GL_FRAGMENT_PROGRAM_ARB && r_gammaInShader.GetBool()) {
		program = R_GammaRewriteFragmentProgram(program.c_str(), static_cast<int>(program.size()));
	}

	// qglProgramStringARB loads into whichever program is bound to the target, so the bind has to
	// come first.
	qglBindProgramARB(row.target, row.ident);
	// Errors of earlier calls are not this program's; a driver that never stops reporting
	// one does not hold the load up.
	for (int i = 0; i < 64 && qglGetError() != GL_NO_ERROR; i++) {
	}
	qglProgramStringARB(row.target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(program.size()),
						program.c_str());
	row.loaded = ReportDriverVerdict(program);
	if (!row.loaded) {
		Unloaded(row);
	}
}

// Names match without extension or regard to case, so "Shadow.vp" and "shadow" mean the same
// program. The target is compared too, because one file name can have a vertex row and a fragment
// row. A program not yet in the table takes the first empty row and is loaded at once.
int R_FindARBProgram(int target, const char *program) {
	zxStr stripped(program);
	stripped.StripFileExtension();
	// Declared outside the loop because its final value tells whether the table is full or which
	// row is free.
	int i;
	for (i = 0; i < MAX_GLPROGS && progs[i].name[0] != '\0'; i++) {
		if (progs[i].target != static_cast<GLenum>(target)) {
			continue;
		}
		zxStr compare(progs[i].name);
		compare.StripFileExtension();
		if (zxStr::Icmp(stripped.c_str(), compare.c_str()) == 0) {
			return static_cast<int>(progs[i].ident);
		}
	}
	if (i == MAX_GLPROGS) {
		common->Warning("R_FindARBProgram: no room for '%s': all %i programs are taken", program, MAX_GLPROGS);
		return PROG_INVALID;
	}
	progs[i].target = static_cast<GLenum>(target);
	// Zero asks R_LoadARBProgram to assign an ident. Target and name have to be in place before
	// that call as well, since it reads both from the row.
	progs[i].ident = 0;
	zxStr::Copynz(progs[i].name, program, sizeof(progs[i].name));
	// The row stays taken even if the load fails, so the next lookup finds it instead of reading
	// the file again; the reload command does try again.
	R_LoadARBProgram(i);
	return static_cast<int>(progs[i].ident);
}

// Loads the files again into the existing rows under the idents they have, so holders of an ident
// need no update. A row that worked before ends up unloaded if its file now fails.
void R_ReloadARBPrograms_f(const zxCmdArgs &args) {
	common->Printf("----- R_ReloadARBPrograms -----\n");
	for (int i = 0; i < MAX_GLPROGS && progs[i].name[0] != '\0'; i++) {
		R_LoadARBProgram(i);
	}
}

// Only reports; the loader tests the same two flags for itself.
void R_ARB2_Init() {
	common->Printf("ARB2 renderer: ");
	if (glConfig.ARBVertexProgramAvailable && glConfig.ARBFragmentProgramAvailable) {
		common->Printf("Available.\n");
	} else {
		common->Printf("Not available.\n");
	}
}

// [SECTION] The light loop

namespace {

void SetEnv(GLenum target, int index, const zxVec4 &v) {
	qglProgramEnvParameter4fvARB(target, index, v.ToFloatPtr());
}

void SetVertexEnv(int index, float x, float y, float z, float w) {
	SetEnv(GL_VERTEX_PROGRAM_ARB, index, zxVec4(x, y, z, w));
}

// Both halves are needed, as the interaction pass binds and enables them together.
bool InteractionProgramsLoaded() {
	return R_ARBProgramLoaded(VPROG_INTERACTION) && R_ARBProgramLoaded(FPROG_INTERACTION);
}

// The shadow volumes of one chain, projected by the shadow program when it is in use; the
// volumes made for that program cannot be drawn without it.
void ShadowPass(const drawSurf_t *shadows) {
	if (shadows == nullptr) {
		return;
	}
	if (r_useShadowVertexProgram.GetBool()) {
		if (!R_ARBProgramLoaded(VPROG_STENCIL_SHADOW)) {
			return;
		}
		// Left enabled on return: a following interaction pass that draws turns it off at its end,
		// and RB_ARB2_DrawInteractions covers the case where none does.
		qglEnable(GL_VERTEX_PROGRAM_ARB);
		qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, VPROG_STENCIL_SHADOW);
	}
	RB_StencilShadowPass(shadows);
}

void InteractionPass(const drawSurf_t *chain) {
	if (InteractionProgramsLoaded()) {
		RB_ARB2_CreateDrawInteractions(chain);
	}
}

} // namespace

// Called back through RB_CreateSingleDrawInteractions, when the programs, the vertex pointers and
// texture units 0 and 6 are already set. It relies on din->surf having geometry; the loop that
// leads here skips surfaces without it.
void RB_ARB2_DrawInteraction(const drawInteraction_t *din) {
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_ORIGIN, din->localLightOrigin);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_VIEW_ORIGIN, din->localViewOrigin);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_PROJECT_S, din->lightProjection[0]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_PROJECT_T, din->lightProjection[1]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_PROJECT_Q, din->lightProjection[2]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_FALLOFF_S, din->lightProjection[3]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_BUMP_MATRIX_S, din->bumpMatrix[0]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_BUMP_MATRIX_T, din->bumpMatrix[1]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_DIFFUSE_MATRIX_S, din->diffuseMatrix[0]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_DIFFUSE_MATRIX_T, din->diffuseMatrix[1]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_SPECULAR_MATRIX_S, din->specularMatrix[0]);
	SetEnv(GL_VERTEX_PROGRAM_ARB, PP_SPECULAR_MATRIX_T, din->specularMatrix[1]);
	// colour = vertex colour × modulate + add
	switch (din->vertexColor) {
	case SVC_MODULATE: SetVertexEnv(PP_COLOR_MODULATE, 1, 0, 0, 0); break;
	case SVC_INVERSE_MODULATE: SetVertexEnv(PP_COLOR_MODULATE, -1, 1, 0, 0); break;
	default: SetVertexEnv(PP_COLOR_MODULATE, 0, 1, 0, 0); break;
	}
	SetVertexEnv(PP_COLOR_ADD, 0, 0, 0, 0);
	SetEnv(GL_FRAGMENT_PROGRAM_ARB, 0, din->diffuseColor);
	SetEnv(GL_FRAGMENT_PROGRAM_ARB, 1, din->specularColor);
	// Fills the vector that the gamma epilogue reads, with the scale in xyz and the exponent in w:
	// a gamma of 2 gives 0.5. Being set at each draw, new brightness and gamma values show without
	// reloading the program.
	if (r_gammaInShader.GetBool()) {
		const float b = r_brightness.GetFloat();
		SetEnv(GL_FRAGMENT_PROGRAM_ARB, PP_GAMMA_BRIGHTNESS, zxVec4(b, b, b, 1.0f / r_gamma.GetFloat()));
	}

	// The order fixes the texture unit: the bump image at index 0 goes to unit 1, the specular
	// image at index 4 to unit 5. The programs sample by unit number, so the order cannot change
	// here alone.
	zxImage *const images[5] = { din->bumpImage, din->lightFalloffImage, din->lightImage, din->diffuseImage,
								 din->specularImage };
	for (int i = 0; i < 5; i++) {
		GL_SelectTexture(i + 1);
		// Binding the null texture for a missing image keeps the one from the preceding
		// interaction from being sampled in its place.
		if (images[i] != nullptr) {
			images[i]->Bind();
		} else {
			globalImages->BindNull();
		}
	}
	RB_DrawElementsWithCounters(din->surf->geo);
}

// Takes the light and the depth comparison from backEnd, so the light loop has to set both before
// the call. An empty chain returns before any state is touched.
void RB_ARB2_CreateDrawInteractions(const drawSurf_t *surf) {
	if (surf == nullptr) {
		return;
	}
	// Blending one to one adds each interaction to what is already drawn, so that the
	// contributions of several lights sum up.
	GL_State(GLS_SRCBLEND_ONE | GLS_DSTBLEND_ONE | GLS_DEPTHMASK | backEnd.depthFunc);
	qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, VPROG_INTERACTION);
	qglBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, FPROG_INTERACTION);
	qglEnable(GL_VERTEX_PROGRAM_ARB);
	qglEnable(GL_FRAGMENT_PROGRAM_ARB);
	for (int i = 8; i <= 11; i++) {
		qglEnableVertexAttribArrayARB(i);
	}
	qglEnableClientState(GL_COLOR_ARRAY);

	GL_SelectTexture(0);
	if (backEnd.vLight->lightShader->IsAmbientLight()) {
		globalImages->ambientNormalMap->Bind();
	} else {
		globalImages->normalCubeMapImage->Bind();
	}
	GL_SelectTexture(6);
	globalImages->specularTableImage->Bind();

	for (; surf != nullptr; surf = surf->nextOnLight) {
		const srfTriangles_t *tri = surf->geo;
		// Without cached vertices there is nothing to point the arrays at; only this surface is
		// left out and the chain goes on.
		if (tri == nullptr || tri->ambientCache == nullptr) {
			continue;
		}
		const zxDrawVert *ac = static_cast<const zxDrawVert *>(vertexCache.Position(tri->ambientCache));
		// The byte offsets have to follow the layout of zxDrawVert: three floats at 0, two at 12
		// (12 + 8 = 20), three each at 20, 32 and 44, then four colour bytes at 56. A field added
		// or moved there has to be matched here.
		qglColorPointer(4, GL_UNSIGNED_BYTE, sizeof(zxDrawVert), VertOffset(ac, 56));
		qglVertexAttribPointerARB(11, 3, GL_FLOAT, false, sizeof(zxDrawVert), VertOffset(ac, 20));
		qglVertexAttribPointerARB(10, 3, GL_FLOAT, false, sizeof(zxDrawVert), VertOffset(ac, 44));
		qglVertexAttribPointerARB(9, 3, GL_FLOAT, false, sizeof(zxDrawVert), VertOffset(ac, 32));
		qglVertexAttribPointerARB(8, 2, GL_FLOAT, false, sizeof(zxDrawVert), VertOffset(ac, 12));
		qglVertexPointer(3, GL_FLOAT, sizeof(zxDrawVert), VertOffset(ac, 0));
		RB_CreateSingleDrawInteractions(surf, RB_ARB2_DrawInteraction);
	}

	for (int i = 8; i <= 11; i++) {
		qglDisableVertexAttribArrayARB(i);
	}
	qglDisableClientState(GL_COLOR_ARRAY);
	// Stops at unit 1: unit 0 keeps its texture and is made current again below.
	for (int unit = 6; unit >= 1; unit--) {
		GL_SelectTexture(unit);
		globalImages->BindNull();
	}
	backEnd.glState.currenttmu = -1;
	GL_SelectTexture(0);
	// Off again so that what is drawn next is not run through them, such as shadow volumes when
	// r_useShadowVertexProgram is off.
	qglDisable(GL_VERTEX_PROGRAM_ARB);
	qglDisable(GL_FRAGMENT_PROGRAM_ARB);
}

void RB_ARB2_DrawInteractions() {
	// The interactions take their vertex data through attributes 8 to 11, so the texture
	// coordinate array is off for the whole loop and is turned back on at the end.
	GL_SelectTexture(0);
	qglDisableClientState(GL_TEXTURE_COORD_ARRAY);

	for (viewLight_t *vLight = backEnd.viewDef->viewLights; vLight != nullptr; vLight = vLight->next) {
		// Set before any pass, because the interaction pass reads the light from backEnd and not
		// from a parameter.
		backEnd.vLight = vLight;
		const zxMaterial *lightShader = vLight->lightShader;
		if (lightShader->IsFogLight() || lightShader->IsBlendLight()) {
			continue;
		}
		// With no surface to light, the stencil clear and the shadow volumes are saved as well.
		if (vLight->localInteractions == nullptr && vLight->globalInteractions == nullptr &&
			vLight->translucentInteractions == nullptr) {
			continue;
		}
		// The stencil buffer may still hold the shadows of an earlier light, so it is cleared
		// first. A clear obeys the scissor: with r_useScissor on, only this light's rectangle is
		// wiped.
		if (vLight->globalShadows != nullptr || vLight->localShadows != nullptr) {
			backEnd.currentScissor = vLight->scissorRect;
			if (r_useScissor.GetBool()) {
				RB_SetScissor(vLight->scissorRect);
			}
			qglClear(GL_STENCIL_BUFFER_BIT);
		} else {
			// Nothing shadows this light: lit everywhere.
			qglStencilFunc(GL_ALWAYS, 128, 255);
		}

		// Local interactions are drawn after the global shadows only, global ones after both.
		ShadowPass(vLight->globalShadows);
		InteractionPass(vLight->localInteractions);
		// The stencil is not cleared in between, so these volumes add to the global ones. The
		// local surfaces are already drawn by now and take no shadow from them.
		ShadowPass(vLight->localShadows);
		InteractionPass(vLight->globalInteractions);
		// Needed where no interaction pass turned the shadow program off: a light with local
		// shadows but no global interactions gets here with it still enabled. Availability is
		// tested because OpenGL raises an error for a capability it does not know.
		if (r_useShadowVertexProgram.GetBool() && glConfig.ARBVertexProgramAvailable) {
			qglDisable(GL_VERTEX_PROGRAM_ARB);
		}

		if (!r_skipTranslucent.GetBool()) {
			// Never shadowed; lit where nearer than what is drawn.
			qglStencilFunc(GL_ALWAYS, 128, 255);
			backEnd.depthFunc = GLS_DEPTHFUNC_LESS;
			InteractionPass(vLight->translucentInteractions);
			// Back to equal for the next light, whose opaque passes read this value and draw only
			// where the surface's depth is already laid down.
			backEnd.depthFunc = GLS_DEPTHFUNC_EQUAL;
		}
	}

	// Lets later drawing pass the stencil test everywhere. With r_skipTranslucent on, nothing in
	// the loop resets it after a shadowed light.
	qglStencilFunc(GL_ALWAYS, 128, 255);
	GL_SelectTexture(0);
	qglEnableClientState(GL_TEXTURE_COORD_ARRAY);
}
