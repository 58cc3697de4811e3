// The editors' shared widgets and dialogs over Dear ImGui 1.86.

#include "tools/imgui/util/ImGui_IdWidgets.h"

#include <cstring>

#include "framework/FileSystem.h"

namespace {

// Draws the editors' text fields, vector drags, toggles and modal or in-place dialogs in immediate
// mode, so what must outlast a frame sits in the caller's variables or in the dialog object. The
// text widgets share one resize callback that lets ImGui write straight into a zxStr, after which
// the string's length is brought back in line. A dialog object is armed by Start, which resets its
// fields, and then drawn each frame by Draw until a button ends it. The popup dialogs open their
// popup by label, so Start and Draw have to run in the same ImGui ID scope. The in-place ones draw
// a child window over a rectangle from the caller and put the layout cursor back afterwards.
const ImVec4 ERROR_RED(1.0f, 0.0f, 0.0f, 1.0f);

// Handles the resize event itself and passes other events to the caller's callback, which
// therefore never sees a resize. ImGui raises those other events only when the caller's own flags
// ask for them.
int InputTextCallback(ImGuiInputTextCallbackData *data) {
	auto *userData = static_cast<ImGui::InputTextCallback_UserData *>(data->UserData);
	if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
		// The text and its terminating zero; ImGui copies the new text in afterwards.
		zxStr *str = userData->Str;
		// Takes the larger of the two sizes: a text of 6 characters with a BufSize of 7 needs 7
		// bytes, zero included.
		const int need = data->BufTextLen + 1 > data->BufSize ? data->BufTextLen + 1 : data->BufSize;
		str->EnsureAlloced(need > 1 ? need : 1, true);
		// Growing may move the storage, so ImGui must be given the new address before it copies
		// the text in.
		data->Buf = &(*str)[0];
		return 0;
	}
	if (userData->ChainCallback != nullptr) {
		// The chained callback expects its own pointer in UserData, not the wrapper's struct.
		data->UserData = userData->ChainCallbackUserData;
		return userData->ChainCallback(data);
	}
	return 0;
}

// ImGui wrote the text into the string's storage behind its back: make the length agree.
void SyncLength(zxStr *str) {
	// The terminating zero decides the real length. If the string still says 3 but the storage
	// holds "abcde", n is 5 and the tail "de" is appended; if it holds "a", the length is cut to
	// 1. At equal lengths the edited characters are already in place.
	const int n = static_cast<int>(strlen(str->c_str()));
	if (n < str->Length()) {
		str->CapLength(n);
	} else if (n > str->Length()) {
		str->Append(str->c_str() + str->Length());
	}
}

// The visible part of a label: the text before "##".
const char *LabelEnd(const char *label) {
	// For "Files##list" this points just behind "Files"; for "##v" it equals label itself, which
	// callers can test to see that nothing is visible.
	const char *end = strstr(label, "##");
	return end != nullptr ? end : label + strlen(label);
}

bool ContainsIgnoringCase(const zxStr &text, const zxStr &part) {
	return part.IsEmpty() || text.Find(part.c_str(), false) >= 0;
}

// The entries holding the typed text (all of them for none); a chosen entry becomes the
// selection and the typed text.
void FilteredListBox(const char *label, const zxList<zxStr> &entries, int &selection, zxStr &typed) {
	// EndListBox may be called only when BeginListBox returned true, hence the early return. The
	// filter never touches selection, so a chosen entry can be hidden by later typing and still be
	// the selected index.
	if (!ImGui::BeginListBox(label)) {
		return;
	}
	for (int i = 0; i < entries.Num(); i++) {
		if (!ContainsIgnoringCase(entries[i], typed)) {
			continue;
		}
		// The index serves as ID, so two entries with the same text remain separate items. It is
		// pushed after the filter's continue, which keeps push and pop paired.
		ImGui::PushID(i);
		const bool selected = selection == i;
		if (ImGui::Selectable(entries[i].c_str(), selected)) {
			selection = i;
			// The filter reads typed on each pass, so the entries after this one are already
			// tested against the new text in the same frame.
			typed = entries[i];
		}
		if (selected) {
			ImGui::SetItemDefaultFocus();
		}
		ImGui::PopID();
	}
	ImGui::EndListBox();
}

