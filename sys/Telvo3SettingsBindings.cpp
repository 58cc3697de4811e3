// The settings menu's "Control Bindings" tab: a key-binding editor over the engine's binding
// table. The rows mirror that table; every change goes to it at once, and the rows follow.
//
// Index: [SECTION] Rows, [SECTION] Key names and lists, [SECTION] Row drawing and selection,
// [SECTION] All bindings window, [SECTION] Popups, [SECTION] The tab.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "framework/CVarSystem.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "framework/KeyInput.h"
#include "sys/ImGuiHooks.h"
#include "sys/ImGuiReplay.h"
#include "sys/KeyNames.h"
#include "sys/Telvo3SettingsMenuLocal.h"

extern zxCVar imgui_numBindingColumns;

namespace hooks = Q8::ImGuiHooks;

namespace Telvo3Settings {

std::vector<BindingEntry> bindingEntries;
int firstObscureEntryIndex = 0;
int selectedRow = -1;
BindingEntrySelectionState selectionState = BESS_NotSelected;
int showAllBindingsMenuRowNum = -1;
bool popupOpened = false;
int rebindKeyNum = -1;
BindingEntry *rebindOtherEntry = nullptr;

namespace {

bool bindingsMenuAlreadyOpen = false;
// The frame the tab was last drawn in: a gap means it was not shown in between.
int bindingsMenuFrame = -1;
ImU32 displayNameBGColor = 0;
bool allBindingsWindowNew = false;
ImVec2 allBindingsButtonMin;
ImVec2 allBindingsButtonMax;
// The navigation flags the bind popup switched off, given back when it ends.
ImGuiConfigFlags savedNavFlags = 0;

// The place a table took when it was last laid out, and what that depended on: a table
// wholly away from the view takes only that place, as its rows would.
struct TableExtent {
	ImVec2 size;
	float rowHeight = -1.0f;
	float rowStep = -1.0f;
	float regionWidth = -1.0f;
	int columns = 0;
};
// By table number; the obscure impulses' table is number 0.
std::vector<TableExtent> tableExtents;
// Counts the rebuilds of the rows, for what is kept by row.
int entriesBuilt = 0;

const ImVec4 RedButtonColor(1.0f, 0.17f, 0.17f, 0.58f);
const ImVec4 RedButtonHoveredColor(1.0f, 0.17f, 0.17f, 1.0f);
const ImVec4 RedButtonActiveColor(1.0f, 0.37f, 0.37f, 1.0f);

const int PAD_BUTTON_SOUTH = K_JOY_BTN_SOUTH;
const int PAD_BUTTON_EAST = K_JOY_BTN_EAST;
const int PAD_BUTTON_NORTH = K_JOY_BTN_NORTH;
const int PAD_BUTTON_START = K_JOY_BTN_START;
// The last key the editor lists and binds; the console key and above never.
const int LAST_BINDABLE_KEY = K_LAST_SCANCODE;

// [SECTION] Rows

struct BindingEntryTemplate {
	const char *command;
	const char *name;
	const char *nameLocStr;
	const char *description;
};

const BindingEntryTemplate movementThroughWeaponsHeading[] = {
	{ nullptr, "Movement", "#str_20211", nullptr },
	{ "_forward", "Forward", "#str_20214", nullptr },
	{ "_back", "Backward", "#str_20215", nullptr },
	{ "_moveLeft", "Move Left", "#str_20216", nullptr },
	{ "_moveRight", "Move Right", "#str_20217", nullptr },
	{ "_moveUp", "Jump", "#str_20218", nullptr },
	{ "_moveDown", "Crouch", "#str_20219", nullptr },
	{ "_strafe", "Strafe", "#str_20220", nullptr },
	{ nullptr, "Combat", "#str_20229", nullptr },
	{ "_attack", "Attack", "#str_20230", nullptr },
	{ "_attackalt", "Alternate Attack", "#str_20231", nullptr },
	{ "_impulse15", "Previous Weapon", "#str_20232", nullptr },
	{ "_impulse14", "Next Weapon", "#str_20233", nullptr },
	{ "_impulse16", "Toggle Light", "#str_20234", nullptr },
	{ "_impulse54", "Aelo Walk", "#str_20235", nullptr },
	{ "_impulse25", "Throw Glunt Grenade", "#str_41185", nullptr },
	{ nullptr, "Look", "#str_20236", nullptr },
	{ "_left", "Turn Left", "#str_20237", nullptr },
	{ "_right", "Turn Right", "#str_20238", nullptr },
	{ "_lookUp", "Look Up", "#str_20239", nullptr },
	{ "_lookDown", "Look Down", "#str_20240", nullptr },
	{ "_mlook", "Mouse Look", "#str_20241", "only really relevant if in_freeLook = 0" },
	{ "_impulse18", "Center View", "#str_20242", nullptr },
	{ "_zoom", "Zoom View", "#str_20243", "Not used by the final game." },
	{ nullptr, "Weapons", "#str_20221", nullptr },
};

const BindingEntryTemplate systemThroughServerBrowser[] = {
	{ nullptr, "System", "#str_20244", nullptr },
	{ "savegame quick", "Quick Save", "#str_20245", nullptr },
	{ "loadgame quick", "Quick Load", "#str_20246", nullptr },
	{ "screenshot", "Screenshot", "#str_20247", nullptr },
	{ nullptr, "MultiNorv", "#str_20135", nullptr },
	{ "clientMessageMode", "Chat", "#str_20249", nullptr },
	{ "clientMessageMode 1", "Team Chat", "#str_20250", nullptr },
	{ "_impulse20", "Switch Teams", "#str_20251", nullptr },
	{ "_impulse22", "Spectate", "#str_20252", nullptr },
	{ "_impulse17", "Ready", "#str_20253", nullptr },
	{ "_impulse28", "Vote Yes", "#str_20254", nullptr },
	{ "_impulse29", "Vote No", "#str_20255", nullptr },
	{ "_impulse19", "Score Board", "#str_20256", nullptr },
	{ nullptr, "Other", "#str_20213", nullptr },
	{ "telvo3Settings", "Advanced settings menu", nullptr, nullptr },
	{ "serverBrowser", "Server Browser", nullptr, nullptr },
};

void AppendRow(const char *command, const char *label, const char *description) {
	BindingEntry entry;
	entry.command = command != nullptr ? command : "";
	entry.displayName = label;
	entry.displayName.StripTrailingWhitespace();
	entry.description = description;
	bindingEntries.push_back(entry);
}

template<int N>
void AppendRows(const BindingEntryTemplate (&rows)[N]) {
	for (const BindingEntryTemplate &t : rows) {
		AppendRow(t.command, hooks::GetLocalizedString(t.nameLocStr, t.name), t.description);
	}
}

const zxDict *EntityDefDict(const char *name) {
	const zxDecl *decl = declManager != nullptr ? declManager->FindType(DECL_ENTITYDEF, name, false) : nullptr;
	return decl != nullptr ? &static_cast<const zxDeclEntityDef *>(decl)->dict : nullptr;
}

void AppendWeaponRows() {
	const zxDict *player = EntityDefDict("player_dako");
	const zxDict *playerMp = EntityDefDict("player_dako_mp");
	for (int slot = 0; slot <= 13; slot++) {
		const char *key = va("def_weapon%d", slot);
		zxStr weapon = player != nullptr ? player->GetString(key) : "";
		if (weapon.IsEmpty() && playerMp != nullptr) {
			weapon = playerMp->GetString(key);
		}
		if (weapon.IsEmpty()) {
			continue;
		}
		const zxDict *def = EntityDefDict(weapon.c_str());
		if (def == nullptr) {
			continue;
		}
		zxStr label = weapon;
		const char *weaponName = nullptr;
		if (def->GetString("weaponname", "", &weaponName)) {
			label = zxStr::Cmpn(weaponName, "#str_", 5) == 0 ? hooks::GetLocalizedString(weaponName, weapon.c_str())
															  : weaponName;
		}
		AppendRow(va("_impulse%d", slot), label.c_str(), nullptr);
	}
}

bool HasImpulseRow(int n) {
	static const int impulses[] = { 14, 15, 16, 17, 18, 19, 20, 22, 25, 28, 29, 54 };
	for (int i : impulses) {
		if (i == n) {
			return true;
		}
	}
	return false;
}

// The selection and the rebind request point into the rows: they go with the old list.
void ResetSelection() {
	selectedRow = -1;
	selectionState = BESS_NotSelected;
	popupOpened = false;
	rebindKeyNum = -1;
	rebindOtherEntry = nullptr;
	showAllBindingsMenuRowNum = -1;
	if (ImGui::GetCurrentContext() != nullptr && savedNavFlags != 0) {
		ImGui::GetIO().ConfigFlags |= savedNavFlags;
		savedNavFlags = 0;
		hooks::SetKeyBindMode(false);
	}
}

} // namespace

void BoundKey::Set(int key) {
	keyNum = key;
	keyName = GetKeyName(key, true);
	internalKeyName = GetKeyName(key, false);
}

void BoundKey::Clear() {
	keyNum = -1;
	keyName.Clear();
	internalKeyName.Clear();
}

void InitBindingEntries() {
	bindingEntries.clear();
	tableExtents.clear();
	entriesBuilt++;
	bindingsMenuAlreadyOpen = false;
	ResetSelection();
	bindingEntries.reserve(100);
	AppendRows(movementThroughWeaponsHeading);
	AppendWeaponRows();
	AppendRows(systemThroughServerBrowser);
	firstObscureEntryIndex = static_cast<int>(bindingEntries.size());
	for (int n = 0; n < 64; n++) {
		if (!HasImpulseRow(n)) {
			const char *command = va("_impulse%d", n);
			AppendRow(command, command, nullptr);
		}
	}
}

// [SECTION] Key names and lists

const char *GetKeyName(int keyNum, bool localized) {
	if (keyNum <= 0) {
		return "<none>";
	}
	if (keyNum >= 'a' && keyNum <= 'z') {
		static char letter[2];
		letter[0] = static_cast<char>(keyNum - 'a' + 'A');
		letter[1] = '\0';
		return letter;
	}
	if (keyNum >= K_FIRST_SCANCODE && keyNum <= K_LAST_SCANCODE) {
		const char *name = localized ? Sys_GetLocalizedScancodeNameUTF8(keyNum) : Sys_GetScancodeName(keyNum);
		if (name != nullptr) {
			return name;
		}
	}
	return zxKeyInput::KeyNumToString(keyNum, localized);
}

namespace {

bool ListedKey(int key) {
	return key >= 1 && key <= LAST_BINDABLE_KEY && key != K_ESCAPE && key != PAD_BUTTON_START;
}

BindingEntry *RowListing(int key, const BindingEntry *except) {
	for (BindingEntry &entry : bindingEntries) {
		if (&entry == except) {
			continue;
		}
		for (const BoundKey &bk : entry.bindings) {
			if (bk.keyNum == key) {
				return &entry;
			}
		}
	}
	return nullptr;
}

int NumColumns() {
	const int n = imgui_numBindingColumns.GetInteger();
	return n < 1 ? 1 : (n > 10 ? 10 : n);
}

} // namespace

void UpdateKeyBindingsInEntries() {
	for (BindingEntry &entry : bindingEntries) {
		entry.bindings.clear();
	}
	for (int key = 1; key <= LAST_BINDABLE_KEY; key++) {
		if (!ListedKey(key)) {
			continue;
		}
		const char *binding = zxKeyInput::GetBinding(key);
		if (binding == nullptr || binding[0] == '\0') {
			continue;
		}
		for (BindingEntry &entry : bindingEntries) {
			if (!entry.IsHeading() && entry.command.Icmp(binding) == 0) {
				entry.bindings.emplace_back(key);
				break;
			}
		}
	}
}

void BindingEntry::CompactBindings() {
	std::vector<BoundKey> kept;
	for (const BoundKey &bk : bindings) {
		if (bk.keyNum != -1) {
			kept.push_back(bk);
		}
	}
	bindings.swap(kept);
}

void BindingEntry::Bind(int key) {
	zxKeyInput::SetBinding(key, command.c_str());
}

void BindingEntry::Unbind(int key) {
	zxKeyInput::SetBinding(key, "");
}

void BindingEntry::RemoveKeyBinding(int index) {
	if (index < 0 || index >= static_cast<int>(bindings.size())) {
		return;
	}
	if (bindings[index].keyNum != -1) {
		Unbind(bindings[index].keyNum);
	}
	bindings.erase(bindings.begin() + index);
}

void BindingEntry::AddKeyBinding(int key) {
	Bind(key);
	const int count = static_cast<int>(bindings.size());
	if (selectedBinding >= 0 && selectedBinding < count) {
		BoundKey &slot = bindings[selectedBinding];
		if (slot.keyNum != -1 && slot.keyNum != key) {
			Unbind(slot.keyNum);
		}
		slot.Set(key);
		return;
	}
	if (selectedBinding >= count) {
		bindings.resize(selectedBinding);
		bindings.emplace_back(key);
		return;
	}
	for (int i = 0; i < count; i++) {
		if (bindings[i].keyNum == -1) {
			bindings[i].Set(key);
			selectedBinding = i;
			return;
		}
	}
	const int columns = NumColumns();
	if (selectedBinding == BIND_APPEND || count < columns) {
		bindings.emplace_back(key);
		selectedBinding = count;
		return;
	}
	const int at = columns - 1 < count ? columns - 1 : count;
	bindings.insert(bindings.begin() + at, BoundKey(key));
	selectedBinding = at;
}

// [SECTION] Row drawing and selection

namespace {

bool KeyPressed(ImGuiKey key) {
	return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false);
}

// The gamepad's upper face button pressed since the last frame, from the engine's key state.
bool PadNorthPressed() {
	static int frame = -1;
	static bool wasDown = false;
	static bool pressed = false;
	const int now = ImGui::GetFrameCount();
	if (frame != now) {
		frame = now;
		const bool down = zxKeyInput::IsDown(PAD_BUTTON_NORTH);
		pressed = down && !wasDown;
		wasDown = down;
	}
	return pressed;
}

const char *JoyName(int key) {
	const char *name = Sys_GetLocalizedJoyKeyName(key);
	return name != nullptr ? name : zxKeyInput::KeyNumToString(key, true);
}

// "%s or %s" of the right face button and the start button.
zxStr CancelButtonNames() {
	zxStr names = JoyName(PAD_BUTTON_EAST);
	names += " or ";
	names += Q8_GetGamepadStartButtonName();
	return names;
}

// A key cell's label: the key's name, its identifier the column ("%s###%d"), without the
// formatting the many cells of a frame would otherwise cost.
const char *CellLabel(const char *name, int column) {
	static char label[128];
	const size_t room = sizeof(label) - 8;
	size_t n = strlen(name);
	n = n < room ? n : room;
	memcpy(label, name, n);
	memcpy(label + n, "###", 3);
	n += 3;
	if (column >= 10) {
		label[n++] = static_cast<char>('0' + column / 10);
	}
	label[n++] = static_cast<char>('0' + column % 10);
	label[n] = '\0';
	return label;
}

} // namespace

