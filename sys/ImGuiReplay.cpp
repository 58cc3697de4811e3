/*
 * Keeps what a block of ImGui widgets drew and the layout state it left, and puts both back in the
 * next frame instead of having the widgets submitted again. Replay goes before the block: true
 * means the drawing is already in the window's list, false that the widgets must be submitted and
 * Record called after them. Replay needs Quiet to pass and a byte-for-byte match of the caller's
 * key, the style and the TakeStart snapshot. On a mismatch it arms recording, and Record stores
 * the block if it left the ImGui state fit to repeat.
 */
#include "sys/ImGuiReplay.h"

#include <cstring>

namespace {

// Compared field by field, since a memcmp of the whole struct would also read the padding that
// 64-bit targets have after ElemCount.
bool SameCmd(const ImDrawCmd &a, const ImDrawCmd &b) {
	return memcmp(&a.ClipRect, &b.ClipRect, sizeof(a.ClipRect)) == 0 && a.TextureId == b.TextureId &&
		   a.VtxOffset == b.VtxOffset && a.IdxOffset == b.IdxOffset && a.ElemCount == b.ElemCount &&
		   a.UserCallback == b.UserCallback && a.UserCallbackData == b.UserCallbackData;
}

// The caller must know that a holds at least b.size() commands. Replay does, because it has by
// then matched the snapshot, which includes the command count.
bool SameCmds(const ImDrawCmd *a, const std::vector<ImDrawCmd> &b) {
	for (size_t i = 0; i < b.size(); i++) {
		if (!SameCmd(a[i], b[i])) {
			return false;
		}
	}
	return true;
}

// T must be plain data, as it is copied by memcpy. The resize may move the buffer, so the target
// address is taken from Data only afterwards.
template<typename T>
void Append(ImVector<T> &to, const std::vector<T> &from) {
	const int at = to.Size;
	to.resize(at + static_cast<int>(from.size()));
	if (!from.empty()) {
		memcpy(to.Data + at, from.data(), from.size() * sizeof(T));
	}
}

} // namespace

// While set, Replay returns false with recording unarmed, so Record does nothing either and the
// widgets run normally.
bool zxImGuiReplay::disabled = false;
// Counts the replays of every instance together, next to the counter each has of its own.
int zxImGuiReplay::allReplays = 0;

// Tells whether no input or pending request could make the widgets act or look different from
// their recording. Doubt counts as not quiet, which costs only a normal submission.
bool zxImGuiReplay::Quiet(const ImGuiWindow *window) {
	const ImGuiContext &g = *GImGui;
	const ImGuiWindow *root = window->RootWindow;
	const auto inTree = [root](const ImGuiWindow *w) { return w != nullptr && w->RootWindow == root; };
	// The ids of the previous frame count too, because an item just released or left may still
	// change its look in this frame.
	if (g.ActiveId != 0 || g.ActiveIdPreviousFrame != 0 || g.HoveredId != 0 || g.HoveredIdPreviousFrame != 0 ||
		g.MovingWindow != nullptr || inTree(g.HoveredWindow) || inTree(g.HoveredWindowUnderMovingWindow)) {
		return false;
	}
	// The mouse may be about to enter, so the visible rectangle of the root window is widened by
	// the hover padding: with a padding of 4 and a left edge at 100, the mouse counts as near from
	// x = 96.
	if (ImGui::IsMousePosValid(&g.IO.MousePos)) {
		ImRect around = root->OuterRectClipped;
		around.Expand(g.WindowsHoverPadding);
		if (around.Contains(g.IO.MousePos)) {
			return false;
		}
	}
	if (g.OpenPopupStack.Size != 0 || g.NavAnyRequest || g.NavMoveSubmitted || g.NavInitRequest ||
		g.NavActivateId != 0 || g.NavActivateDownId != 0 || g.NavActivatePressedId != 0 ||
		g.NavActivateInputId != 0 || g.NavJustMovedToId != 0 || g.NavNextActivateId != 0 ||
		g.NavWindowingTarget != nullptr || g.NavTabbingCounter != 0) {
		return false;
	}
	// Pending next-item or next-window data would be used up by the block's first widget; a replay
	// would leave it to hit whatever widget comes after.
	return !g.DragDropActive && !g.LogEnabled && !g.TestEngineHookItems && g.DebugHookIdInfo == 0 &&
		   !g.DebugItemPickerActive && g.NextItemData.Flags == 0 && g.NextWindowData.Flags == 0 &&
		   g.IO.InputQueueCharacters.Size == 0;
}

