#ifndef NORV_SYS_IMGUIREPLAY_H
#define NORV_SYS_IMGUIREPLAY_H

// A block of Dear ImGui widgets drawn again from what it drew the frame before, while nothing
// it reads can have changed: an editor left open while the game plays costs a copy of its
// vertices, not its widgets. The block is replayed only when
// - the caller's key (everything the block reads besides Dear ImGui: values, labels, flags) is
//   byte for byte the one of the last frame, which drew the block;
// - its window has the same place, size, scroll, clipping and layout cursor, and the style,
//   font and draw list stand as they stood then;
// - no input can reach it: the pointer is off its window, no item anywhere is active or
//   hovered, no popup is open, no navigation request, activation or tabbing is under way, no
//   drag, no logging.
// Otherwise the widgets run and what they draw is kept. A replay adds the same vertices,
// indexes and draw commands, and leaves the window's layout, its last item and the
// navigation's record of the focused item as the widgets would.
//
// The block must read input only through its widgets, must not open child windows, popups
// or tab bars (whose animations and order live from frame to frame), and must leave the
// stacks (identifiers, styles, clipping) as it found them; a block opening a child window or
// a popup, or leaving a stack changed, is never replayed.
//
//     if (!replay.Replay(key)) {
//         ...widgets...
//         replay.Record();
//     }

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

// A block's key, appended value by value: values without padding, and texts.
class zxImGuiReplayKey {
public:
	void Clear() { bytes.clear(); }
	template<typename T>
	void Add(const T &v) {
		static_assert(std::is_trivially_copyable<T>::value, "a value compared as its bytes");
		bytes.append(reinterpret_cast<const char *>(&v), sizeof(v));
	}
	void AddText(const char *text) {
		bytes.append(text);
		bytes.push_back('\0');
	}
	const std::string &Bytes() const { return bytes; }

private:
	std::string bytes;
};

class zxImGuiReplay {
public:
	// True when the block's last drawing was added again: skip the block.
	bool Replay(const void *key, size_t size);
	bool Replay(const zxImGuiReplayKey &key) { return Replay(key.Bytes().data(), key.Bytes().size()); }
	// After the block's widgets, when Replay answered false.
	void Record();

	// While set, every block draws its widgets: the drawing replays must match.
	static bool disabled;

	// Frames replayed since the start, by this block and by all.
	int Replays() const { return replays; }
	static int AllReplays() { return allReplays; }

private:
	// What the block depends on in its window and draw list, compared byte for byte.
	struct Start {
		// What the block must give back as it found it: stacks, the font and the focused item.
		struct Given {
			const ImFont *font;
			const ImGuiStorage *storage;
			const ImGuiOldColumns *columns;
			const ImGuiTable *table;
			const ImGuiTabBar *tabBar;
			const ImGuiWindow *navWindow;
			ImTextureID texture;
			ImVec4 clipRect;
			float indent, columnsOffset, groupOffset, itemWidth, textWrapPos, fontSize;
			int clipStack, textureStack, splitterCurrent, splitterCount;
			int idStack, itemWidthStack, textWrapStack, childWindows, groupStack, focusScopeStack, colorStack, styleStack;
			int currentTable, treeDepth, layoutType, navLayer, windowStack, popupStack, colorEditOptions;
			ImGuiID idTop, navId, focusScopeCurrent;
			ImGuiItemFlags itemFlags;
			short disabledStack;
		} given;
		const ImGuiWindow *window;
		const ImDrawList *list;
		const ImDrawListSharedData *shared;
		ImTextureID atlasTexture;
		ImVec4 cmdClipRect;
		ImVec2 pos, size, scroll, scrollMax, windowPadding;
		ImRect innerRect, innerClipRect, workRect, parentWorkRect, windowClipRect, contentRegionRect;
		ImVec2 cursorPos, cursorPosPrevLine, cursorStartPos, cursorMaxPos, idealMaxPos;
		ImVec2 currLineSize, prevLineSize, cursorStartPosLossyness;
		ImVec2 whitePixel, atlasSize;
		float currLineTextBaseOffset, prevLineTextBaseOffset;
		float fontBaseSize, fontWindowScale, fringeScale;
		float segmentMaxError, curveTolerance;
		int vtxCount, idxCount, cmdCount;
		unsigned int vtxCurrentIdx, vtxOffset;
		int parentLayoutType;
		int listFlags, sharedFlags, configFlags;
		ImGuiID navFocusScope;
		ImU32 treeJumpMask;
		short navLayersNext;
		bool navDisableHighlight, navIdIsAlive, navHideHighlight, navHasScroll, menuBarAppending;
		char decimalPoint;
	};

	// Where the block leaves the window and what its widgets told navigation.
	struct End {
		ImVec2 cursorPos, cursorPosPrevLine, cursorMaxPos, idealMaxPos, currLineSize, prevLineSize;
		float currLineTextBaseOffset, prevLineTextBaseOffset;
		short navLayersNext;
		ImU32 treeJumpMask;
		ImGuiLastItemData lastItem;
		ImDrawCmdHeader header;
		unsigned int vtxCurrentIdx;
		// The focused item was among the block's: its layer, scope and place as it left them.
		bool navItem;
		ImGuiNavLayer navLayer;
		ImGuiID navFocusScope;
		ImRect navRect;
	};

	// Whether input could reach the block, or anything the block cannot repeat is under way.
	static bool Quiet(const ImGuiWindow *window);
	static void TakeStart(Start &s);

	std::vector<unsigned char> key;
	std::vector<unsigned char> style;
	Start start = {};
	End end = {};
	// From this draw command on the block's drawing replaces the list's: merging a block's
	// first commands into the ones before it changes at most the last two of those.
	int firstCmd = 0;
	std::vector<ImDrawCmd> before;
	std::vector<ImDrawCmd> cmds;
	std::vector<ImDrawVert> vtx;
	std::vector<ImDrawIdx> idx;
	int frame = -1;
	bool kept = false;
	bool recording = false;
	int replays = 0;
	static int allReplays;
	// While recording: the commands the block may change, and the state it must give back.
	Start taken = {};
	std::vector<ImDrawCmd> takenBefore;
	std::vector<unsigned char> takenStyle;
	int takenFirstCmd = 0;
	ImGuiID takenHovered = 0;
	ImVec2 takenScrollTarget;
};

#endif