void BindingEntry::UpdateSelectionState(int cell, BindingEntrySelectionState &state) {
	const bool selectedCell = selectedBinding == cell;
	if (state >= BESS_WantBind) {
		if (selectedCell) {
			ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, ImGui::GetColorU32(ImGuiCol_HeaderHovered));
		}
		return;
	}
	if (ImGui::IsItemFocused()) {
		selectedBinding = cell;
		if (IsConfirmKeyPressed()) {
			state = BESS_WantBind;
		} else if (KeyPressed(ImGuiKey_Delete) || KeyPressed(ImGuiKey_Backspace) || PadNorthPressed()) {
			if (cell == BIND_ALL && bindings.empty()) {
				hooks::ShowWarningOverlay("No keys are bound to this command, so there's nothing to unbind");
				state = BESS_Selected;
			} else if (cell != BIND_ALL &&
					   (cell < 0 || cell >= static_cast<int>(bindings.size()) || bindings[cell].keyNum == -1)) {
				hooks::ShowWarningOverlay("No bound key selected for unbind");
				state = BESS_Selected;
			} else {
				state = BESS_WantClear;
			}
		} else if (state == BESS_NotSelected) {
			state = BESS_Selected;
		}
	} else if (selectedCell && state == BESS_Selected) {
		state = BESS_NotSelected;
	}
	if (ImGui::IsItemHovered()) {
		if (cell == BIND_ALL) {
			ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, ImGui::GetColorU32(ImGuiCol_HeaderActive));
		}
		if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
			state = BESS_WantBind;
			selectedBinding = cell;
		}
	}
	if (state != BESS_NotSelected && selectedBinding == cell) {
		const ImU32 colour = ImGui::GetColorU32(ImGuiCol_HeaderHovered);
		ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, colour);
		if (cell == BIND_ALL) {
			ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, colour);
		}
	}
}

// [SECTION] Drawings traced once

namespace {

// Everything a drawing of Dear ImGui reads besides its place: every visible row draws the
// "++" button and its label in every frame, and they come out the same each time, the
// button's rounded, anti-aliased outline being the dearest part.
struct DrawState {
	// Pointers first: no padding, so that states compare as bytes.
	const ImDrawListSharedData *data = nullptr;
	const ImFont *font = nullptr;
	ImTextureID texture = nullptr;
	// A button's label, one of the few fixed ones.
	const char *label = nullptr;
	ImVec2 size;
	ImVec2 fraction;
	ImU32 fill = 0;
	// The style's border, border shadow and text colours and its alpha.
	ImVec4 colours[3];
	float alpha = 0.0f;
	float rounding = 0.0f;
	float borderSize = 0.0f;
	float fringeScale = 0.0f;
	ImDrawListFlags flags = 0;
	ImVec2 whitePixel;
	ImVec4 lineUv;
	float segmentError = 0.0f;
	float fontSize = 0.0f;
	ImVec2 padding;
	ImVec2 align;
};
static_assert(sizeof(DrawState) == 4 * sizeof(void *) + 34 * sizeof(float), "a state without padding");

// Equal bytes, stricter than equal values (-0 and 0 differ): at worst a drawing is traced again.
bool operator==(const DrawState &a, const DrawState &b) {
	return memcmp(&a, &b, sizeof(DrawState)) == 0;
}

float Fraction(float v) {
	return v - ImFloor(v);
}

// The state for a drawing of that size at that place in the frame colour.
DrawState CurrentDrawState(const ImVec2 &at, const ImVec2 &size, ImU32 fill) {
	ImGuiContext &g = *ImGui::GetCurrentContext();
	const ImDrawList *list = g.CurrentWindow->DrawList;
	const ImGuiStyle &style = g.Style;
	DrawState state;
	state.size = size;
	state.fraction = ImVec2(Fraction(at.x), Fraction(at.y));
	state.fill = fill;
	state.colours[0] = style.Colors[ImGuiCol_Border];
	state.colours[1] = style.Colors[ImGuiCol_BorderShadow];
	state.colours[2] = style.Colors[ImGuiCol_Text];
	state.alpha = style.Alpha;
	state.rounding = style.FrameRounding;
	state.borderSize = style.FrameBorderSize;
	state.fringeScale = list->_FringeScale;
	state.flags = list->Flags;
	state.data = list->_Data;
	state.whitePixel = list->_Data->TexUvWhitePixel;
	const int lineWidth = static_cast<int>(style.FrameBorderSize);
	if (list->_Data->TexUvLines != nullptr && lineWidth >= 0 && lineWidth <= IM_DRAWLIST_TEX_LINES_WIDTH_MAX) {
		state.lineUv = list->_Data->TexUvLines[lineWidth];
	}
	state.segmentError = list->_Data->CircleSegmentMaxError;
	state.font = g.Font;
	state.fontSize = g.FontSize;
	state.texture = list->_CmdHeader.TextureId;
	state.padding = style.FramePadding;
	state.align = style.ButtonTextAlign;
	return state;
}

// What a drawing added to a draw list, placed at the fraction of a pixel of its state.
struct TracedDrawing {
	DrawState state;
	bool traced = false;
	std::vector<ImDrawVert> vtx;
	std::vector<ImDrawIdx> idx;
	// Its glyphs from this vertex on, four vertices each; across, where it was traced, the
	// leftmost of their right sides and the rightmost of their left sides.
	int textFrom = 0;
	float rightsFrom = 0.0f;
	float leftsTo = 0.0f;
};

// Whether Dear ImGui would draw every glyph of the traced drawing moved by dx, its text line
// lying within the box's height (single lines of the font's size), with a pixel to spare for
// the rounding of a moved drawing: it leaves out the glyphs wholly beside the draw list's
// clip rectangle and the lines wholly above or below it.
bool AllGlyphsDrawn(const TracedDrawing &drawing, float dx, const ImRect &bb) {
	const ImVec4 &clip = ImGui::GetCurrentWindow()->DrawList->_CmdHeader.ClipRect;
	const float line = ImGui::GetCurrentContext()->FontSize;
	return drawing.rightsFrom + dx >= clip.x + 1.0f && drawing.leftsTo + dx <= clip.z - 1.0f &&
		   bb.Min.y + line >= clip.y + 1.0f && bb.Max.y - line <= clip.w - 1.0f;
}

// Traces what draw(at) adds to the window's draw list, at the state's fraction of a pixel,
// without logging it.
template<typename Draw>
void Trace(TracedDrawing &drawing, const DrawState &state, const Draw &draw) {
	ImGuiContext &g = *ImGui::GetCurrentContext();
	ImGuiWindow *window = g.CurrentWindow;
	ImDrawList *list = window->DrawList;
	ImDrawList scratch(list->_Data);
	scratch._ResetForNewFrame();
	scratch.Flags = list->Flags;
	scratch._FringeScale = list->_FringeScale;
	scratch.PushTextureID(state.texture);
	scratch.PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f));
	const bool logging = g.LogEnabled;
	g.LogEnabled = false;
	window->DrawList = &scratch;
	drawing.textFrom = 0;
	draw(state.fraction);
	window->DrawList = list;
	g.LogEnabled = logging;
	drawing.state = state;
	drawing.traced = true;
	drawing.vtx.assign(scratch.VtxBuffer.begin(), scratch.VtxBuffer.end());
	drawing.idx.assign(scratch.IdxBuffer.begin(), scratch.IdxBuffer.end());
	const int count = static_cast<int>(drawing.vtx.size());
	drawing.rightsFrom = 1e30f;
	drawing.leftsTo = -1e30f;
	if ((count - drawing.textFrom) % 4 != 0) {
		// Not glyphs alone: never taken as drawn whole.
		drawing.rightsFrom = -1e30f;
		drawing.leftsTo = 1e30f;
	}
	for (int i = drawing.textFrom; i + 4 <= count; i += 4) {
		float left = drawing.vtx[i].pos.x;
		float right = left;
		for (int k = 1; k < 4; k++) {
			const float x = drawing.vtx[i + k].pos.x;
			left = x < left ? x : left;
			right = x > right ? x : right;
		}
		drawing.rightsFrom = right < drawing.rightsFrom ? right : drawing.rightsFrom;
		drawing.leftsTo = left > drawing.leftsTo ? left : drawing.leftsTo;
	}
}