// Gathers what the block's output depends on. The fields under given are also those the block must
// hand back unchanged; the others, such as the cursor and the buffer sizes, may move while it
// runs. Needs a current window. A new field the widgets depend on must be added here, or a stale
// drawing would be replayed.
void zxImGuiReplay::TakeStart(Start &s) {
	// Cleared whole: the state is compared with its padding.
	memset(&s, 0, sizeof(s));
	const ImGuiContext &g = *GImGui;
	const ImGuiWindow *w = g.CurrentWindow;
	const ImGuiWindowTempData &dc = w->DC;
	const ImDrawList *list = w->DrawList;
	s.window = w;
	s.list = list;
	s.given.font = g.Font;
	s.given.storage = dc.StateStorage;
	s.given.columns = dc.CurrentColumns;
	s.given.table = g.CurrentTable;
	s.given.tabBar = g.CurrentTabBar;
	s.shared = list->_Data;
	// Recorded vertices carry texture coordinates into the font atlas, so another atlas texture or
	// size must void them.
	s.atlasTexture = g.IO.Fonts->TexID;
	s.atlasSize = ImVec2(static_cast<float>(g.IO.Fonts->TexWidth), static_cast<float>(g.IO.Fonts->TexHeight));
	s.given.texture = list->_CmdHeader.TextureId;
	s.given.clipRect = list->_ClipRectStack.Size > 0 ? list->_ClipRectStack.back() : ImVec4();
	s.cmdClipRect = list->_CmdHeader.ClipRect;
	s.pos = w->Pos;
	s.size = w->Size;
	s.scroll = w->Scroll;
	s.scrollMax = w->ScrollMax;
	s.windowPadding = w->WindowPadding;
	s.innerRect = w->InnerRect;
	s.innerClipRect = w->InnerClipRect;
	s.workRect = w->WorkRect;
	s.parentWorkRect = w->ParentWorkRect;
	s.windowClipRect = w->ClipRect;
	s.contentRegionRect = w->ContentRegionRect;
	s.cursorPos = dc.CursorPos;
	s.cursorPosPrevLine = dc.CursorPosPrevLine;
	s.cursorStartPos = dc.CursorStartPos;
	s.cursorMaxPos = dc.CursorMaxPos;
	s.idealMaxPos = dc.IdealMaxPos;
	s.currLineSize = dc.CurrLineSize;
	s.prevLineSize = dc.PrevLineSize;
	s.cursorStartPosLossyness = dc.CursorStartPosLossyness;
	s.whitePixel = list->_Data->TexUvWhitePixel;
	s.currLineTextBaseOffset = dc.CurrLineTextBaseOffset;
	s.prevLineTextBaseOffset = dc.PrevLineTextBaseOffset;
	s.given.indent = dc.Indent.x;
	s.given.columnsOffset = dc.ColumnsOffset.x;
	s.given.groupOffset = dc.GroupOffset.x;
	s.given.itemWidth = dc.ItemWidth;
	s.given.textWrapPos = dc.TextWrapPos;
	s.given.fontSize = g.FontSize;
	s.fontBaseSize = g.FontBaseSize;
	s.fontWindowScale = w->FontWindowScale;
	s.fringeScale = list->_FringeScale;
	s.segmentMaxError = list->_Data->CircleSegmentMaxError;
	s.curveTolerance = list->_Data->CurveTessellationTol;
	s.vtxCount = list->VtxBuffer.Size;
	s.idxCount = list->IdxBuffer.Size;
	s.cmdCount = list->CmdBuffer.Size;
	// Recorded indices are absolute within the current vertex offset: those made when this was 40
	// start at 40, and would point at the wrong vertices if the block now began at 44.
	s.vtxCurrentIdx = list->_VtxCurrentIdx;
	s.vtxOffset = list->_CmdHeader.VtxOffset;
	s.given.clipStack = list->_ClipRectStack.Size;
	s.given.textureStack = list->_TextureIdStack.Size;
	s.given.splitterCurrent = list->_Splitter._Current;
	s.given.splitterCount = list->_Splitter._Count;
	s.given.idStack = w->IDStack.Size;
	s.given.itemWidthStack = dc.ItemWidthStack.Size;
	s.given.textWrapStack = dc.TextWrapPosStack.Size;
	s.given.childWindows = dc.ChildWindows.Size;
	s.given.groupStack = g.GroupStack.Size;
	s.given.focusScopeStack = g.FocusScopeStack.Size;
	s.given.colorStack = g.ColorStack.Size;
	s.given.styleStack = g.StyleVarStack.Size;
	s.given.currentTable = dc.CurrentTableIdx;
	s.given.treeDepth = dc.TreeDepth;
	s.given.layoutType = dc.LayoutType;
	s.parentLayoutType = dc.ParentLayoutType;
	s.given.navLayer = dc.NavLayerCurrent;
	s.given.windowStack = g.CurrentWindowStack.Size;
	s.given.popupStack = g.BeginPopupStack.Size;
	s.given.colorEditOptions = g.ColorEditOptions;
	s.listFlags = list->Flags;
	s.sharedFlags = list->_Data->InitialFlags;
	s.configFlags = g.IO.ConfigFlags;
	s.given.idTop = w->IDStack.Size > 0 ? w->IDStack.back() : 0;
	s.given.navId = g.NavId;
	s.given.navWindow = g.NavWindow;
	s.navFocusScope = g.NavFocusScopeId;
	s.given.focusScopeCurrent = dc.NavFocusScopeIdCurrent;
	s.treeJumpMask = dc.TreeJumpToParentOnPopMask;
	s.given.itemFlags = g.CurrentItemFlags;
	s.given.disabledStack = g.DisabledStackSize;
	s.navLayersNext = dc.NavLayersActiveMaskNext;
	s.navDisableHighlight = g.NavDisableHighlight;
	s.navIdIsAlive = g.NavIdIsAlive;
	s.navHideHighlight = dc.NavHideHighlightOneFrame;
	s.navHasScroll = dc.NavHasScroll;
	s.menuBarAppending = dc.MenuBarAppending;
	s.decimalPoint = g.PlatformLocaleDecimalPoint;
}

