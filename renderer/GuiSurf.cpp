// Bitmap fonts for GUI text, GUIs drawn onto world surfaces, and the GUI reload and list
// commands.

#include <cmath>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "renderer/DeviceContext.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/RenderLocal.h"

// [SECTION] Fonts

namespace {
int ReadInt32(const byte *p) {
	int v;
	memcpy(&v, p, sizeof(v));
	return LittleInt(v);
}

float ReadFloat32(const byte *p) {
	float v;
	memcpy(&v, p, sizeof(v));
	return LittleFloat(v);
}

// One size of a family; false, with a warning, when the file is missing or short.
bool ReadFontSize(const char *fontName, int pointSize, fontInfo_t &out, int &maxHeight, int &maxWidth) {
	const zxStr fileName = va("%s/fontImage_%i.dat", fontName, pointSize);
	zxStr::Copynz(out.name, fileName.c_str(), sizeof(out.name));
	zxFile *f = fileSystem->OpenFileRead(fileName.c_str());
	static byte data[FONT_FILE_BYTES];
	int got = 0;
	if (f != nullptr) {
		got = f->Read(data, FONT_FILE_BYTES);
		fileSystem->CloseFile(f);
	}
	// A short file is refused like a missing one rather than read past its end.
	if (got != FONT_FILE_BYTES) {
		common->Warning("RegisterFont: couldn't load FreeType code %s", fileName.c_str());
		return false;
	}
	maxHeight = 0;
	maxWidth = 0;
	for (int i = 0; i < GLYPHS_PER_FONT; i++) {
		const byte *r = data + i * FONT_GLYPH_RECORD_BYTES;
		glyphInfo_t &g = out.glyphs[i];
		g.height = ReadInt32(r + 0);
		g.top = ReadInt32(r + 4);
		g.bottom = ReadInt32(r + 8);
		g.pitch = ReadInt32(r + 12);
		g.xSkip = ReadInt32(r + 16);
		g.imageWidth = ReadInt32(r + 20);
		g.imageHeight = ReadInt32(r + 24);
		g.s = ReadFloat32(r + 28);
		g.t = ReadFloat32(r + 32);
		g.s2 = ReadFloat32(r + 36);
		g.t2 = ReadFloat32(r + 40);
		// r + 44: the material slot of the tool that made the file; not used.
		memcpy(g.shaderName, r + 48, sizeof(g.shaderName));
		// The stored name need not end in NUL: take at most its 32 bytes.
		char shaderName[sizeof(g.shaderName) + 1];
		memcpy(shaderName, g.shaderName, sizeof(g.shaderName));
		shaderName[sizeof(g.shaderName)] = '\0';
		const char *pageName = strncmp(shaderName, "fonts/", 6) == 0 ? shaderName + 6 : shaderName;
		const zxStr materialName = va("%s/%s", fontName, pageName);
		g.glyph = declManager->FindMaterial(materialName.c_str(), true);
		if (g.glyph != nullptr) {
			g.glyph->SetSort(SS_GUI);
		}
		maxHeight = std::max(maxHeight, g.height);
		maxWidth = std::max(maxWidth, g.xSkip);
	}
	out.glyphScale = ReadFloat32(data + GLYPHS_PER_FONT * FONT_GLYPH_RECORD_BYTES);
	return true;
}
} // namespace

bool zxRenderSystemLocal::RegisterFont(const char *fontName, fontInfoEx_t &font) {
	memset(&font, 0, sizeof(font));
	if (fontName == nullptr) {
		return false;
	}
	// The sizes read before a failure stay filled.
	return ReadFontSize(fontName, FONT_SIZE_SMALL, font.fontInfoSmall, font.maxHeightSmall, font.maxWidthSmall) &&
		   ReadFontSize(fontName, FONT_SIZE_MEDIUM, font.fontInfoMedium, font.maxHeightMedium,
						font.maxWidthMedium) &&
		   ReadFontSize(fontName, FONT_SIZE_LARGE, font.fontInfoLarge, font.maxHeightLarge, font.maxWidthLarge);
}

// [SECTION] GUIs on world surfaces