// Appends the vertices and the indexes, counted from the first vertex, to the draw list;
// returns the first vertex written.
ImDrawVert *AddDrawing(ImDrawList *list, const std::vector<ImDrawVert> &vtx, const std::vector<ImDrawIdx> &idx) {
	const int vtxCount = static_cast<int>(vtx.size());
	const int idxCount = static_cast<int>(idx.size());
	list->PrimReserve(idxCount, vtxCount);
	// Copied whole: a vertex by its fields is several times dearer.
	ImDrawVert *__restrict vtxTo = list->_VtxWritePtr;
	if (vtxCount > 0) {
		memcpy(vtxTo, vtx.data(), sizeof(ImDrawVert) * static_cast<size_t>(vtxCount));
	}
	const ImDrawIdx base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
	const ImDrawIdx *__restrict idxFrom = idx.data();
	ImDrawIdx *__restrict idxTo = list->_IdxWritePtr;
	for (int i = 0; i < idxCount; i++) {
		idxTo[i] = static_cast<ImDrawIdx>(base + idxFrom[i]);
	}
	list->_VtxWritePtr += vtxCount;
	list->_IdxWritePtr += idxCount;
	list->_VtxCurrentIdx += vtxCount;
	return vtxTo;
}

// Adds the traced drawing to the window's draw list, moved to the place.
void AddTraced(const TracedDrawing &drawing, const ImVec2 &at) {
	ImDrawVert *vtxTo = AddDrawing(ImGui::GetCurrentWindow()->DrawList, drawing.vtx, drawing.idx);
	const int vtxCount = static_cast<int>(drawing.vtx.size());
	const float dx = at.x - drawing.state.fraction.x;
	const float dy = at.y - drawing.state.fraction.y;
#ifdef __SSE2__
	// A place is two floats: moved as one.
	const __m128 d = _mm_setr_ps(dx, dy, 0.0f, 0.0f);
	for (int i = 0; i < vtxCount; i++) {
		__m128i *place = reinterpret_cast<__m128i *>(&vtxTo[i].pos);
		_mm_storel_epi64(place, _mm_castps_si128(_mm_add_ps(_mm_castsi128_ps(_mm_loadl_epi64(place)), d)));
	}
#else
	for (int i = 0; i < vtxCount; i++) {
		vtxTo[i].pos.x += dx;
		vtxTo[i].pos.y += dy;
	}
#endif
}

// The few buttons a frame draws: the style's colours, the red ones, hovered and held.
TracedDrawing buttonDrawings[6];
int nextButtonDrawing = 0;

// What RenderFrame and RenderTextClipped would add for the button; the log gets the text
// as they would give it.
void RenderButton(const ImRect &bb, ImU32 fill, const char *label, const ImVec2 &labelSize) {
	const ImGuiStyle &style = ImGui::GetStyle();
	DrawState state = CurrentDrawState(bb.Min, bb.GetSize(), fill);
	state.label = label;
	TracedDrawing *drawing = nullptr;
	for (TracedDrawing &d : buttonDrawings) {
		if (d.traced && d.state == state) {
			drawing = &d;
			break;
		}
	}
	if (drawing == nullptr) {
		drawing = &buttonDrawings[nextButtonDrawing];
		nextButtonDrawing = (nextButtonDrawing + 1) % IM_ARRAYSIZE(buttonDrawings);
		Trace(*drawing, state, [&](const ImVec2 &at) {
			const ImVec2 max(at.x + state.size.x, at.y + state.size.y);
			ImGui::RenderFrame(at, max, fill, true, style.FrameRounding);
			drawing->textFrom = ImGui::GetWindowDrawList()->VtxBuffer.Size;
			const ImRect clip(at, max);
			ImGui::RenderTextClipped(ImVec2(at.x + style.FramePadding.x, at.y + style.FramePadding.y),
									 ImVec2(max.x - style.FramePadding.x, max.y - style.FramePadding.y), label,
									 nullptr, &labelSize, style.ButtonTextAlign, &clip);
		});
	}
	if (!AllGlyphsDrawn(*drawing, bb.Min.x - state.fraction.x, bb)) {
		ImGui::RenderFrame(bb.Min, bb.Max, fill, true, style.FrameRounding);
		if (ImGui::GetCurrentContext()->LogEnabled) {
			ImGui::LogSetNextTextDecoration("[", "]");
		}
		ImGui::RenderTextClipped(ImVec2(bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y),
								 ImVec2(bb.Max.x - style.FramePadding.x, bb.Max.y - style.FramePadding.y), label,
								 nullptr, &labelSize, style.ButtonTextAlign, &bb);
		return;
	}
	AddTraced(*drawing, bb.Min);
	if (ImGui::GetCurrentContext()->LogEnabled) {
		const ImVec2 textMin(bb.Min.x + style.FramePadding.x, bb.Min.y + style.FramePadding.y);
		ImGui::LogSetNextTextDecoration("[", "]");
		ImGui::LogRenderedText(&textMin, label, label + strlen(label));
	}
}

// The rows' labels, by row, of the rows as built then.
std::vector<TracedDrawing> labelDrawings;
int labelsOfBuild = -1;

// The most key columns a row shows.
const int MAX_COLUMNS = 10;

// The rows' identifiers and the identifiers they were made under, by row of the rows as
// built then: PushID of the command, without hashing it in every frame. With them the
// identifiers of the row's items under it: the command cell's, the key cells' (a key cell's
// label differs only before its "###"), the "++" button's.
struct RowId {
	ImGuiID seed = 0;
	ImGuiID id = 0;
	bool made = false;
	ImGuiID command = 0;
	ImGuiID cells[MAX_COLUMNS] = {};
	ImGuiID showAll = 0;
};
std::vector<RowId> rowIds;
int rowIdsOfBuild = -1;

// The row's identifiers, null when the row has none kept.
const RowId *PushRowID(int row, const char *command) {
	if (rowIdsOfBuild != entriesBuilt) {
		rowIds.assign(bindingEntries.size(), RowId());
		rowIdsOfBuild = entriesBuilt;
	}
	if (row < 0 || row >= static_cast<int>(rowIds.size())) {
		ImGui::PushID(command);
		return nullptr;
	}
	ImGuiWindow *window = ImGui::GetCurrentWindow();
	RowId &r = rowIds[row];
	const ImGuiID seed = window->IDStack.back();
	if (!r.made || r.seed != seed) {
		r.id = window->GetIDNoKeepAlive(command);
		r.seed = seed;
		r.made = true;
		r.command = ImHashStr("##cmd", 0, r.id);
		for (int c = 0; c < MAX_COLUMNS; c++) {
			r.cells[c] = ImHashStr(CellLabel("", c), 0, r.id);
		}
		r.showAll = ImHashStr("++", 0, r.id);
	}
	ImGui::PushOverrideID(r.id);
	return &r;
}

// The identifier kept for an item of the row, or 0 when its items are not directly under it.
ImGuiID RowItemID(const RowId *ids, ImGuiID id) {
	return ids != nullptr && ImGui::GetCurrentWindow()->IDStack.back() == ids->id ? id : 0;
}

// GetID of the label, or the identifier it is known to give, kept alive as GetID keeps it.
ImGuiID ItemID(ImGuiWindow *window, const char *label, ImGuiID known) {
	if (known == 0) {
		return window->GetID(label);
	}
	ImGui::KeepAliveID(known);
	if (ImGui::GetCurrentContext()->DebugHookIdInfo == known) {
		ImGui::DebugHookIdInfo(known, ImGuiDataType_String, label, nullptr);
	}
	return known;
}

// TextUnformatted of the text, its glyphs placed once for the text, font and colour.
void TracedText(TracedDrawing &drawing, const char *text) {
	ImGuiContext &g = *ImGui::GetCurrentContext();
	ImGuiWindow *window = g.CurrentWindow;
	if (window->SkipItems) {
		return;
	}
	// Wrapped text lays out otherwise.
	if (window->DC.TextWrapPos >= 0.0f) {
		ImGui::TextUnformatted(text);
		return;
	}
	const ImVec2 pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
	DrawState state = CurrentDrawState(pos, drawing.state.size, 0);
	state.label = text;
	if (!drawing.traced || state.font != drawing.state.font || state.fontSize != drawing.state.fontSize ||
		state.label != drawing.state.label) {
		state.size = ImGui::CalcTextSize(text, nullptr, false, 0.0f);
	}
	const ImRect bb(pos, ImVec2(pos.x + state.size.x, pos.y + state.size.y));
	ImGui::ItemSize(state.size, 0.0f);
	if (!ImGui::ItemAdd(bb, 0)) {
		return;
	}
	if (!drawing.traced || !(drawing.state == state)) {
		Trace(drawing, state, [&](const ImVec2 &at) { ImGui::RenderText(at, text, nullptr, false); });
	}
	if (!AllGlyphsDrawn(drawing, pos.x - state.fraction.x, bb)) {
		ImGui::RenderText(pos, text, nullptr, false);
		return;
	}
	AddTraced(drawing, pos);
	if (g.LogEnabled) {
		ImGui::LogRenderedText(&bb.Min, text, text + strlen(text));
	}
}

} // namespace

