// Brush sides buried in the solid space of the map's render tree (its .proc node section)
// are marked so the brush BSP never splits along them.

#include <vector>

#include "tools/compilers/aas/AASBuild.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

static const char *const PROC_FILE_ID = "mapProcFile003";
// The least text one node takes: "(0 0 0 0)0 0".
static const int PROC_NODE_MIN_BYTES = 12;

bool zxAASBuild::LoadProcBSP(const char *name, time_t minFileTime) {
	zxStr fileName = name;
	fileName.SetFileExtension("proc");
	zxLexer src(fileName.c_str(), LEXFL_NOSTRINGCONCAT | LEXFL_NODOLLARPRECOMPILE);
	if (!src.IsLoaded()) {
		common->Warning("zxAASBuild::LoadProcBSP: couldn't load %s", fileName.c_str());
		return false;
	}
	if (src.GetFileTime() < minFileTime) {
		return false;
	}

	zxToken token;
	if (!src.ReadToken(&token) || token.Icmp(PROC_FILE_ID) != 0) {
		common->Warning("zxAASBuild::LoadProcBSP: bad id '%s' instead of '%s'", token.c_str(), PROC_FILE_ID);
		return false;
	}

	while (src.ReadToken(&token)) {
		if (token == "model" || token == "shadowModel" || token == "interAreaPortals") {
			src.SkipBracedSection();
		} else if (token == "nodes") {
			if (!ParseProcNodes(&src) || !CheckProcNodes(fileName.c_str())) {
				DeleteProcBSP();
				return false;
			}
			return true;
		} else {
			src.Error("zxAASBuild::LoadProcBSP: bad token \"%s\"", token.c_str());
			return false;
		}
	}
	return true;
}

bool zxAASBuild::ParseProcNodes(zxLexer *src) {
	src->ExpectTokenString("{");
	const int count = src->ParseInt();
	if (count < 0) {
		src->Error("zxAASBuild::ParseProcNodes: bad numProcNodes");
		return false;
	}
	// A count the text cannot hold would only allocate a great empty array.
	const int remaining = src->GetFileLength() - src->GetFileOffset();
	if (count > remaining / PROC_NODE_MIN_BYTES) {
		common->Warning("zxAASBuild::ParseProcNodes: %s cannot hold %d nodes; not clipping", src->GetFileName(),
						count);
		return false;
	}
	DeleteProcBSP();
	numProcNodes = count;
	procNodes = new aasProcNode_t[count > 0 ? count : 1]();
	for (int i = 0; i < numProcNodes; i++) {
		aasProcNode_t *node = &procNodes[i];
		float plane[4];
		src->Parse1DMatrix(4, plane);
		node->plane = zxPlane(plane[0], plane[1], plane[2], plane[3]);
		node->children[0] = src->ParseInt();
		node->children[1] = src->ParseInt();
	}
	src->ExpectTokenString("}");
	return true;
}

bool zxAASBuild::CheckProcNodes(const char *fileName) const {
	// The map compiler writes parents before their children: any other child would be read
	// out of bounds or walked in a loop.
	for (int i = 0; i < numProcNodes; i++) {
		for (int c = 0; c < 2; c++) {
			const int child = procNodes[i].children[c];
			if (child > 0 && (child <= i || child >= numProcNodes)) {
				common->Warning("zxAASBuild::LoadProcBSP: node %d of %s has no node %d; not clipping", i, fileName,
								child);
				return false;
			}
		}
	}
	return true;
}

void zxAASBuild::DeleteProcBSP() {
	delete[] procNodes;
	procNodes = nullptr;
	numProcNodes = 0;
}

bool zxAASBuild::ChoppedAwayByProcBSP(int nodeNum, zxFixedWinding *w, const zxVec3 &normal, const zxVec3 &origin,
									  const float radius) {
	// Back parts wait here while the front part goes on down; every part must end in solid.
	struct pending_t {
		int nodeNum;
		zxFixedWinding w;
	};
	std::vector<pending_t> pending;
	zxFixedWinding back;
	if (numProcNodes <= 0) {
		return false;
	}
	for (;;) {
		const aasProcNode_t *node = &procNodes[nodeNum];
		const float dist = node->plane.Distance(origin);
		int next;
		if (dist > radius) {
			next = node->children[0];
		} else if (dist < -radius) {
			next = node->children[1];
		} else {
			switch (w->Split(&back, node->plane, 0.1f)) {
			case PLANESIDE_FRONT:
				next = node->children[0];
				break;
			case PLANESIDE_BACK:
				next = node->children[1];
				break;
			case PLANESIDE_ON:
				next = node->plane.Normal() * normal > 0.0f ? node->children[0] : node->children[1];
				break;
			default:
				if (node->children[0] < 0 || node->children[1] < 0) {
					return false;
				}
				// a back part in a solid leaf is done with
				if (node->children[1] > 0) {
					pending.push_back({ node->children[1], back });
				}
				next = node->children[0];
				break;
			}
		}
		if (next > 0) {
			nodeNum = next;
			continue;
		}
		if (next < 0) {
			return false;
		}
		if (pending.empty()) {
			return true;
		}
		nodeNum = pending.back().nodeNum;
		*w = pending.back().w;
		pending.pop_back();
	}
}

void zxAASBuild::ClipBrushSidesWithProcBSP(zxBrushList &brushList) {
	if (procNodes == nullptr) {
		return;
	}
	int clippedSides = 0;
	for (zxBrush *brush = brushList.Head(); brush != nullptr; brush = brush->Next()) {
		for (int i = 0; i < brush->GetNumSides(); i++) {
			zxBrushSide *side = brush->GetSide(i);
			if (side->GetWinding() == nullptr) {
				continue;
			}
			zxFixedWinding neww(*side->GetWinding());
			zxBounds bounds;
			side->GetWinding()->GetBounds(bounds);
			const zxVec3 origin = bounds[0] + (bounds[1] - bounds[0]) * 0.5f;
			const float radius = ((bounds[1] - bounds[0]) * 0.5f).Length() + 0.1f;
			if (ChoppedAwayByProcBSP(0, &neww, side->GetPlane().Normal(), origin, radius)) {
				side->SetFlag(SFL_NOT_SPLITTER);
				clippedSides++;
			}
		}
	}
	common->Printf("%6d brush sides clipped\n", clippedSides);
}