// The child window of an in-place dialog, centred in the caller's rectangle.
ImVec2 Centred(const ImVec2 &pos, const ImVec2 &size, const ImVec2 &dialog) {
	// Half of the leftover space goes on each side: a dialog 200 wide in a rectangle at 100 that
	// is 400 wide starts at 200. A dialog larger than the rectangle sticks out equally on both
	// sides.
	return ImVec2(pos.x + (size.x - dialog.x) * 0.5f, pos.y + (size.y - dialog.y) * 0.5f);
}

} // namespace

namespace ImGui {

bool InputTextStr(const char *label, zxStr *str, ImGuiInputTextFlags flags, ImGuiInputTextCallback callback,
				  void *user_data) {
	// Lives on the stack, which is enough because ImGui calls back only during the InputText call
	// below.
	InputTextCallback_UserData cbData = { str, callback, user_data };
	// The size passed is just the text and its zero, so any growth goes through the resize event:
	// "abc" is passed as 4 bytes, and typing one more character asks for 5. The resize flag is
	// added here, so callers need not pass it.
	const bool result = InputText(label, &(*str)[0], static_cast<size_t>(str->Length()) + 1,
								  flags | ImGuiInputTextFlags_CallbackResize, InputTextCallback, &cbData);
	SyncLength(str);
	return result;
}

bool InputTextMultilineStr(const char *label, zxStr *str, const ImVec2 &size, ImGuiInputTextFlags flags,
						   ImGuiInputTextCallback callback, void *user_data) {
	// Same binding as in InputTextStr: the callback grows the string during the call, and
	// SyncLength must follow before anyone reads its length.
	InputTextCallback_UserData cbData = { str, callback, user_data };
	const bool result = InputTextMultiline(label, &(*str)[0], static_cast<size_t>(str->Length()) + 1, size,
										   flags | ImGuiInputTextFlags_CallbackResize, InputTextCallback, &cbData);
	SyncLength(str);
	return result;
}

// Draws three DragFloat fields that share the item width, inside a group, so that a later item
// query such as IsItemHovered covers the whole control. With ignoreLabelWidth the label comes on
// top of that width; without it the fields shrink to make room for the label.
bool DragVec3(const char *label, zxVec3 &v, float v_speed, float v_min, float v_max, const char *display_format,
			  float power, bool ignoreLabelWidth) {
	const ImGuiStyle &style = GetStyle();
	const char *labelEnd = LabelEnd(label);
	BeginGroup();
	PushID(label);
	float width = CalcItemWidth() - 2.0f * style.ItemSpacing.x;
	if (!ignoreLabelWidth) {
		width -= CalcTextSize(label, labelEnd, true).x + style.ItemInnerSpacing.x;
	}
	// Two inner gaps separate three fields. With an item width of 320, ItemSpacing.x 8 and
	// ItemInnerSpacing.x 4, width is 304 and each field gets (304 - 8) / 3, about 98.7. A label 40
	// wide that is not ignored lowers width to 260 and each field to 84.
	const float fieldWidth = (width - 2.0f * style.ItemInnerSpacing.x) / 3.0f;
	// Dear ImGui 1.86 has no power curve: its drag flags refuse the old power value 1.
	const ImGuiSliderFlags dragFlags = power == 1.0f ? 0 : static_cast<ImGuiSliderFlags>(power);
	bool changed = false;
	const char letters[3] = { 'X', 'Y', 'Z' };
	// Drawn every frame: the fields' format is put together once, without printf, and
	// only its letter changes.
	zxStr format = "X: ";
	format += display_format;
	for (int i = 0; i < 3; i++) {
		PushID(i);
		if (i > 0) {
			SameLine(0.0f, style.ItemInnerSpacing.x);
		}
		// Overwrites only the first character, so "X: %.1f" becomes "Y: %.1f" and then "Z: %.1f".
		format[0] = letters[i];
		SetNextItemWidth(fieldWidth);
		// The three fields share the label "##v" and are told apart by the pushed index. The |=
		// has no short circuit, so a change in X does not stop Y and Z from being drawn.
		changed |= DragFloat("##v", &v[i], v_speed, v_min, v_max, format.c_str(), dragFlags);
		PopID();
	}
	if (labelEnd != label) {
		SameLine(0.0f, style.ItemInnerSpacing.x);
		TextUnformatted(label, labelEnd);
	}
	PopID();
	EndGroup();
	return changed;
}

bool DragVec3fitLabel(const char *label, zxVec3 &v, float v_speed, float v_min, float v_max,
					  const char *display_format, float power) {
	return DragVec3(label, v, v_speed, v_min, v_max, display_format, power, false);
}

bool ToggleButton(const char *label, bool *value, const ImVec2 &size) {
	const ImVec4 active = GetStyleColorVec4(ImGuiCol_ButtonActive);
	const ImVec4 light = GetStyleColorVec4(ImGuiCol_TableBorderLight);
	// The colours follow the value as it was before this frame's click, so the flipped state shows
	// from the next frame on. While held down, the button shows the colour of the opposite state.
	PushStyleColor(ImGuiCol_Button, *value ? active : light);
	PushStyleColor(ImGuiCol_ButtonHovered, *value ? active : light);
	PushStyleColor(ImGuiCol_ButtonActive, *value ? light : active);
	const bool clicked = Button(label, size);
	PopStyleColor(3);
	if (clicked) {
		*value = !*value;
	}
	return clicked;
}

// The text field edits *name directly, so Cancel does not bring back the earlier text; a caller
// that needs it must keep a copy. An empty name is accepted as well.
bool InputDialogName(const char *text, const char *label, zxStr *name) {
	bool accepted = false;
	if (BeginPopupModal(label, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		TextUnformatted(text);
		InputTextStr("Name", name);
		if (Button("OK")) {
			accepted = true;
			CloseCurrentPopup();
		}
		SameLine();
		if (Button("Cancel")) {
			CloseCurrentPopup();
		}
		EndPopup();
	}
	return accepted;
}

// Since each call opens the popup, the caller has to stop calling once it has its answer, or the
// box appears again.
bool InputMessageBox(const char *text, const char *label, bool allowCancel) {
	bool accepted = false;
	OpenPopup(label);
	if (BeginPopupModal(label, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		TextUnformatted(text);
		if (Button("OK")) {
			accepted = true;
			CloseCurrentPopup();
		}
		if (allowCancel) {
			SameLine();
			if (Button("Cancel")) {
				CloseCurrentPopup();
			}
		}
		EndPopup();
	}
	return accepted;
}

} // namespace ImGui

namespace ImGuiTools {

void HelpMarker(const char *desc) {
	ImGui::TextDisabled("(?)");
	if (ImGui::IsItemHovered()) {
		ImGui::BeginTooltip();
		// Wraps long help at 35 times the font size, so at size 13 a line breaks at 455 pixels.
		ImGui::PushTextWrapPos(ImGui::GetFontSize() * 35.0f);
		ImGui::TextUnformatted(desc);
		ImGui::PopTextWrapPos();
		ImGui::EndTooltip();
	}
}

// data must point to a zxStrList and index must lie inside it, as neither is checked. The text
// handed out belongs to the list, so the list has to stay unchanged while ImGui uses it.
bool StringListItemGetter(void *data, int index, const char **outText) {
	const zxStrList &list = *static_cast<const zxStrList *>(data);
	*outText = list[index].c_str();
	return true;
}

// [SECTION] Multiple selection

MultiSelectWidget::MultiSelectWidget(const char **names_, int *contentMapping_, int numEntries_)
	: names(names_), contentMapping(contentMapping_), numEntries(numEntries_),
	  selectables(new bool[static_cast<size_t>(numEntries_ > 0 ? numEntries_ : 0)]()) {}

// Only the flag array is owned; names and contentMapping are borrowed and must outlive the widget.
// That ownership is why the class cannot be copied.
MultiSelectWidget::~MultiSelectWidget() {
	delete[] selectables;
}

// An index outside the entries is ignored.
void MultiSelectWidget::Update(int index, bool value) {
	if (index >= 0 && index < numEntries) {
		selectables[index] = value;
	}
}

void MultiSelectWidget::UpdateWithBitFlags(int bits) {
	for (int i = 0; i < numEntries; i++) {
		// One shared bit is enough to select an entry. With the masks of
		// MakePhysicsContentsSelector, bits = 257 selects "solid" (1) and "body" (256) and clears
		// the other three.
		selectables[i] = (bits & contentMapping[i]) != 0;
	}
}

// Selectable flips the entry's flag through the pointer, and the new flag then decides whether its
// mask is set or cleared. Switching off mask 256 in contents 257 leaves 1. Entries that were not
// clicked are not written to *contents, so the flags should be loaded with UpdateWithBitFlags
// first.
bool DoMultiSelect(MultiSelectWidget *widget, int *contents) {
	bool clicked = false;
	for (int i = 0; i < widget->numEntries; i++) {
		if (ImGui::Selectable(widget->names[i], &widget->selectables[i])) {
			clicked = true;
			if (widget->selectables[i]) {
				*contents |= widget->contentMapping[i];
			} else {
				*contents &= ~widget->contentMapping[i];
			}
		}
	}
	return clicked;
}

MultiSelectWidget MakePhysicsContentsSelector() {
	// Static because the widget keeps the pointers after this function returns. The two arrays run
	// in parallel: position i in one belongs to position i in the other.
	static const char *names[] = { "solid", "body", "corpse", "playerclip", "monsterclip" };
	static int bits[] = { 1, 256, 1024, 8, 16 };
	return MultiSelectWidget(names, bits, 5);
}

// [SECTION] Colour picker

ColorPicker::ColorPicker(const char *label_) : label(label_), color(0, 0, 0, 1), oldColor(0, 0, 0, 1) {}

// The argument only colours the button. The popup edits the member color, which is saved here as
// the reference shown beside it in the picker.
bool ColorPicker::Button(const zxVec4 &c) {
	const bool clicked = ImGui::ColorButton(label, ImVec4(c.x, c.y, c.z, c.w));
	if (clicked) {
		oldColor = color;
		ImGui::OpenPopup(label);
	}
	return clicked;
}

bool ColorPicker::Draw() {
	bool accepted = false;
	if (ImGui::BeginPopupModal(label, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		const zxStr pickerId = zxStr::Format("%sPicker", label);
		// Edits color in place in each frame the popup is open, so GetColor follows the user's
		// changes even before OK.
		ImGui::ColorPicker4(pickerId.c_str(), color.ToFloatPtr(), ImGuiColorEditFlags_AlphaBar,
							oldColor.ToFloatPtr());
		if (ImGui::Button("OK")) {
			accepted = true;
			ImGui::CloseCurrentPopup();
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	return accepted;
}

// [SECTION] Declaration dialogs

DeclNewSelect::DeclNewSelect(declType_t declType_, const char *directory_, const char *extension_,
							 const char *label_)
	: declType(declType_), directory(directory_), extension(extension_), label(label_), fileSelection(-1),
	  dp(nullptr), state(DONE) {}

// Fills the list with bare file names and resets the earlier answer, so GetDecl gives null until
// Draw accepts. Each name is copied into a zxStr before the file list is freed.
void DeclNewSelect::Start() {
	files.Clear();
	zxFileList *list = fileSystem->ListFiles(directory, extension, true, true);
	if (list != nullptr) {
		for (int i = 0; i < list->GetNumFiles(); i++) {
			zxStr file = list->GetFile(i);
			file.StripPath();
			file.StripFileExtension();
			files.Append(file);
		}
		fileSystem->FreeFileList(list);
	}
	fileName.Clear();
	name.Clear();
	errorText.Clear();
	fileSelection = -1;
	dp = nullptr;
	state = NAME;
	ImGui::OpenPopup(label);
}

// Pressing OK gathers every failed check into errorText rather than stopping at the first. The
// text is drawn above the fields, so it appears from the next frame on, and the popup stays open
// until a later OK passes or the user cancels.
bool DeclNewSelect::Draw() {
	if (state == DONE || !ImGui::IsPopupOpen(label)) {
		return false;
	}
	bool accepted = false;
	if (ImGui::BeginPopupModal(label, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		if (!errorText.IsEmpty()) {
			ImGui::TextColored(ERROR_RED, "%s", errorText.c_str());
		}
		ImGui::InputTextStr("File Name", &fileName);
		FilteredListBox("Files##prtFileSelect", files, fileSelection, fileName);
		ImGui::InputTextStr("Name", &name);
		if (ImGui::Button("OK")) {
			errorText.Clear();
			if (name.IsEmpty()) {
				errorText = "Please enter a name\n";
			}
			// The file name picks a file inside the declaration folder and nothing beyond it.
			if (fileName.Find("..") >= 0 || fileName.Find('/') >= 0 || fileName.Find('\\') >= 0) {
				errorText += va("File name %s must not hold \"..\" or a path\n", fileName.c_str());
			}
			const zxDecl *existing = declManager->FindType(declType, name.c_str(), false);
			if (existing != nullptr) {
				errorText += va("Decl %s already exists in %s. Please select a different name\n", name.c_str(),
								existing->GetFileName());
			}
			if (errorText.IsEmpty()) {
				// The three parts are joined with nothing in between: "particles/", "fire" and
				// ".prt" give "particles/fire.prt".
				const zxStr path = zxStr(directory) + fileName + extension;
				dp = declManager->CreateNewDecl(declType, name.c_str(), path.c_str());
				state = DONE;
				accepted = true;
				ImGui::CloseCurrentPopup();
			}
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			state = DONE;
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	return accepted;
}

DeclSelect::DeclSelect(declType_t declType_, const char *label_)
	: declType(declType_), label(label_), listSel(-1), dp(nullptr), state(DONE) {}

void DeclSelect::Start(const char *name_) {
	list.Clear();
	const int count = declManager->GetNumDecls(declType);
	for (int i = 0; i < count; i++) {
		const zxDecl *decl = declManager->DeclByIndex(declType, i, false);
		// A missing declaration still takes a slot as an empty string, so an index into list is
		// also the declaration's index.
		list.Append(decl != nullptr ? zxStr(decl->GetName()) : zxStr());
	}
	listSel = -1;
	if (name_ != nullptr) {
		name = name_;
		// Selects the first entry equal to the given name; with no match listSel stays -1 while
		// the name remains in the field. That name also filters the list when the popup first
		// appears.
		for (int i = 0; i < list.Num(); i++) {
			if (list[i] == name) {
				listSel = i;
				break;
			}
		}
	} else {
		name.Clear();
	}
	errorText.Clear();
	dp = nullptr;
	state = NAME;
	ImGui::OpenPopup(label);
}

bool DeclSelect::Draw() {
	if (state == DONE || !ImGui::IsPopupOpen(label)) {
		return false;
	}
	bool accepted = false;
	if (ImGui::BeginPopupModal(label, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
		if (!errorText.IsEmpty()) {
			ImGui::TextColored(ERROR_RED, "%s", errorText.c_str());
		}
		ImGui::InputTextStr("Name", &name);
		FilteredListBox("Decls##prtSystemSelect", list, listSel, name);
		if (ImGui::Button("OK")) {
			errorText.Clear();
			if (name.IsEmpty()) {
				errorText = "Please enter a name or select a decl from the list\n";
			}
			// The name in the field decides, not listSel, so a typed name works without picking a
			// row.
			const zxDecl *found = declManager->FindType(declType, name.c_str(), false);
			if (found == nullptr) {
				errorText += va("Decl %s does not exist. Please select a different decl\n", name.c_str());
			}
			if (errorText.IsEmpty()) {
				dp = found;
				state = DONE;
				accepted = true;
				ImGui::CloseCurrentPopup();
			}
		}
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			state = DONE;
			ImGui::CloseCurrentPopup();
		}
		ImGui::EndPopup();
	}
	return accepted;
}

// [SECTION] In-place dialogs

GoToLineDialog::GoToLineDialog() : numberEdit(0), firstLine(0), lastLine(0), waiting(false), valid(false), focus(false) {}

void GoToLineDialog::Start(int firstLine_, int lastLine_, int line) {
	firstLine = firstLine_;
	lastLine = lastLine_;
	numberEdit = line;
	waiting = true;
	focus = true;
	valid = line >= firstLine && line <= lastLine;
	caption = zxStr::Format("Line number (%d - %d)", firstLine, lastLine);
}

bool GoToLineDialog::Draw(const ImVec2 &pos, const ImVec2 &size) {
	if (!waiting) {
		return false;
	}
	const ImGuiStyle &style = ImGui::GetStyle();
	// Saved and restored so that the overlay does not shift what the caller lays out next.
	const ImVec2 cursor = ImGui::GetCursorPos();
	const ImVec2 dialog(ImGui::CalcTextSize(caption.c_str()).x + 250.0f + style.ItemSpacing.x +
							2.0f * style.WindowPadding.x + 2.0f * style.ChildBorderSize,
						2.0f * ImGui::GetFrameHeight() + style.ItemSpacing.y + 2.0f * style.WindowPadding.y +
							2.0f * style.ChildBorderSize);
	ImGui::SetCursorScreenPos(Centred(pos, size, dialog));
	bool accepted = false;
	if (ImGui::BeginChild("Go To Line", dialog, true)) {
		ImGui::SetNextItemWidth(250.0f);
		// Focus is requested once, right before the field it is meant for; asking in every frame
		// would keep pulling the keyboard back to it.
		if (focus) {
			ImGui::SetKeyboardFocusHere();
			focus = false;
		}
		if (ImGui::InputInt(caption.c_str(), &numberEdit)) {
			valid = numberEdit >= firstLine && numberEdit <= lastLine;
		}
		// An out-of-range number greys out OK, so a true result comes with a line inside the
		// limits.
		ImGui::BeginDisabled(!valid);
		if (ImGui::Button("OK")) {
			waiting = false;
			accepted = true;
		}
		ImGui::EndDisabled();
		ImGui::SameLine();
		if (ImGui::Button("Cancel")) {
			waiting = false;
		}
	}
	// EndChild must be called even when BeginChild returned false, unlike EndPopup and EndListBox.
	ImGui::EndChild();
	ImGui::SetCursorPos(cursor);
	return accepted;
}

FindReplaceDialog::FindReplaceDialog()
	: matchCase(false), matchWhole(false), replacement(false), valid(false), visible(false), focus(false) {}

void FindReplaceDialog::Start(zxStr &selection, bool replacement_) {
	// With nothing selected, the previous search term is kept, so reopening the dialog can
	// continue an earlier search. The replacement text starts empty each time.
	if (!selection.IsEmpty()) {
		find = selection;
	}
	replace.Clear();
	replacement = replacement_;
	visible = true;
	focus = true;
	valid = !find.IsEmpty();
}

// Reduces the button flags to one command, testing replacements first, then close, then the
// searches: replaceNext together with close gives REPLACE_NEXT, and the dialog stays open.
FindReplaceDialog::command_t FindReplaceDialog::Command(bool replaceAll, bool replaceNext, bool close, bool prev,
														bool next) {
	if (replaceAll) {
		return REPLACE_ALL;
	}
	if (replaceNext) {
		return REPLACE_NEXT;
	}
	if (close) {
		return DONE;
	}
	if (prev) {
		return FIND_PREV;
	}
	return next ? FIND_NEXT : NONE;
}

FindReplaceDialog::command_t FindReplaceDialog::Draw(const ImVec2 &pos, const ImVec2 &size) {
	if (!visible) {
		return NONE;
	}
	const ImGuiStyle &style = ImGui::GetStyle();
	const ImVec2 cursor = ImGui::GetCursorPos();
	const float toggleWidth = ImGui::CalcTextSize("Aa").x + 2.0f * style.FramePadding.x;
	const float arrow = ImGui::GetFrameHeight();
	// Sized for the first row: a 250 wide field, two arrows and two toggle-wide buttons with four
	// gaps between them, by three rows in height.
	const ImVec2 dialog(250.0f + 2.0f * arrow + 2.0f * toggleWidth + 4.0f * style.ItemSpacing.x +
							2.0f * style.WindowPadding.x + 2.0f * style.ChildBorderSize,
						3.0f * ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.y + 2.0f * style.WindowPadding.y +
							2.0f * style.ChildBorderSize);
	// Sits in the upper right corner, clear of the scroll bar. In a rectangle at 0 that is 1000
	// wide, a dialog of 382 with ScrollbarSize 14 and ItemSpacing.x 8 starts at 588.
	ImGui::SetCursorScreenPos(ImVec2(pos.x + size.x - dialog.x - style.ScrollbarSize - 2.0f * style.ItemSpacing.x,
									 pos.y + 2.0f * style.ItemSpacing.y));
	bool next = false, prev = false, close = false, replaceNext = false, replaceAll = false;
	if (ImGui::BeginChild("Find/Replace", dialog, true)) {
		// Row 1: the search.
		ImGui::SetNextItemWidth(250.0f);
		if (focus) {
			ImGui::SetKeyboardFocusHere();
			focus = false;
		}
		if (ImGui::InputTextStr("###Find", &find)) {
			valid = !find.IsEmpty();
		}
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("Search term");
		}
		ImGui::BeginDisabled(!valid);
		ImGui::SameLine();
		next = ImGui::ArrowButton("Next", ImGuiDir_Down);
		// Without this flag a disabled button does not count as hovered and would show no tooltip.
		if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
			ImGui::SetTooltip("Find next occurrence");
		}
		ImGui::SameLine();
		prev = ImGui::ArrowButton("Prev", ImGuiDir_Up);
		if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
			ImGui::SetTooltip("Find previous occurrence");
		}
		ImGui::EndDisabled();
		ImGui::SameLine();
		// Flips replacement before the second row reads it, so that row is enabled or disabled in
		// the same frame.
		ImGui::ToggleButton("R", &replacement, ImVec2(toggleWidth, 0));
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("Toggle to switch between find and replace modes");
		}
		ImGui::SameLine();
		close = ImGui::Button("x", ImVec2(toggleWidth, 0));

		// Row 2: the replacement.
		ImGui::BeginDisabled(!replacement);
		ImGui::SetNextItemWidth(250.0f);
		ImGui::InputTextStr("###Replace with", &replace);
		if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
			ImGui::SetTooltip("Replacement term");
		}
		ImGui::SameLine();
		// The ID comes from the part starting at "###", which keeps this button apart from the
		// arrow button whose ID is "Next".
		replaceNext = ImGui::Button("Next###ReplaceNext");
		if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
			ImGui::SetTooltip("Replace Next");
		}
		ImGui::SameLine();
		replaceAll = ImGui::Button("All");
		if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
			ImGui::SetTooltip("Replace All");
		}
		ImGui::EndDisabled();

		// Row 3: how to match.
		ImGui::ToggleButton("Aa", &matchCase, ImVec2(toggleWidth, 0));
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("Match case");
		}
		ImGui::SameLine();
		ImGui::ToggleButton("[]", &matchWhole, ImVec2(toggleWidth, 0));
		if (ImGui::IsItemHovered()) {
			ImGui::SetTooltip("Match whole word");
		}
	}
	ImGui::EndChild();
	ImGui::SetCursorPos(cursor);
	const command_t command = Command(replaceAll, replaceNext, close, prev, next);
	// Only closing hides the dialog; after a search or replace command it stays up for the next
	// one. The find text and match options remain readable either way.
	if (command == DONE) {
		visible = false;
	}
	return command;
}

MessageBoxDialog::MessageBoxDialog() : choice(false), error(false), visible(false), acked(false), focus(false) {}

void MessageBoxDialog::Start(const char *message_, bool choice_, bool error_) {
	message = message_;
	choice = choice_;
	error = error_;
	visible = true;
	// Cleared so that Result does not report the answer to an earlier message.
	acked = false;
	focus = true;
}

// Returns true in the frame of any answer, "No" included, so the caller must read Result to learn
// which one it was.
bool MessageBoxDialog::Draw(const ImVec2 &pos, const ImVec2 &size) {
	if (!visible) {
		return false;
	}
	const ImGuiStyle &style = ImGui::GetStyle();
	const ImVec2 cursor = ImGui::GetCursorPos();
	const ImVec2 text = ImGui::CalcTextSize(message.c_str());
	// Room for both buttons: four frame paddings are the left and right sides of two buttons. With
	// labels 25 and 15 wide, FramePadding.x 4 and ItemSpacing.x 8 this is 64, which wins over a
	// message only 60 wide.
	const float buttons = ImGui::CalcTextSize("Yes").x + ImGui::CalcTextSize("No").x + 4.0f * style.FramePadding.x +
						  style.ItemSpacing.x;
	const ImVec2 dialog((text.x > buttons ? text.x : buttons) + 2.0f * style.WindowPadding.x +
							2.0f * style.ChildBorderSize,
						text.y + ImGui::GetFrameHeight() + style.ItemSpacing.y + 2.0f * style.WindowPadding.y +
							2.0f * style.ChildBorderSize);
	ImGui::SetCursorScreenPos(Centred(pos, size, dialog));
	bool answered = false;
	if (ImGui::BeginChild("Message", dialog, true)) {
		if (focus) {
			ImGui::SetWindowFocus();
			focus = false;
		}
		if (error) {
			// The message goes through "%s" so that a percent sign in it is printed rather than
			// read as a format.
			ImGui::TextColored(ERROR_RED, "%s", message.c_str());
		} else {
			ImGui::TextUnformatted(message.c_str());
		}
		if (choice) {
			if (ImGui::Button("Yes")) {
				answered = true;
				acked = true;
			}
			ImGui::SameLine();
			if (ImGui::Button("No")) {
				answered = true;
				acked = false;
			}
		} else if (ImGui::Button("OK")) {
			answered = true;
			acked = true;
		}
	}
	ImGui::EndChild();
	ImGui::SetCursorPos(cursor);
	if (answered) {
		visible = false;
	}
	return answered;
}

} // namespace ImGuiTools