void RowLabel(int row, const char *text) {
	if (labelsOfBuild != entriesBuilt) {
		labelDrawings.assign(bindingEntries.size(), TracedDrawing());
		labelsOfBuild = entriesBuilt;
	}
	if (row < 0 || row >= static_cast<int>(labelDrawings.size())) {
		ImGui::TextUnformatted(text);
		return;
	}
	TracedText(labelDrawings[row], text);
}

namespace {

// A fixed label's size, measured again when the font changes.
struct FixedLabel {
	const char *text;
	const ImFont *font = nullptr;
	float fontSize = 0.0f;
	ImVec2 size;

	explicit FixedLabel(const char *t) : text(t) {}
	const ImVec2 &Size() {
		const ImGuiContext &g = *ImGui::GetCurrentContext();
		if (font != g.Font || fontSize != g.FontSize) {
			size = ImGui::CalcTextSize(text, nullptr, true);
			font = g.Font;
			fontSize = g.FontSize;
		}
		return size;
	}
};

// ButtonEx of one of the few fixed labels in the given button, hovered and active colours,
// drawn through RenderButton.
bool TracedButton(const char *label, const ImVec2 &sizeArg, ImGuiButtonFlags flags, const ImVec4 *colours,
				  const ImVec2 &labelSize, ImGuiID knownId) {
	ImGuiWindow *window = ImGui::GetCurrentWindow();
	if (window->SkipItems) {
		return false;
	}
	ImGuiContext &g = *ImGui::GetCurrentContext();
	const ImGuiStyle &style = g.Style;
	const ImGuiID id = ItemID(window, label, knownId);
	const ImVec2 size = ImGui::CalcItemSize(sizeArg, labelSize.x + style.FramePadding.x * 2.0f,
											labelSize.y + style.FramePadding.y * 2.0f);
	const ImVec2 pos = window->DC.CursorPos;
	const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
	ImGui::ItemSize(size, style.FramePadding.y);
	if (!ImGui::ItemAdd(bb, id)) {
		return false;
	}
	if ((g.LastItemData.InFlags & ImGuiItemFlags_ButtonRepeat) != 0) {
		flags |= ImGuiButtonFlags_Repeat;
	}
	bool hovered = false;
	bool held = false;
	const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, flags);
	const ImU32 fill = ImGui::GetColorU32(colours[held && hovered ? 2 : (hovered ? 1 : 0)]);
	ImGui::RenderNavHighlight(bb, id);
	RenderButton(bb, fill, label, labelSize);
	return pressed;
}

} // namespace

bool ShowAllButton(const ImVec4 *colours, ImGuiID knownId) {
	static FixedLabel label("++");
	if (ImGui::GetCurrentContext()->CurrentWindow->SkipItems) {
		return false;
	}
	return TracedButton(label.text, ImVec2(0.0f, 0.0f), ImGuiButtonFlags_None, colours, label.Size(), knownId);
}

bool StepInputInt(const char *label, int *v) {
	ImGuiContext &g = *ImGui::GetCurrentContext();
	ImGuiWindow *window = g.CurrentWindow;
	if (window->SkipItems) {
		return false;
	}
	ImGuiStyle &style = g.Style;
	char buf[64];
	ImGui::DataTypeFormatString(buf, IM_ARRAYSIZE(buf), ImGuiDataType_S32, v, "%d");
	const ImGuiInputTextFlags flags =
		ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_NoMarkEdited;
	const int step = 1;
	const int stepFast = 100;
	bool changed = false;
	const float buttonSize = ImGui::GetFrameHeight();
	ImGui::BeginGroup();
	ImGui::PushID(label);
	ImGui::SetNextItemWidth(ImMax(1.0f, ImGui::CalcItemWidth() - (buttonSize + style.ItemInnerSpacing.x) * 2.0f));
	// PushID of the label and "" give the identifier the input has as a whole.
	if (ImGui::InputText("", buf, IM_ARRAYSIZE(buf), flags)) {
		changed = ImGui::DataTypeApplyOpFromText(buf, g.InputTextState.InitialTextA.Data, ImGuiDataType_S32, v, "%d");
	}
	const ImVec2 padding = style.FramePadding;
	style.FramePadding.x = style.FramePadding.y;
	const ImGuiButtonFlags buttonFlags = ImGuiButtonFlags_Repeat | ImGuiButtonFlags_DontClosePopups;
	const ImVec4 colours[3] = { style.Colors[ImGuiCol_Button], style.Colors[ImGuiCol_ButtonHovered],
								style.Colors[ImGuiCol_ButtonActive] };
	static FixedLabel minus("-");
	static FixedLabel plus("+");
	const int *by = g.IO.KeyCtrl ? &stepFast : &step;
	ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
	if (TracedButton(minus.text, ImVec2(buttonSize, buttonSize), buttonFlags, colours, minus.Size(), 0)) {
		ImGui::DataTypeApplyOp(ImGuiDataType_S32, '-', v, v, by);
		changed = true;
	}
	ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
	if (TracedButton(plus.text, ImVec2(buttonSize, buttonSize), buttonFlags, colours, plus.Size(), 0)) {
		ImGui::DataTypeApplyOp(ImGuiDataType_S32, '+', v, v, by);
		changed = true;
	}
	const char *labelEnd = ImGui::FindRenderedTextEnd(label);
	if (label != labelEnd) {
		ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
		static TracedDrawing labelDrawing;
		if (*labelEnd == '\0') {
			TracedText(labelDrawing, label);
		} else {
			ImGui::TextEx(label, labelEnd);
		}
	}
	style.FramePadding = padding;
	ImGui::PopID();
	ImGui::EndGroup();
	if (changed) {
		ImGui::MarkItemEdited(g.LastItemData.ID);
	}
	return changed;
}

bool CellSelectable(const char *label, bool selected, int flags, ImGuiID knownId) {
	if ((flags & ~ImGuiSelectableFlags_AllowItemOverlap) != 0) {
		return ImGui::Selectable(label, selected, flags);
	}
	ImGuiContext &g = *ImGui::GetCurrentContext();
	ImGuiWindow *window = g.CurrentWindow;
	if (window->SkipItems) {
		return false;
	}
	const ImGuiStyle &style = g.Style;
	const ImGuiID id = ItemID(window, label, knownId);
	// Most cells show no key: their label is only an identifier.
	const char *textEnd = ImGui::FindRenderedTextEnd(label);
	const bool shown = textEnd != label;
	const ImVec2 labelSize = shown ? ImGui::CalcTextSize(label, textEnd, false) : ImVec2(0.0f, g.FontSize);
	const ImVec2 pos(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
	ImGui::ItemSize(labelSize, 0.0f);
	// The box fills the cell's width and the spacing around it; the text keeps its place.
	const float width = window->WorkRect.Max.x - pos.x;
	const ImVec2 textMax(pos.x + (labelSize.x > width ? labelSize.x : width), pos.y + labelSize.y);
	const float spacingL = IM_FLOOR(style.ItemSpacing.x * 0.5f);
	const float spacingU = IM_FLOOR(style.ItemSpacing.y * 0.5f);
	const ImRect bb(pos.x - spacingL, pos.y - spacingU, textMax.x + (style.ItemSpacing.x - spacingL),
					textMax.y + (style.ItemSpacing.y - spacingU));
	if (!ImGui::ItemAdd(bb, id)) {
		return false;
	}
	const bool overlap = (flags & ImGuiSelectableFlags_AllowItemOverlap) != 0;
	bool hovered = false;
	bool held = false;
	const ImGuiButtonFlags buttonFlags = overlap ? static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_AllowItemOverlap) : 0;
	const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, buttonFlags);
	if (pressed) {
		// A click moves the navigation here, so keys go on from it.
		if (!g.NavDisableMouseHover && g.NavWindow == window && g.NavLayer == window->DC.NavLayerCurrent) {
			const ImRect rel(bb.Min.x - window->Pos.x, bb.Min.y - window->Pos.y, bb.Max.x - window->Pos.x,
							 bb.Max.y - window->Pos.y);
			ImGui::SetNavID(id, window->DC.NavLayerCurrent, window->DC.NavFocusScopeIdCurrent, rel);
			g.NavDisableHighlight = true;
		}
		ImGui::MarkItemEdited(id);
	}
	if (overlap) {
		ImGui::SetItemAllowOverlap();
	}
	if (hovered || selected) {
		const ImGuiCol colour = held && hovered ? ImGuiCol_HeaderActive : (hovered ? ImGuiCol_HeaderHovered : ImGuiCol_Header);
		ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(colour), false, 0.0f);
	}
	if (id == g.NavId) {
		ImGui::RenderNavHighlight(bb, id, ImGuiNavHighlightFlags_TypeThin | ImGuiNavHighlightFlags_NoRounding);
	}
	if (shown) {
		ImGui::RenderTextClipped(pos, textMax, label, textEnd, &labelSize, style.SelectableTextAlign, &bb);
	}
	if (pressed && (window->Flags & ImGuiWindowFlags_Popup) != 0 &&
		(g.LastItemData.InFlags & ImGuiItemFlags_SelectableDontClosePopup) == 0) {
		ImGui::CloseCurrentPopup();
	}
	return pressed;
}

// [SECTION] The settings window's tabs

