/*
 * Takes a deep copy of the current Dear ImGui draw data, so that two frames can be compared after
 * ImGui has reused its own buffers. The copy has to be made between ImGui::Render and the next
 * NewFrame, the span in which GetDrawData returns data. The comparison then works on two such
 * copies alone and needs no ImGui context.
 */
#ifndef NORV_TESTS_SUPPORT_IMGUIDRAWNFRAME_H
#define NORV_TESTS_SUPPORT_IMGUIDRAWNFRAME_H

// What a finished Dear ImGui frame hands the renderer, draw list by draw list: vertices,
// indexes and commands, compared byte for byte with a message naming the first difference.

#include <imgui.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct zxDrawnList {
	std::string name;
	std::vector<ImDrawVert> vtx;
	std::vector<ImDrawIdx> idx;
	// Clip rectangle, texture, vertex offset, index offset and count of each command.
	std::vector<std::string> cmds;
};

inline std::vector<zxDrawnList> zxDrawnFrame() {
	std::vector<zxDrawnList> frame;
	const ImDrawData *data = ImGui::GetDrawData();
	// Without draw data the loop is skipped and the frame comes back empty, so two frames taken
	// that way compare equal.
	for (int i = 0; data != nullptr && i < data->CmdListsCount; i++) {
		const ImDrawList *list = data->CmdLists[i];
		zxDrawnList drawn;
		// A draw list may have no owner name, and a std::string must not be built from null.
		drawn.name = list->_OwnerName != nullptr ? list->_OwnerName : "";
		drawn.vtx.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
		drawn.idx.assign(list->IdxBuffer.begin(), list->IdxBuffer.end());
		for (const ImDrawCmd &c : list->CmdBuffer) {
			char text[160];
			// %a prints a float's exact value in hexadecimal, 640 as 0x1.4p+9, so equal text means
			// equal clip rectangles with no rounding. The texture is compared by its id, so both
			// frames must use the same one.
			snprintf(text, sizeof(text), "clip %a %a %a %a tex %p vtx %u idx %u count %u", c.ClipRect.x, c.ClipRect.y,
					 c.ClipRect.z, c.ClipRect.w, c.TextureId, c.VtxOffset, c.IdxOffset, c.ElemCount);
			drawn.cmds.push_back(text);
		}
		frame.push_back(drawn);
	}
	return frame;
}

inline ::testing::AssertionResult zxSameDrawnFrame(const std::vector<zxDrawnList> &want,
												   const std::vector<zxDrawnList> &got) {
	if (want.size() != got.size()) {
		return ::testing::AssertionFailure() << want.size() << " draw lists wanted, " << got.size() << " drawn";
	}
	for (size_t i = 0; i < want.size(); i++) {
		const zxDrawnList &a = want[i];
		const zxDrawnList &b = got[i];
		if (a.name != b.name) {
			return ::testing::AssertionFailure() << "list " << i << " is \"" << b.name << "\", not \"" << a.name << "\"";
		}
		// Equal sizes are settled first because the loops below index both lists with the bounds
		// of a.
		if (a.vtx.size() != b.vtx.size() || a.idx.size() != b.idx.size() || a.cmds.size() != b.cmds.size()) {
			return ::testing::AssertionFailure() << a.name << ": " << b.vtx.size() << " vertices, " << b.idx.size()
												 << " indexes, " << b.cmds.size() << " commands drawn; wanted "
												 << a.vtx.size() << ", " << a.idx.size() << ", " << a.cmds.size();
		}
		for (size_t k = 0; k < a.vtx.size(); k++) {
			// The bytes cover texture coordinates too, so the message can show the same position
			// and colour on both sides. 0.0 and -0.0 count as different.
			if (memcmp(&a.vtx[k], &b.vtx[k], sizeof(ImDrawVert)) != 0) {
				return ::testing::AssertionFailure()
					   << a.name << ": vertex " << k << " at (" << b.vtx[k].pos.x << ", " << b.vtx[k].pos.y
					   << ") colour " << std::hex << b.vtx[k].col << "; wanted (" << a.vtx[k].pos.x << ", "
					   << a.vtx[k].pos.y << ") colour " << a.vtx[k].col;
			}
		}
		for (size_t k = 0; k < a.idx.size(); k++) {
			if (a.idx[k] != b.idx[k]) {
				return ::testing::AssertionFailure() << a.name << ": index " << k << " is " << b.idx[k] << ", not "
													 << a.idx[k];
			}
		}
		for (size_t k = 0; k < a.cmds.size(); k++) {
			if (a.cmds[k] != b.cmds[k]) {
				return ::testing::AssertionFailure() << a.name << ": command " << k << " is " << b.cmds[k]
													 << "; wanted " << a.cmds[k];
			}
		}
	}
	return ::testing::AssertionSuccess();
}

#endif