// The key must hold every value the widgets show that the snapshot cannot see, since nothing else
// reveals a change in the caller's data.
bool zxImGuiReplay::Replay(const void *keyData, size_t size) {
	ImGuiContext &g = *GImGui;
	ImGuiWindow *window = g.CurrentWindow;
	// Disarms a recording whose Record never came, so that it cannot pair with this call.
	recording = false;
	if (disabled) {
		return false;
	}
	if (window == nullptr || window->SkipItems || !Quiet(window)) {
		// The widgets may draw what the kept drawing does not show: it is not taken next frame.
		kept = false;
		return false;
	}
	TakeStart(taken);
	ImDrawList *list = window->DrawList;
	// The drawing must be from the frame just before: one kept in frame 100 serves in 101, which
	// renews it for 102, but a skipped frame or a second call within one frame misses. The
	// snapshot is compared before SameCmds because it proves that the commands read there exist.
	if (kept && frame == g.FrameCount - 1 && key.size() == size && memcmp(key.data(), keyData, size) == 0 &&
		memcmp(&taken, &start, sizeof(Start)) == 0 && memcmp(style.data(), &g.Style, sizeof(ImGuiStyle)) == 0 &&
		SameCmds(list->CmdBuffer.Data + firstCmd, before)) {
		Append(list->VtxBuffer, vtx);
		Append(list->IdxBuffer, idx);
		// The block may have extended commands that were there before it, so up to two are cut off
		// and put back in their recorded, extended form. With 5 commands, firstCmd is 3 and
		// commands 3 and 4 are replaced.
		list->CmdBuffer.resize(firstCmd);
		Append(list->CmdBuffer, cmds);
		// The appends may have moved the buffers, so the write pointers are set anew to their
		// ends, where the next widget goes on drawing.
		list->_VtxWritePtr = list->VtxBuffer.Data + list->VtxBuffer.Size;
		list->_IdxWritePtr = list->IdxBuffer.Data + list->IdxBuffer.Size;
		list->_VtxCurrentIdx = end.vtxCurrentIdx;
		list->_CmdHeader = end.header;
		ImGuiWindowTempData &dc = window->DC;
		dc.CursorPos = end.cursorPos;
		dc.CursorPosPrevLine = end.cursorPosPrevLine;
		dc.CursorMaxPos = end.cursorMaxPos;
		dc.IdealMaxPos = end.idealMaxPos;
		dc.CurrLineSize = end.currLineSize;
		dc.PrevLineSize = end.prevLineSize;
		dc.CurrLineTextBaseOffset = end.currLineTextBaseOffset;
		dc.PrevLineTextBaseOffset = end.prevLineTextBaseOffset;
		dc.NavLayersActiveMaskNext = end.navLayersNext;
		dc.TreeJumpToParentOnPopMask = end.treeJumpMask;
		// Queries about the last item made after the block then get the same answer as after the
		// real widgets.
		g.LastItemData = end.lastItem;
		if (end.navItem) {
			// What submitting the focused item tells navigation.
			g.NavLayer = end.navLayer;
			g.NavFocusScopeId = end.navFocusScope;
			g.NavIdIsAlive = true;
			window->NavRectRel[end.navLayer] = end.navRect;
		}
		frame = g.FrameCount;
		replays++;
		allReplays++;
		return true;
	}
	// Dropped before the key is overwritten: if Record then refuses the block, no old drawing can
	// be matched with the new key.
	kept = false;
	key.assign(static_cast<const unsigned char *>(keyData), static_cast<const unsigned char *>(keyData) + size);
	// Two commands are kept because ImGui may drop an empty last command and continue the one
	// before it. With 5 commands this gives 3, with one it gives 0.
	takenFirstCmd = list->CmdBuffer.Size > 2 ? list->CmdBuffer.Size - 2 : 0;
	takenBefore.assign(list->CmdBuffer.Data + takenFirstCmd, list->CmdBuffer.Data + list->CmdBuffer.Size);
	takenStyle.assign(reinterpret_cast<const unsigned char *>(&g.Style),
					  reinterpret_cast<const unsigned char *>(&g.Style) + sizeof(ImGuiStyle));
	// Quiet has let only a zero id through, so Record in effect demands that the block hovered
	// nothing.
	takenHovered = g.HoveredId;
	takenScrollTarget = window->ScrollTarget;
	recording = true;
	return false;
}