namespace {

// What a tab's shape and label are drawn from, besides its label's text: the five tabs are
// drawn in every frame, their rounded, anti-aliased shapes and their labels the same each time.
struct TabState {
	// Four-byte fields first, an even count of them, then the pointers: no padding, so that
	// states compare as bytes.
	ImGuiID id = 0;
	ImU32 fill = 0;
	ImU32 border = 0;
	ImU32 text = 0;
	ImRect bb;
	ImVec4 clip;
	ImVec4 lineUv;
	ImVec2 whitePixel;
	ImVec2 padding;
	ImGuiTabItemFlags flags = 0;
	ImDrawListFlags listFlags = 0;
	float rounding = 0.0f;
	float borderSize = 0.0f;
	float fringeScale = 0.0f;
	float segmentError = 0.0f;
	float fontSize = 0.0f;
	float listFontSize = 0.0f;
	int visible = 0;
	int glyphCount = 0;
	const ImDrawListSharedData *data = nullptr;
	const ImFont *font = nullptr;
	const ImFont *listFont = nullptr;
	const ImFontGlyph *glyphs = nullptr;
	ImTextureID texture = nullptr;
};
static_assert(sizeof(TabState) == 30 * 4 + 5 * sizeof(void *), "a state without padding");

// A tab as Dear ImGui drew it, at its place.
struct TabDrawing {
	TabState state;
	std::string label;
	bool drawn = false;
	std::vector<ImDrawVert> vtx;
	std::vector<ImDrawIdx> idx;
};
// Five tabs, each shown and hidden, with room for a hovered one.
TabDrawing tabDrawings[16];
int nextTabDrawing = 0;

// The tabs' identifiers, by label and the identifier they were made under.
struct TabId {
	std::string label;
	ImGuiID seed = 0;
	ImGuiID id = 0;
};
TabId tabIds[8];
int nextTabId = 0;

ImGuiID TabID(ImGuiWindow *window, const char *label) {
	const ImGuiID seed = window->IDStack.back();
	for (const TabId &t : tabIds) {
		if (t.seed == seed && t.id != 0 && strcmp(t.label.c_str(), label) == 0) {
			return t.id;
		}
	}
	TabId &t = tabIds[nextTabId];
	nextTabId = (nextTabId + 1) % IM_ARRAYSIZE(tabIds);
	t.label = label;
	t.seed = seed;
	t.id = window->GetIDNoKeepAlive(label);
	return t.id;
}

// Whether BeginTabItem may draw the tab as a plain quad to be replaced: the tab was laid out
// in an earlier frame, lies within the bar's scrolling part however its offset is rounded (so
// it gets no clip rectangle of its own), shows its whole label, and is neither hovered nor
// held (which could show its tooltip, drawn in the text colour).
bool MayDrawTabPlainly(const ImGuiContext &g, ImGuiTabBar *bar, const ImDrawList *list, ImGuiID id) {
	if (g.HoveredId == id || g.HoveredIdPreviousFrame == id || g.ActiveId == id || id == 0) {
		return false;
	}
	// Far from the vertex count that would start another draw command.
	if (list->_VtxCurrentIdx > 60000u || (bar->Flags & ImGuiTabBarFlags_DockNode) != 0 ||
		bar->ScrollingAnim != 0.0f || bar->ScrollingTarget != 0.0f) {
		return false;
	}
	const ImGuiTabItem *tab = ImGui::TabBarFindTabByID(bar, id);
	if (tab == nullptr || tab->LastFrameVisible + 1 < g.FrameCount ||
		(tab->Flags & ImGuiTabItemFlags_SectionMask_) != 0 || tab->Width < tab->ContentWidth) {
		return false;
	}
	const float x = bar->BarRect.Min.x + tab->Offset;
	const float floored = bar->BarRect.Min.x + ImFloor(tab->Offset);
	return floored >= bar->ScrollingRectMinX && x >= bar->ScrollingRectMinX &&
		   x + tab->Width <= bar->ScrollingRectMaxX && floored + tab->Width <= bar->ScrollingRectMaxX;
}

// What BeginTabItem draws for a tab without a close button, not logged again.
void DrawTab(ImDrawList *list, const ImRect &bb, ImGuiTabItemFlags flags, ImU32 fill, const ImVec2 &padding,
			 const char *label, ImGuiID id, bool visible) {
	ImGuiContext &g = *ImGui::GetCurrentContext();
	const bool logging = g.LogEnabled;
	g.LogEnabled = false;
	ImGui::TabItemBackground(list, bb, flags, fill);
	ImGui::RenderNavHighlight(bb, id);
	bool closed = false;
	bool clipped = false;
	ImGui::TabItemLabelAndCloseButton(list, bb, flags, padding, label, id, 0, visible, &closed, &clipped);
	g.LogEnabled = logging;
}

} // namespace

bool SettingsTabItem(const char *label) {
	ImGuiContext &g = *ImGui::GetCurrentContext();
	ImGuiWindow *window = g.CurrentWindow;
	ImGuiTabBar *bar = g.CurrentTabBar;
	if (window->SkipItems || bar == nullptr) {
		return ImGui::BeginTabItem(label);
	}
	ImDrawList *list = window->DrawList;
	const ImGuiID id = TabID(window, label);
	if (!MayDrawTabPlainly(g, bar, list, id)) {
		return ImGui::BeginTabItem(label);
	}
	// Dear ImGui's tab in every respect but its drawing: a plain quad in the tab's colour,
	// no border, the label transparent (drawn as nothing).
	ImGuiStyle &style = g.Style;
	const float rounding = style.TabRounding;
	const float borderSize = style.TabBorderSize;
	const float textAlpha = style.Colors[ImGuiCol_Text].w;
	const ImDrawListFlags listFlags = list->Flags;
	style.TabRounding = 0.0f;
	style.TabBorderSize = 0.0f;
	style.Colors[ImGuiCol_Text].w = 0.0f;
	list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
	const int cmd0 = list->CmdBuffer.Size;
	const int vtx0 = list->VtxBuffer.Size;
	const int idx0 = list->IdxBuffer.Size;
	const unsigned int base = list->_VtxCurrentIdx;
	const bool open = ImGui::BeginTabItem(label);
	style.TabRounding = rounding;
	style.TabBorderSize = borderSize;
	style.Colors[ImGuiCol_Text].w = textAlpha;
	list->Flags = listFlags;
	const int vtxCount = list->VtxBuffer.Size - vtx0;
	const int idxCount = list->IdxBuffer.Size - idx0;
	if (vtxCount == 0 && idxCount == 0) {
		return open;
	}
	const ImRect bb = g.LastItemData.Rect;
	const ImDrawVert *quad = list->VtxBuffer.Data + vtx0;
	const ImU32 fill = quad[0].col;
	const ImVec2 white = list->_Data->TexUvWhitePixel;
	if (list->CmdBuffer.Size != cmd0) {
		// Not reached by the checks above: the quad is hidden, the tab drawn after it.
		for (int i = 0; i < vtxCount; i++) {
			list->VtxBuffer[vtx0 + i].col &= ~IM_COL32_A_MASK;
		}
		DrawTab(list, bb, ImGuiTabItemFlags_NoCloseButton, fill, bar->FramePadding, label, id, open);
		return open;
	}
	// Only the quad came out when nothing else lit the tab (a navigation frame, an ellipsis).
	bool onlyQuad = vtxCount == 4 && idxCount == 6 && g.LastItemData.ID == id;
	for (int i = 0; onlyQuad && i < 4; i++) {
		onlyQuad = quad[i].col == fill && quad[i].uv.x == white.x && quad[i].uv.y == white.y;
	}
	// Taken back.
	list->VtxBuffer.Size = vtx0;
	list->IdxBuffer.Size = idx0;
	list->_VtxCurrentIdx = base;
	list->_VtxWritePtr = list->VtxBuffer.Data + vtx0;
	list->_IdxWritePtr = list->IdxBuffer.Data + idx0;
	list->CmdBuffer.back().ElemCount -= static_cast<unsigned int>(idxCount);
	const ImGuiTabItemFlags flags =
		ImGuiTabItemFlags_NoCloseButton |
		((bar->Flags & ImGuiTabBarFlags_NoCloseWithMiddleMouseButton) != 0 ? ImGuiTabItemFlags_NoCloseWithMiddleMouseButton : 0);
	if (!onlyQuad) {
		DrawTab(list, bb, flags, fill, bar->FramePadding, label, id, open);
		return open;
	}
	TabState state;
	memset(static_cast<void *>(&state), 0, sizeof(state));
	state.id = id;
	state.fill = fill;
	state.border = ImGui::GetColorU32(ImGuiCol_Border);
	state.text = ImGui::GetColorU32(ImGuiCol_Text);
	state.bb = bb;
	state.clip = list->_CmdHeader.ClipRect;
	const int lineWidth = static_cast<int>(style.TabBorderSize);
	if (list->_Data->TexUvLines != nullptr && lineWidth >= 0 && lineWidth <= IM_DRAWLIST_TEX_LINES_WIDTH_MAX) {
		state.lineUv = list->_Data->TexUvLines[lineWidth];
	}
	state.whitePixel = white;
	state.padding = bar->FramePadding;
	state.flags = flags;
	state.listFlags = list->Flags;
	state.rounding = style.TabRounding;
	state.borderSize = style.TabBorderSize;
	state.fringeScale = list->_FringeScale;
	state.segmentError = list->_Data->CircleSegmentMaxError;
	state.fontSize = g.FontSize;
	state.listFontSize = list->_Data->FontSize;
	state.visible = open ? 1 : 0;
	state.data = list->_Data;
	state.font = g.Font;
	state.listFont = list->_Data->Font;
	if (g.Font != nullptr) {
		state.glyphCount = g.Font->Glyphs.Size;
		state.glyphs = g.Font->Glyphs.Data;
	}
	state.texture = list->_CmdHeader.TextureId;
	for (const TabDrawing &d : tabDrawings) {
		if (d.drawn && memcmp(&d.state, &state, sizeof(TabState)) == 0 && strcmp(d.label.c_str(), label) == 0) {
			AddDrawing(list, d.vtx, d.idx);
			return open;
		}
	}
	const int traceVtx0 = list->VtxBuffer.Size;
	const int traceIdx0 = list->IdxBuffer.Size;
	const int traceCmd0 = list->CmdBuffer.Size;
	const unsigned int traceBase = list->_VtxCurrentIdx;
	DrawTab(list, bb, flags, fill, bar->FramePadding, label, id, open);
	// Kept when all of it went to one draw command.
	if (list->CmdBuffer.Size == traceCmd0 && list->_VtxCurrentIdx - traceBase == static_cast<unsigned int>(list->VtxBuffer.Size - traceVtx0)) {
		TabDrawing &d = tabDrawings[nextTabDrawing];
		nextTabDrawing = (nextTabDrawing + 1) % IM_ARRAYSIZE(tabDrawings);
		d.state = state;
		d.label = label;
		d.drawn = true;
		d.vtx.assign(list->VtxBuffer.begin() + traceVtx0, list->VtxBuffer.end());
		d.idx.resize(static_cast<size_t>(list->IdxBuffer.Size - traceIdx0));
		for (size_t i = 0; i < d.idx.size(); i++) {
			d.idx[i] = static_cast<ImDrawIdx>(list->IdxBuffer[traceIdx0 + static_cast<int>(i)] - traceBase);
		}
	}
	return open;
}

