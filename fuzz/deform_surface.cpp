// Surface deforms. Input: a flags byte, a vertex count byte, four parameter bytes, then three
// signed bytes a vertex and index bytes to the end (each taken modulo the vertex count
// unless flag 1 is set, for the deforms that check their indexes). Flag 2 makes the view a
// mirror; the other bits move the viewer. The surface, with its vertex normals and tangents
// from the bytes, goes through every deform in turn. A refused surface (a warning, a
// message, or the tube's and eyeball's errors) is a correct answer; a crash, a read outside
// an array or a fatal error is not.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"

namespace {

const char *const MATERIALS = "_default { { map _default } }\n"
							  "fuzz/a { { map _default } }\n"
							  "table fuzz_table { { 0, 1, 0.5, -1 } }\n"
							  "particle fuzz_prt {\n"
							  "\t{ count 20 material fuzz/a time 1 bunching 1 size 2\n\t\tdistribution rect 4 4 4\n\t}\n"
							  "}\n"
							  "fuzz/sprite { deform sprite { map _default } }\n"
							  "fuzz/tube { deform tube { map _default } }\n"
							  "fuzz/flare { deform flare parm4 { map _default } }\n"
							  "fuzz/expand { deform expand parm5 { map _default } }\n"
							  "fuzz/move { deform move parm6 { map _default } }\n"
							  "fuzz/eyeball { deform eyeBall { map _default } }\n"
							  "fuzz/turb { deform turbulent fuzz_table parm4 parm5 parm6 { map _default } }\n"
							  "fuzz/area { deform particle fuzz_prt { map _default } }\n"
							  "fuzz/perTri { deform particle2 fuzz_prt { map _default } }\n"
							  "fuzz/lit { deform expand parm7 { blend diffusemap map _default } }\n";

const char *const DEFORMS[] = { "fuzz/sprite", "fuzz/tube",	 "fuzz/flare", "fuzz/expand", "fuzz/move",
								"fuzz/eyeball", "fuzz/turb", "fuzz/area",  "fuzz/perTri", "fuzz/lit" };

const int MAX_VERTS = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzStartRenderer("materials/fuzz.mtr", MATERIALS);
	if (size < 6) {
		return 0;
	}
	const uint8_t flags = data[0];
	size_t pos = 6;
	int numVerts = data[1] % (MAX_VERTS + 1);
	numVerts = static_cast<int>(std::min<size_t>(static_cast<size_t>(numVerts), (size - pos) / 3));
	if (numVerts == 0) {
		return 0;
	}
	std::vector<zxDrawVert> verts(numVerts);
	for (int i = 0; i < numVerts; i++, pos += 3) {
		verts[i].Clear();
		verts[i].xyz.Set(static_cast<int8_t>(data[pos]) * 4.0f, static_cast<int8_t>(data[pos + 1]) * 4.0f,
						 static_cast<int8_t>(data[pos + 2]) * 4.0f);
		verts[i].normal.Set(static_cast<int8_t>(data[pos]) / 128.0f, 0.5f, 0.25f);
		verts[i].tangents[0].Set(0, 1, 0);
		verts[i].tangents[1].Set(0, 0, 1);
		verts[i].st.Set(data[pos + 1] / 255.0f, data[pos + 2] / 255.0f);
	}
	std::vector<glIndex_t> indexes;
	for (; pos < size && indexes.size() < 3 * 96; pos++) {
		indexes.push_back((flags & 1) != 0 ? data[pos] : data[pos] % numVerts);
	}

	static viewDef_t view{};
	view.renderView.vieworg.Set((flags >> 2) * 16.0f - 500.0f, 7.0f, 3.0f);
	view.renderView.viewaxis.Identity();
	view.renderView.time = data[2] * 40;
	view.isMirror = (flags & 2) != 0;
	for (int i = 0; i < 16; i++) {
		view.worldSpace.modelMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
	}
	view.drawSurfs = nullptr;
	view.numDrawSurfs = view.maxDrawSurfs = 0;
	tr.viewDef = &view;
	float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 1, 1, 1 };
	for (int k = 0; k < 4; k++) {
		parms[4 + k] = static_cast<int8_t>(data[2 + k]) * 0.5f;
	}

	srfTriangles_t tri = {};
	tri.verts = verts.data();
	tri.numVerts = numVerts;
	tri.indexes = indexes.data();
	tri.numIndexes = static_cast<int>(indexes.size());
	for (const char *name : DEFORMS) {
		const zxMaterial *material = declManager->FindMaterial(name);
		std::vector<float> regs(material->GetNumRegisters() + 1, 0.0f);
		material->EvaluateRegisters(regs.data(), parms, &view);
		drawSurf_t surf = {};
		surf.geo = &tri;
		surf.space = &view.worldSpace;
		surf.material = material;
		surf.shaderRegisters = regs.data();
		const bool checked = material->Deform() == DFRM_TUBE || material->Deform() == DFRM_EYEBALL;
		if ((flags & 1) != 0 && !checked) {
			continue;
		}
		try {
			R_DeformDrawSurf(&surf);
		} catch (const zxException &) {
		}
	}
	tr.viewDef = nullptr;
	R_ToggleSmpFrame();
	vertexCache.EndFrame();
	return 0;
}