// Does nothing unless the Replay before it armed a recording. Every early return leaves kept
// false, so the next frame submits the widgets and tries again.
void zxImGuiReplay::Record() {
	if (!recording) {
		return;
	}
	recording = false;
	ImGuiContext &g = *GImGui;
	ImGuiWindow *window = g.CurrentWindow;
	// The counts taken at the start apply to that one draw list only.
	if (window != taken.window || window->DrawList != taken.list) {
		return;
	}
	ImDrawList *list = window->DrawList;
	Start now;
	TakeStart(now);
	// The block must give back every stack as it found it, and leave nothing under way that a
	// replay would not repeat: no request, no popup, no scrolling, no hovered or active item.
	const bool balanced = memcmp(&now.given, &taken.given, sizeof(Start::Given)) == 0;
	// The style bytes are compared as well, because a direct write to the style leaves its stacks
	// balanced.
	const bool settled = g.ActiveId == 0 && g.HoveredId == takenHovered && !g.NavAnyRequest && !g.NavMoveSubmitted &&
						 g.NavNextActivateId == 0 && g.OpenPopupStack.Size == 0 && !g.DragDropActive &&
						 !g.LogEnabled && g.NextItemData.Flags == 0 && g.NextWindowData.Flags == 0 &&
						 window->ScrollTarget.x == takenScrollTarget.x &&
						 window->ScrollTarget.y == takenScrollTarget.y && list->_Path.Size == 0 &&
						 memcmp(takenStyle.data(), &g.Style, sizeof(ImGuiStyle)) == 0;
	// A buffer shorter than at the start has no range that is the block's own. A focused item of
	// another window is refused because a replay writes the navigation rectangle into this window.
	if (!balanced || !settled || list->VtxBuffer.Size < taken.vtxCount || list->IdxBuffer.Size < taken.idxCount ||
		list->CmdBuffer.Size < takenFirstCmd || (g.NavIdIsAlive && !taken.navIdIsAlive && g.NavWindow != window)) {
		return;
	}
	start = taken;
	// Swapping hands over the contents without a copy; the old ones left behind are overwritten at
	// the next miss.
	style.swap(takenStyle);
	firstCmd = takenFirstCmd;
	before.swap(takenBefore);
	cmds.assign(list->CmdBuffer.Data + firstCmd, list->CmdBuffer.Data + list->CmdBuffer.Size);
	// Only what the block added is kept: with 40 vertices before it and 64 after, the last 24.
	vtx.assign(list->VtxBuffer.Data + taken.vtxCount, list->VtxBuffer.Data + list->VtxBuffer.Size);
	idx.assign(list->IdxBuffer.Data + taken.idxCount, list->IdxBuffer.Data + list->IdxBuffer.Size);
	const ImGuiWindowTempData &dc = window->DC;
	end.cursorPos = dc.CursorPos;
	end.cursorPosPrevLine = dc.CursorPosPrevLine;
	end.cursorMaxPos = dc.CursorMaxPos;
	end.idealMaxPos = dc.IdealMaxPos;
	end.currLineSize = dc.CurrLineSize;
	end.prevLineSize = dc.PrevLineSize;
	end.currLineTextBaseOffset = dc.CurrLineTextBaseOffset;
	end.prevLineTextBaseOffset = dc.PrevLineTextBaseOffset;
	end.navLayersNext = dc.NavLayersActiveMaskNext;
	end.treeJumpMask = dc.TreeJumpToParentOnPopMask;
	end.lastItem = g.LastItemData;
	end.header = list->_CmdHeader;
	end.vtxCurrentIdx = list->_VtxCurrentIdx;
	// True only if the focused item was submitted inside the block; if it was already alive
	// before, a replay has nothing to report.
	end.navItem = g.NavIdIsAlive && !taken.navIdIsAlive;
	end.navLayer = g.NavLayer;
	end.navFocusScope = g.NavFocusScopeId;
	end.navRect = window->NavRectRel[g.NavLayer];
	frame = g.FrameCount;
	kept = true;
}