BindingEntrySelectionState BindingEntry::Draw(int row, BindingEntrySelectionState state) {
	const RowId *ids = PushRowID(row, command.c_str());
	ImGui::TableNextRow(ImGuiTableRowFlags_None, ImGui::GetFrameHeightWithSpacing());
	const ImGuiStyle &style = ImGui::GetStyle();

	ImGui::TableSetColumnIndex(0);
	ImGui::AlignTextToFramePadding();
	ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, displayNameBGColor);
	const float labelX = ImGui::GetCursorScreenPos().x;
	CellSelectable("##cmd", false, ImGuiSelectableFlags_AllowItemOverlap, RowItemID(ids, ids != nullptr ? ids->command : 0));
	UpdateSelectionState(BIND_ALL, state);
	// The label lies over the selectable, which fills the cell.
	ImGui::SameLine();
	ImGui::SetCursorScreenPos(ImVec2(labelX, ImGui::GetCursorScreenPos().y));
	RowLabel(row, displayName.c_str());
	hooks::AddTooltip(command.c_str());
	hooks::AddDescrTooltip(description);

	const int columns = NumColumns();
	for (int c = 0; c < columns; c++) {
		ImGui::TableSetColumnIndex(c + 1);
		const ImGuiID cellId = RowItemID(ids, ids != nullptr && c < MAX_COLUMNS ? ids->cells[c] : 0);
		if (c >= static_cast<int>(bindings.size()) || bindings[c].keyNum == -1) {
			CellSelectable(CellLabel("", c), false, ImGuiSelectableFlags_None, cellId);
		} else {
			CellSelectable(CellLabel(bindings[c].keyName.c_str(), c), false, ImGuiSelectableFlags_None, cellId);
			hooks::AddTooltip(bindings[c].internalKeyName.c_str());
		}
		UpdateSelectionState(c, state);
	}

	ImGui::TableSetColumnIndex(columns + 1);
	const bool windowOpen = showAllBindingsMenuRowNum == row;
	const bool more = static_cast<int>(bindings.size()) > columns;
	ImVec4 colours[3] = { style.Colors[ImGuiCol_Button], style.Colors[ImGuiCol_ButtonHovered],
						  style.Colors[ImGuiCol_ButtonActive] };
	if (more) {
		colours[0] = windowOpen ? RedButtonHoveredColor : RedButtonColor;
		colours[1] = windowOpen ? RedButtonColor : RedButtonHoveredColor;
		colours[2] = RedButtonActiveColor;
	} else if (windowOpen) {
		colours[0] = style.Colors[ImGuiCol_ButtonHovered];
		colours[1] = style.Colors[ImGuiCol_Button];
	}
	const bool clicked = ShowAllButton(colours, RowItemID(ids, ids != nullptr ? ids->showAll : 0));
	// Formatted only when it shows: every visible row draws this button in every frame.
	if (ImGui::IsItemHovered()) {
		hooks::AddTooltip(more ? va("There are additional bindings for %s.\nClick here to show all its bindings.",
									displayName.c_str())
							   : va("Show all bindings for %s in a list", displayName.c_str()));
	}
	if (clicked) {
		showAllBindingsMenuRowNum = windowOpen ? -1 : row;
		CompactBindings();
		allBindingsWindowNew = !windowOpen;
	}
	if (ImGui::IsItemFocused()) {
		state = BESS_NotSelected;
	}
	allBindingsButtonMin = ImGui::GetItemRectMin();
	allBindingsButtonMax = ImGui::GetItemRectMax();

	if (showAllBindingsMenuRowNum == row) {
		const bool newlyOpened = allBindingsWindowNew;
		allBindingsWindowNew = false;
		DrawAllBindingsWindow(state, newlyOpened);
	}
	ImGui::PopID();
	if (state == BESS_NotSelected) {
		selectedBinding = BIND_NONE;
	}
	return state;
}

// [SECTION] All bindings window

namespace {

// A red button with the tooltip; true when clicked.
bool RedButton(const char *label, const char *tooltip) {
	ImGui::PushStyleColor(ImGuiCol_Button, RedButtonColor);
	ImGui::PushStyleColor(ImGuiCol_ButtonHovered, RedButtonHoveredColor);
	ImGui::PushStyleColor(ImGuiCol_ButtonActive, RedButtonActiveColor);
	const bool clicked = ImGui::Button(label);
	ImGui::PopStyleColor(3);
	hooks::AddTooltip(tooltip);
	return clicked;
}

void AlignRight(float width) {
	const float x = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width;
	if (x > ImGui::GetCursorPosX()) {
		ImGui::SetCursorPosX(x);
	}
}

} // namespace

void BindingEntry::DrawAllBindingsWindow(BindingEntrySelectionState &state, bool newlyOpened) {
	const ImGuiStyle &style = ImGui::GetStyle();
	const float fontSize = ImGui::GetFontSize();
	const char *title = va("All keys bound to %s###allBindingsWindow", displayName.c_str());
	const ImVec2 titleSize = ImGui::CalcTextSize(va("All keys bound to %s", displayName.c_str()));
	const ImGuiViewport *viewport = ImGui::GetMainViewport();
	ImGui::SetNextWindowSizeConstraints(ImVec2(titleSize.x + 2.0f * fontSize, ImGui::GetFrameHeight()),
										ImVec2(viewport->WorkSize.x, 0.9f * viewport->WorkSize.y));
	if (newlyOpened) {
		ImGui::SetNextWindowPos(ImVec2(allBindingsButtonMax.x + style.ItemInnerSpacing.x, allBindingsButtonMin.y));
		ImGui::SetNextWindowFocus();
	}
	bool open = true;
	const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
								   ImGuiWindowFlags_NoSavedSettings;
	ImGui::SetNextWindowBgAlpha(1.0f);
	if (ImGui::Begin(title, &open, flags)) {
		const char *label = displayName.c_str();
		if (!bindings.empty() && ImGui::BeginTable("AllBindingsForCommand", 2, ImGuiTableFlags_RowBg)) {
			ImGui::TableSetupColumn("command", ImGuiTableColumnFlags_WidthStretch);
			ImGui::TableSetupColumn("buttons", ImGuiTableColumnFlags_WidthFixed);
			ImGui::TableNextRow();
			ImGui::TableSetColumnIndex(0);
			if (RedButton("Unbind all", va("Remove all keybindings for %s", label))) {
				state = BESS_WantClear;
				selectedBinding = BIND_ALL;
			}
			ImGui::TableSetColumnIndex(1);
			AlignRight(ImGui::CalcTextSize("(?)").x);
			ImGui::TextDisabled("(?)");
			if (ImGui::IsItemHovered()) {
				ImGui::BeginTooltip();
				ImGui::PushTextWrapPos(fontSize * 35.0f);
				ImGui::Text("You can close this window with Escape (or %s) or by clicking the little (x) button or by "
							"clicking the [++] button again.",
							CancelButtonNames().c_str());
				ImGui::PopTextWrapPos();
				ImGui::EndTooltip();
			}
			ImGui::Indent(fontSize * 0.5f);
			for (int i = 0; i < static_cast<int>(bindings.size()); i++) {
				ImGui::PushID(i);
				ImGui::TableNextRow();
				ImGui::TableSetColumnIndex(0);
				if (selectedBinding == BIND_ALL) {
					ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, ImGui::GetColorU32(ImGuiCol_HeaderHovered));
				}
				const BoundKey &bk = bindings[i];
				if (bk.keyNum == -1) {
					ImGui::TableSetColumnIndex(1);
					if (ImGui::Button("Bind")) {
						state = BESS_WantBind;
						selectedBinding = i;
					}
					hooks::AddTooltip(va("Set a keybinding for %s", label));
				} else {
					ImGui::AlignTextToFramePadding();
					ImGui::TextUnformatted(bk.keyName.c_str());
					hooks::AddTooltip(bk.internalKeyName.c_str());
					ImGui::TableSetColumnIndex(1);
					if (ImGui::Button("Rebind")) {
						state = BESS_WantBind;
						selectedBinding = i;
					}
					hooks::AddTooltip(va("Unbind '%s' and bind another key to %s", bk.keyName.c_str(), label));
					ImGui::SameLine(0.0f, fontSize * 0.5f);
					if (ImGui::Button("Unbind")) {
						state = BESS_WantClear;
						selectedBinding = i;
					}
					hooks::AddTooltip(va("Unbind key '%s' from %s", bk.keyName.c_str(), label));
				}
				ImGui::PopID();
			}
			ImGui::Unindent(fontSize * 0.5f);
			ImGui::EndTable();
		}
		const bool none = bindings.empty();
		const char *bindLabel = none ? "Bind a key" : "Bind another key";
		AlignRight(ImGui::CalcTextSize(bindLabel).x + 2.0f * style.FramePadding.x);
		if (ImGui::Button(bindLabel)) {
			state = BESS_WantBind;
			selectedBinding = BIND_APPEND;
		}
		hooks::AddTooltip(va("Add %s keybinding for %s", none ? "a" : "another", label));

		// Kept wholly on the screen, beside the button that opened it.
		ImGuiWindow *window = ImGui::GetCurrentWindow();
		const ImRect work(viewport->WorkPos,
						  ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y));
		const ImRect rect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
		if (!newlyOpened && !work.Contains(rect)) {
			ImGuiDir dir = ImGuiDir_Right;
			ImRect avoid(allBindingsButtonMin, allBindingsButtonMax);
			avoid.Expand(style.ItemInnerSpacing);
			const ImVec2 place = ImGui::FindBestWindowPosForPopupEx(window->Pos, window->Size, &dir, work, avoid,
																	ImGuiPopupPositionPolicy_Default);
			const float dx = place.x - window->Pos.x;
			const float dy = place.y - window->Pos.y;
			if (dx * dx + dy * dy > 4.0f) {
				ImGui::SetWindowPos(place);
			}
		}
		if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && IsCancelKeyPressed()) {
			open = false;
		}
	}
	ImGui::End();
	if (!open) {
		showAllBindingsMenuRowNum = -1;
		CompactBindings();
	}
}

// [SECTION] Popups