void R_SurfaceToTextureAxis(const srfTriangles_t *tri, zxVec3 &origin, zxVec3 axis[3]) {
	float bounds[2][2] = { { 999999.0f, 999999.0f }, { -999999.0f, -999999.0f } };
	for (int i = 0; i < tri->numVerts; i++) {
		const zxVec2 &st = tri->verts[i].st;
		for (int j = 0; j < 2; j++) {
			bounds[0][j] = std::min(bounds[0][j], st[j]);
			bounds[1][j] = std::max(bounds[1][j], st[j]);
		}
	}
	// The floor of the midpoint: a texture shifted a little still starts on the same unit.
	const float boundsOrg[2] = { (float)std::floor(((double)bounds[0][0] + bounds[1][0]) * 0.5),
								 (float)std::floor(((double)bounds[0][1] + bounds[1][1]) * 0.5) };

	origin.Zero();
	axis[0].Zero();
	axis[1].Zero();
	axis[2].Zero();
	if (tri->numIndexes < 3 || tri->numVerts < 1) {
		return;
	}
	const zxDrawVert &a = tri->verts[tri->indexes[0]];
	const zxDrawVert &b = tri->verts[tri->indexes[1]];
	const zxDrawVert &c = tri->verts[tri->indexes[2]];
	const zxVec3 d0 = b.xyz - a.xyz;
	const zxVec3 d1 = c.xyz - a.xyz;
	const float d0s = b.st[0] - a.st[0], d0t = b.st[1] - a.st[1];
	const float d1s = c.st[0] - a.st[0], d1t = c.st[1] - a.st[1];
	const float area = d0s * d1t - d0t * d1s;
	if (area == 0.0f) {
		return;
	}
	const float inva = 1.0f / area;
	axis[0] = (d0 * d1t - d1 * d0t) * inva;
	axis[1] = (d1 * d0s - d0 * d1s) * inva;
	zxPlane plane;
	plane.FromPoints(a.xyz, b.xyz, c.xyz);
	axis[2] = plane.Normal();
	origin = a.xyz + (boundsOrg[0] - a.st[0]) * axis[0] + (boundsOrg[1] - a.st[1]) * axis[1];
}

void R_RenderGuiSurf(zxUserInterface *gui, drawSurf_t *drawSurf) {
	if (r_skipGuiShaders.GetInteger() == 1 || tr.guiRecursionLevel == 4) {
		return;
	}
	tr.pc.c_guiSurfs++;

	zxVec3 origin, axis[3];
	R_SurfaceToTextureAxis(drawSurf->geo, origin, axis);
	// One virtual unit is 1/640 of a texture repeat across and 1/480 down.
	float guiModelMatrix[16];
	for (int i = 0; i < 3; i++) {
		guiModelMatrix[0 + i] = axis[0][i] / 640.0f;
		guiModelMatrix[4 + i] = axis[1][i] / 480.0f;
		guiModelMatrix[8 + i] = axis[2][i];
		guiModelMatrix[12 + i] = origin[i];
	}
	guiModelMatrix[3] = guiModelMatrix[7] = guiModelMatrix[11] = 0.0f;
	guiModelMatrix[15] = 1.0f;
	float modelMatrix[16];
	myGlMultMatrix(guiModelMatrix, drawSurf->space->modelMatrix, modelMatrix);

	tr.guiRecursionLevel++;

	const float distanceLimit = gui_translateAlienFontDistance.GetFloat();
	if (gui_translateAlienFont.GetString()[0] != '\0' && distanceLimit != 0.0f) {
		bool translate = distanceLimit < 0.0f;
		if (!translate) {
			const zxVec3 delta = zxVec3(modelMatrix[12], modelMatrix[13], modelMatrix[14]) -
								 tr.primaryRenderView.vieworg;
			translate = R_FastDistance(delta.LengthSqr()) <= distanceLimit;
		}
		if (translate) {
			gui->Translate(gui_translateAlienFont.GetString());
		}
	}

	tr.guiModel->Clear();
	gui->Redraw(tr.viewDef->renderView.time);
	tr.guiModel->EmitToCurrentView(modelMatrix, drawSurf->space->weaponDepthHack);
	tr.guiModel->Clear();

	tr.guiRecursionLevel--;
}

// [SECTION] Commands

void R_ReloadGuis_f(const zxCmdArgs &args) {
	bool all = args.Argc() > 1 && zxStr::Icmp(args.Argv(1), "all") == 0;
	common->Printf(all ? "Reloading all gui files...\n" : "Checking for changed gui files...\n");
	uiManager->Reload(all);
}

void R_ListGuis_f(const zxCmdArgs &args) {
	uiManager->ListGuis();
}