namespace {

float PopupButtonWidth() {
	return ImGui::CalcTextSize("Ok or Cancel ???").x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// "Ok" and "Cancel" centred with a font size between them; okFocused tells whether "Ok" has
// the navigation focus.
void OkCancelButtons(bool newlyOpened, bool *ok, bool *cancel, bool *okFocused) {
	const float width = PopupButtonWidth();
	const float gap = ImGui::GetFontSize();
	const float x = (ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowContentRegionMin().x - 2.0f * width - gap) * 0.5f;
	if (x > ImGui::GetCursorPosX()) {
		ImGui::SetCursorPosX(x);
	}
	*ok = ImGui::Button("Ok", ImVec2(width, 0.0f));
	if (newlyOpened) {
		ImGui::SetItemDefaultFocus();
	}
	*okFocused = ImGui::IsItemFocused();
	ImGui::SameLine(0.0f, gap);
	*cancel = ImGui::Button("Cancel", ImVec2(width, 0.0f));
}

// Enter confirms unless another item than "Ok" has the navigation focus.
bool Confirmed(bool newlyOpened, bool ok, bool okFocused) {
	return ok || (!newlyOpened && (okFocused || !ImGui::IsAnyItemFocused()) && IsConfirmKeyPressed());
}

void EndKeyCapture() {
	if (savedNavFlags != 0) {
		ImGui::GetIO().ConfigFlags |= savedNavFlags;
		savedNavFlags = 0;
	}
	hooks::SetKeyBindMode(false);
}

} // namespace

BindingEntrySelectionState BindingEntry::HandlePopup(BindingEntrySelectionState state) {
	const char *popupName = nullptr;
	switch (state) {
	case BESS_WantClear:
		if (selectedBinding == BIND_ALL && !bindings.empty()) {
			popupName = "Unbind keys";
		} else if (selectedBinding >= 0 && selectedBinding < static_cast<int>(bindings.size()) &&
				   bindings[selectedBinding].keyNum != -1) {
			popupName = "Unbind key";
		} else {
			return BESS_Selected;
		}
		break;
	case BESS_WantBind:
		popupName = "Bind key";
		break;
	case BESS_WantRebind:
		popupName = "Confirm rebinding key";
		break;
	default:
		return state;
	}
	const bool newlyOpened = !popupOpened;
	if (newlyOpened) {
		ImGui::OpenPopup(popupName);
		popupOpened = true;
	}
	ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
	ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4.0f);
	BindingEntrySelectionState result = state;
	if (state == BESS_WantBind) {
		result = HandleBindPopup(popupName, newlyOpened);
	} else if (state == BESS_WantRebind) {
		result = HandleRebindPopup(popupName, newlyOpened);
	} else {
		result = HandleClearPopup(popupName, newlyOpened);
	}
	ImGui::PopStyleVar();
	return result;
}

BindingEntrySelectionState BindingEntry::HandleBindPopup(const char *popupName, bool newlyOpened) {
	if (!ImGui::BeginPopupModal(popupName, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		// Closed from outside (the menu went away): the request is dropped.
		EndKeyCapture();
		return BESS_Selected;
	}
	ImGuiIO &io = ImGui::GetIO();
	if (newlyOpened) {
		hooks::SetKeyBindMode(true);
		savedNavFlags = io.ConfigFlags & (ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
		io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
	}
	const char *label = displayName.c_str();
	if (selectedBinding >= 0 && selectedBinding < static_cast<int>(bindings.size()) &&
		bindings[selectedBinding].keyNum != -1) {
		ImGui::Text("Press a key or button to replace '%s' binding to %s", bindings[selectedBinding].keyName.c_str(),
					label);
	} else {
		ImGui::Text("Press a key or button to bind to %s", label);
	}
	ImGui::TextUnformatted("To bind a mouse button, click it in the following field");
	const float windowWidth = ImGui::GetWindowWidth();
	ImGui::SetCursorPosX(0.1f * windowWidth);
	ImGui::Button("###clickField", ImVec2(0.8f * windowWidth, 4.0f * ImGui::GetTextLineHeightWithSpacing()));
	const bool fieldHovered = ImGui::IsItemHovered();
	ImGui::Text("... or press Escape (or %s) to cancel.", Q8_GetGamepadStartButtonName());
	const float width = PopupButtonWidth();
	const float x = (ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowContentRegionMin().x - width) * 0.5f;
	if (x > ImGui::GetCursorPosX()) {
		ImGui::SetCursorPosX(x);
	}
	const bool cancel = ImGui::Button("Cancel", ImVec2(width, 0.0f));

	BindingEntrySelectionState result = BESS_WantBind;
	if (cancel || zxKeyInput::IsDown(K_ESCAPE) || zxKeyInput::IsDown(PAD_BUTTON_START)) {
		ImGui::CloseCurrentPopup();
		EndKeyCapture();
		result = BESS_Selected;
	} else if (!newlyOpened) {
		int key = -1;
		for (int k = 1; k <= LAST_BINDABLE_KEY && key == -1; k++) {
			if (!ListedKey(k) || (k >= K_MOUSE1 && k <= K_MOUSE3 && !fieldHovered)) {
				continue;
			}
			if (zxKeyInput::IsDown(k)) {
				key = k;
			}
		}
		if (key == K_CTRL && zxKeyInput::IsDown(K_RIGHT_CTRL)) {
			key = K_RIGHT_CTRL;
		} else if (key == K_SHIFT && zxKeyInput::IsDown(K_RIGHT_SHIFT)) {
			key = K_RIGHT_SHIFT;
		}
		if (key != -1) {
			EndKeyCapture();
			const char *binding = zxKeyInput::GetBinding(key);
			if (binding != nullptr && binding[0] != '\0') {
				BindingEntry *other = RowListing(key, nullptr);
				if (other == this) {
					hooks::ShowWarningOverlay(va("Key '%s' is already bound to this command (%s)!",
												 GetKeyName(key, true), label));
					result = BESS_Selected;
				} else {
					rebindOtherEntry = other;
					rebindKeyNum = key;
					result = BESS_WantRebind;
				}
			} else {
				AddKeyBinding(key);
				result = BESS_Selected;
			}
			ImGui::CloseCurrentPopup();
		}
	}
	ImGui::EndPopup();
	return result;
}

BindingEntrySelectionState BindingEntry::HandleRebindPopup(const char *popupName, bool newlyOpened) {
	if (!ImGui::BeginPopupModal(popupName, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		rebindKeyNum = -1;
		rebindOtherEntry = nullptr;
		return BESS_Selected;
	}
	const char *label = displayName.c_str();
	const zxStr keyName = GetKeyName(rebindKeyNum, true);
	if (rebindOtherEntry != nullptr) {
		ImGui::Text("Key '%s' is already bound to command %s !\nBind to %s instead?", keyName.c_str(),
					rebindOtherEntry->displayName.c_str(), label);
	} else {
		const char *current = zxKeyInput::GetBinding(rebindKeyNum);
		ImGui::Text("Key '%s' is already bound to command '%s'\n (not handled by this menu)!\nBind to %s instead?",
					keyName.c_str(), current != nullptr ? current : "", label);
	}
	ImGui::Text("Press Enter (or %s) to confirm,\nor Escape (or %s) to cancel.", JoyName(PAD_BUTTON_SOUTH),
				CancelButtonNames().c_str());
	bool ok = false, cancel = false, okFocused = false;
	OkCancelButtons(newlyOpened, &ok, &cancel, &okFocused);
	BindingEntrySelectionState result = BESS_WantRebind;
	if (Confirmed(newlyOpened, ok, okFocused)) {
		if (rebindOtherEntry != nullptr) {
			std::vector<BoundKey> &other = rebindOtherEntry->bindings;
			for (size_t i = 0; i < other.size(); i++) {
				if (other[i].keyNum == rebindKeyNum) {
					rebindOtherEntry->RemoveKeyBinding(static_cast<int>(i));
					break;
				}
			}
		}
		AddKeyBinding(rebindKeyNum);
		result = BESS_Selected;
	} else if (cancel || IsCancelKeyPressed()) {
		result = BESS_Selected;
	}
	if (result != BESS_WantRebind) {
		rebindKeyNum = -1;
		rebindOtherEntry = nullptr;
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
	return result;
}

BindingEntrySelectionState BindingEntry::HandleClearPopup(const char *popupName, bool newlyOpened) {
	if (!ImGui::BeginPopupModal(popupName, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		return BESS_Selected;
	}
	const char *label = displayName.c_str();
	const bool all = selectedBinding == BIND_ALL;
	if (all) {
		ImGui::Text("Clear all keybindings for %s ?", label);
	} else {
		ImGui::Text("Unbind key '%s' from command %s ?", bindings[selectedBinding].keyName.c_str(), label);
	}
	ImGui::Text("Press Enter (or %s) to confirm, or\nEscape (or %s) to cancel.", JoyName(PAD_BUTTON_SOUTH),
				CancelButtonNames().c_str());
	bool ok = false, cancel = false, okFocused = false;
	OkCancelButtons(newlyOpened, &ok, &cancel, &okFocused);
	BindingEntrySelectionState result = BESS_WantClear;
	if (Confirmed(newlyOpened, ok, okFocused)) {
		if (all) {
			for (const BoundKey &bk : bindings) {
				if (bk.keyNum != -1) {
					Unbind(bk.keyNum);
				}
			}
			bindings.clear();
			selectedBinding = 0;
		} else if (selectedBinding == NumColumns() - 1) {
			// The next key moves into view.
			RemoveKeyBinding(selectedBinding);
		} else {
			Unbind(bindings[selectedBinding].keyNum);
			bindings[selectedBinding].Clear();
		}
		result = BESS_Selected;
	} else if (cancel || IsCancelKeyPressed()) {
		result = BESS_Selected;
	}
	if (result != BESS_WantClear) {
		ImGui::CloseCurrentPopup();
	}
	ImGui::EndPopup();
	return result;
}

// [SECTION] The tab

namespace {

// What a frame of the tab measures once for all its tables.
float commandColumnWidth = 0.0f;
float showAllColumnWidth = 0.0f;

const char *const bindingColumnNames[] = { "binding0", "binding1", "binding2", "binding3", "binding4",
										   "binding5", "binding6", "binding7", "binding8", "binding9" };

bool BeginBindingTable(const char *id) {
	const int columns = NumColumns();
	if (!ImGui::BeginTable(id, columns + 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
		return false;
	}
	ImGui::TableSetupScrollFreeze(1, 0);
	ImGui::TableSetupColumn("Command", ImGuiTableColumnFlags_WidthFixed, commandColumnWidth);
	for (int c = 0; c < columns; c++) {
		ImGui::TableSetupColumn(bindingColumnNames[c]);
	}
	ImGui::TableSetupColumn("ShowAll", ImGuiTableColumnFlags_WidthFixed, showAllColumnWidth);
	return true;
}

// The height of a row and the margin around the view within which rows are drawn.
float RowStep() {
	return ImGui::GetFrameHeightWithSpacing() + 2.0f * ImGui::GetStyle().CellPadding.y;
}

// Rows out of the region's view are only laid out, without their cells; while a navigation
// request scores items, the rows one row beyond it are drawn too, so that the arrow keys find
// them. The selected row and the row with the all-bindings window are always drawn.
bool RowNearView(int row) {
	if (row == selectedRow || row == showAllBindingsMenuRowNum) {
		return true;
	}
	const ImGuiTable *table = ImGui::GetCurrentTable();
	const ImRect &clip = ImGui::GetCurrentWindow()->InnerClipRect;
	const float height = RowStep();
	const float top = table->RowPosY2;
	if (ImGui::GetCurrentContext()->NavAnyRequest) {
		return top < clip.Max.y + height && top + 2.0f * height > clip.Min.y;
	}
	return top < clip.Max.y && top + height > clip.Min.y;
}

// The height a drawn row takes: its least height, or its cells of a frame's height in
// their padding when they are taller. A row only laid out takes the same.
float DrawnRowHeight() {
	const float least = ImGui::GetFrameHeightWithSpacing();
	const float cells = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().CellPadding.y;
	return least > cells ? least : cells;
}

void DrawRow(int row) {
	if (!RowNearView(row)) {
		ImGui::TableNextRow(ImGuiTableRowFlags_None, DrawnRowHeight());
		return;
	}
	BindingEntry &entry = bindingEntries[row];
	const BindingEntrySelectionState state = entry.Draw(row, row == selectedRow ? selectionState : BESS_NotSelected);
	if (state != BESS_NotSelected) {
		selectedRow = row;
		selectionState = state;
	} else if (row == selectedRow) {
		selectedRow = -1;
	}
}

// Draws the rows first to end - 1 in the table; false when Dear ImGui refused the table.
bool DrawBindingTable(const char *id, int tableNum, int first, int end) {
	if (static_cast<int>(tableExtents.size()) <= tableNum) {
		tableExtents.resize(tableNum + 1);
	}
	TableExtent &extent = tableExtents[tableNum];
	const float rowHeight = ImGui::GetFrameHeightWithSpacing();
	const float rowStep = RowStep();
	const float regionWidth = ImGui::GetContentRegionAvail().x;
	const int columns = NumColumns();
	const bool held = (selectedRow >= first && selectedRow < end) ||
					  (showAllBindingsMenuRowNum >= first && showAllBindingsMenuRowNum < end);
	if (!held && extent.rowHeight == rowHeight && extent.rowStep == rowStep && extent.regionWidth == regionWidth &&
		extent.columns == columns) {
		// Skipped only when its first and last rows would be, as RowNearView has it.
		const ImRect &clip = ImGui::GetCurrentWindow()->InnerClipRect;
		const float top = ImGui::GetCursorScreenPos().y;
		const float lastTop = top + extent.size.y - DrawnRowHeight();
		if (top >= clip.Max.y + rowStep || lastTop + 2.0f * rowStep <= clip.Min.y) {
			ImGui::Dummy(extent.size);
			return true;
		}
	}
	if (!BeginBindingTable(id)) {
		return false;
	}
	for (int row = first; row < end; row++) {
		DrawRow(row);
	}
	const ImGuiTable *table = ImGui::GetCurrentTable();
	ImGui::EndTable();
	// What the table declared to the region: its height, and its width up to what its columns fit in.
	const float width = table->OuterRect.GetWidth();
	extent.size = ImVec2(width < table->ColumnsAutoFitWidth ? width : table->ColumnsAutoFitWidth,
						 table->OuterRect.GetHeight());
	extent.rowHeight = rowHeight;
	extent.rowStep = rowStep;
	extent.regionWidth = regionWidth;
	extent.columns = columns;
	return true;
}

// "bindTab" and the table's running number.
const char *TableName(int tableNum) {
	static char name[16] = "bindTab";
	int n = 7;
	if (tableNum >= 10) {
		name[n++] = static_cast<char>('0' + tableNum / 10 % 10);
	}
	name[n++] = static_cast<char>('0' + tableNum % 10);
	name[n] = '\0';
	return name;
}

void DrawUsageHelp() {
	const bool open = ImGui::TreeNode("Usage Help");
	if (!open) {
		hooks::AddTooltip("Click to show help text");
		return;
	}
	ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
	ImGui::TextWrapped("Double click a keybinding entry below to bind a (different) key, or select it by clicking it "
					   "once or navigating to it with cursor keys or gamepad and pressing Enter (or %s) to (re)bind it.",
					   JoyName(PAD_BUTTON_SOUTH));
	ImGui::TextWrapped("Remove a key binding (unbind) by selecting it and pressing Backspace or Delete (or %s).",
					   JoyName(PAD_BUTTON_NORTH));
	ImGui::TextWrapped("If you select the first column (with the command name), you can unbind all keybindings for "
					   "that command, or add another keybinding for it without overwriting an existing one.");
	ImGui::TextWrapped("You can unselect the currently selected binding by clicking it again or by pressing Escape "
					   "(or %s).",
					   CancelButtonNames().c_str());
	ImGui::TextWrapped("The [++] button on the right opens (or closes) a window that shows all keys bound to the "
					   "corresponding command (even if it's more than the number of binding columns) and has buttons "
					   "to configure them. It's red when there actually are more key bound than can be shown in the "
					   "columns of this window.");
	ImGui::PopStyleColor();
	ImGui::TreePop();
}

// The column count, the help, the headings and the tables of rows.
void DrawBindingsRegion(const ImGuiStyle &style) {
	ImGui::Spacing();
	int columns = imgui_numBindingColumns.GetInteger();
	ImGui::SetNextItemWidth(
		(ImGui::GetFrameHeight() + style.FramePadding.x + style.ItemInnerSpacing.x) * 2.0f + ImGui::CalcTextSize("10").x);
	if (StepInputInt("Number of Binding columns to show", &columns)) {
		imgui_numBindingColumns.SetInteger(columns < 1 ? 1 : (columns > 10 ? 10 : columns));
	}

	ImVec4 bg = style.Colors[ImGuiCol_TableHeaderBg];
	bg.w *= 0.5f;
	displayNameBGColor = ImGui::GetColorU32(bg);

	DrawUsageHelp();

	ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.0f));
	ImVec4 border = style.Colors[ImGuiCol_TableBorderLight];
	border.w *= 0.5f;
	ImGui::PushStyleColor(ImGuiCol_TableBorderLight, border);

	commandColumnWidth = ImGui::CalcTextSize("Advance Settings Menu").x + 2.0f * style.FramePadding.x;
	showAllColumnWidth = 2.0f * style.FramePadding.x + ImGui::CalcTextSize("++").x;
	int tableNum = 0;
	for (int row = 0; row < firstObscureEntryIndex;) {
		BindingEntry &entry = bindingEntries[row];
		if (entry.IsHeading()) {
			// SeparatorText with the heading's glyphs placed once, as the rows' labels.
			ImGui::Separator();
			RowLabel(row, entry.displayName.c_str());
			hooks::AddDescrTooltip(entry.description);
			row++;
			continue;
		}
		int end = row + 1;
		while (end < firstObscureEntryIndex && !bindingEntries[end].IsHeading()) {
			end++;
		}
		tableNum++;
		// A refused table takes the heading after its rows with it.
		if (!DrawBindingTable(TableName(tableNum), tableNum, row, end) && end < firstObscureEntryIndex) {
			end++;
		}
		row = end;
	}

	ImGui::Spacing();
	const bool obscureOpen = ImGui::CollapsingHeader("Obscure Impulses");
	hooks::AddDescrTooltip(
		"_impulseXY commands that are usually unused, but might be used by some mods, e.g. for additional weapons");
	if (obscureOpen) {
		DrawBindingTable("bindTabObsc", 0, firstObscureEntryIndex, static_cast<int>(bindingEntries.size()));
	}
	ImGui::PopStyleColor();
	ImGui::PopStyleVar();
}

// The tab's region below the popups, drawn again from the last frame while its rows and the
// window stand still and nothing points at them.
zxImGuiReplay bindingsReplay;

// Everything the region shows besides Dear ImGui's own state: the rows with their keys, the
// selection, the columns, the help's button names and the open state of its tree nodes.
const zxImGuiReplayKey &BindingsReplayKey() {
	static zxImGuiReplayKey key;
	key.Clear();
	key.Add(imgui_numBindingColumns.GetInteger());
	key.Add(selectedRow);
	key.Add(selectionState);
	key.Add(showAllBindingsMenuRowNum);
	key.Add(popupOpened);
	key.Add(rebindKeyNum);
	key.Add(firstObscureEntryIndex);
	key.Add(entriesBuilt);
	key.Add(bindingEntries.size());
	for (const BindingEntry &entry : bindingEntries) {
		key.AddText(entry.command.c_str());
		key.AddText(entry.displayName.c_str());
		key.Add(entry.description);
		key.Add(entry.selectedBinding);
		key.Add(entry.bindings.size());
		for (const BoundKey &bound : entry.bindings) {
			key.Add(bound.keyNum);
			key.AddText(bound.keyName.c_str());
		}
	}
	key.AddText(JoyName(PAD_BUTTON_SOUTH));
	key.AddText(JoyName(PAD_BUTTON_NORTH));
	key.AddText(CancelButtonNames().c_str());
	for (const ImGuiStorage::ImGuiStoragePair &pair : ImGui::GetCurrentWindow()->DC.StateStorage->Data) {
		key.Add(pair.key);
		key.Add(pair.val_i);
	}
	return key;
}

} // namespace

void DrawBindingsMenu() {
	const int frame = ImGui::GetFrameCount();
	if (bindingsMenuFrame != frame - 1 && bindingsMenuFrame != frame) {
		bindingsMenuAlreadyOpen = false;
	}
	bindingsMenuFrame = frame;

	BeginTabChild("bindchild");
	if (!bindingsMenuAlreadyOpen) {
		UpdateKeyBindingsInEntries();
		bindingsMenuAlreadyOpen = true;
	}
	const ImGuiStyle &style = ImGui::GetStyle();
	if (!bindingsReplay.Replay(BindingsReplayKey())) {
		DrawBindingsRegion(style);
		bindingsReplay.Record();
	}
	// The popups opened from the tab are not its region: they take the cancel key themselves.
	if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows | ImGuiFocusedFlags_NoPopupHierarchy) &&
		IsCancelKeyPressed()) {
		selectedRow = -1;
		ImGuiContext &g = *ImGui::GetCurrentContext();
		if (g.NavWindow != nullptr) {
			ImGui::SetNavID(0, g.NavLayer, 0, ImRect());
		}
	}

	if (selectionState >= BESS_WantBind && selectedRow >= 0 && selectedRow < static_cast<int>(bindingEntries.size())) {
		const BindingEntrySelectionState state = bindingEntries[selectedRow].HandlePopup(selectionState);
		if (state != selectionState) {
			popupOpened = false;
			selectionState = state;
		}
	}
	ImGui::PopItemWidth();
	ImGui::EndChild();
}

} // namespace Telvo3Settings
