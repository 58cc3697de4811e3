/*
 * Drives one editor window that loads a text file into a syntax edit control, feeds that control
 * with completion data and writes the text back. OpenFile picks keywords and callbacks by
 * extension and, for scripts, has InitScriptEvents parse the event declarations into a list local
 * to this unit. The static callbacks look names up in that list, which is why they need no editor
 * object. Draw lays out one frame, notes a wish to save or close while the widgets are drawn, and
 * acts on it afterwards through OnBnClickedOk and Exit.
 */
#include "tools/imgui/scripteditor/ScriptEditor.h"

#include <imgui.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "sys/ImGuiHooks.h"
#include "tools/imgui/ImGuiTools.h"
#include "zxlib/Lexer.h"
#include "zxlib/Parser.h"
#include "zxlib/Token.h"
#include "zxlib/containers/List.h"

namespace ImGuiTools {

namespace {

const char *const SCRIPT_EVENTS_FILE = "script/vesk_events.script";
const ImVec4 ERROR_TEXT_RED(1.0f, 0.0f, 0.0f, 1.0f);

zxList<scriptEventInfo_s> &ScriptEvents() {
	static zxList<scriptEventInfo_s> events(16);
	return events;
}

// The comment part of the white space before a declaration, its lines ending in CR LF.
zxStr HelpText(const zxStr &whiteSpace) {
	// Whatever precedes the first "//" is dropped, and a declaration without such a comment gets
	// an empty help text. CRs are skipped and one is put before each LF, so "// Kills." gives the
	// same result whether its line ended in LF or CR LF.
	const int start = whiteSpace.Find("//");
	zxStr help;
	if (start < 0) {
		return help;
	}
	for (int i = start; i < whiteSpace.Length(); i++) {
		const char c = whiteSpace[i];
		if (c == '\r') {
			continue;
		}
		if (c == '\n') {
			help.Append('\r');
		}
		help.Append(c);
	}
	return help;
}

// Case-sensitive, and the first of several equal names wins. The pointer leads into the shared
// list, so it must not be kept across InitScriptEvents, which clears and refills that list.
const scriptEventInfo_s *FindEvent(const char *name) {
	const zxList<scriptEventInfo_s> &events = ScriptEvents();
	for (int i = 0; i < events.Num(); i++) {
		if (events[i].name.Cmp(name) == 0) {
			return &events[i];
		}
	}
	return nullptr;
}

} // namespace

ScriptEditor &ScriptEditor::Instance() {
	static ScriptEditor editor;
	return editor;
}

// Leaves windowText empty, and Dear ImGui demands a window name, so Reset or OpenFile has to run
// before the first Draw.
ScriptEditor::ScriptEditor()
	: showTool(false), isShown(false), statusBarText("Script Editor"), okButtonEnabled(false),
	  cancelButtonEnabled(true), firstLine(0) {
	scriptEdit.Init();
}

void ScriptEditor::ShowIt(bool show) {
	isShown = show;
	showTool = show;
}

void ScriptEditor::Reset() {
	// Dear ImGui takes a window's identity from "###" onwards, so OpenFile can change the visible
	// title without creating a new window.
	windowText = "Script Editor###ScriptEditor";
	errorText.Clear();
	statusBarText.Clear();
	scriptEdit.SetText("");
	okButtonEnabled = false;
	cancelButtonEnabled = true;
	fileName.Clear();
	firstLine = 0;
	UpdateStatusBar();
}

void ScriptEditor::UpdateStatusBar() {
	int line, column, character;
	scriptEdit.GetCursorPos(line, column, character);
	statusBarText = zxStr::Format("Line: %d, Column: %d", line + 1, column + 1);
}

void ScriptEditor::InitScriptEvents() {
	zxParser src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT);
	// Returning before the Clear below keeps the events of an earlier load when the file can't be
	// read.
	if (!src.LoadFile(SCRIPT_EVENTS_FILE)) {
		return;
	}
	zxList<scriptEventInfo_s> &events = ScriptEvents();
	events.Clear();
	zxToken token;
	while (src.ReadToken(&token)) {
		if (token != "scriptEvent") {
			continue;
		}
		zxStr whiteSpace;
		// Has to come before the next token is read: it yields the white space in front of the
		// last token, here the keyword.
		src.GetLastWhiteSpace(whiteSpace);
		scriptEventInfo_s info;
		info.help = HelpText(whiteSpace);
		zxToken type, name;
		// A malformed declaration ends the whole load; the events appended before it stay in the
		// list.
		if (!src.ExpectTokenType(TOKEN_NAME, 0, &type) || !src.ExpectTokenType(TOKEN_NAME, 0, &name) ||
			!src.ExpectTokenString("(")) {
			return;
		}
		info.name = name;
		// Tokens are joined by single spaces up to the ';', so "scriptEvent void hide( float t );"
		// is stored as "void hide( float t )".
		info.parms = type + " " + name + "(";
		bool ended = false;
		while (src.ReadToken(&token)) {
			if (token == ";") {
				ended = true;
				break;
			}
			info.parms += " ";
			info.parms += token;
		}
		if (!ended) {
			src.Error("event '%s' has no ';'", info.name.c_str());
			return;
		}
		events.Append(info);
	}
}

bool ScriptEditor::GetScriptEvents(const char *, zxStrList &list) {
	const zxList<scriptEventInfo_s> &events = ScriptEvents();
	for (int i = 0; i < events.Num(); i++) {
		list.Append(events[i].name);
	}
	return true;
}

bool ScriptEditor::GetFunctionParms(const char *name, zxStr &text) {
	const scriptEventInfo_s *info = FindEvent(name);
	if (info == nullptr) {
		return false;
	}
	text = info->parms;
	return true;
}

bool ScriptEditor::GetToolTip(const char *name, zxStr &text) {
	const scriptEventInfo_s *info = FindEvent(name);
	if (info == nullptr) {
		return false;
	}
	text = info->help + info->parms;
	return true;
}

void ScriptEditor::OpenFile(const char *name) {
	scriptEdit.AllowPathNames(false);
	scriptEdit.SetText("");

	zxStr ext;
	zxStr(name).ExtractFileExtension(ext);
	if (ext.Icmp("script") == 0) {
		InitScriptEvents();
		scriptEdit.SetCaseSensitive(true);
		scriptEdit.LoadKeyWordsFromFile("editors/script.def");
		scriptEdit.SetObjectMemberCallback(&GetScriptEvents);
		scriptEdit.SetFunctionParmCallback(&GetFunctionParms);
		scriptEdit.SetToolTipCallback(&GetToolTip);
	} else if (ext.Icmp("gui") == 0) {
		scriptEdit.SetCaseSensitive(false);
		scriptEdit.LoadKeyWordsFromFile("editors/gui.def");
		scriptEdit.SetObjectMemberCallback(nullptr);
		scriptEdit.SetFunctionParmCallback(nullptr);
		scriptEdit.SetToolTipCallback(nullptr);
	}

	void *buffer = nullptr;
	if (fileSystem->ReadFile(name, &buffer) < 0 || buffer == nullptr) {
		errorText = "Unable to read the selected file";
		return;
	}
	fileName = name;
	scriptEdit.SetText(static_cast<const char *>(buffer));
	fileSystem->FreeFile(buffer);
	windowText = zxStr::Format("Script Editor (%s)###ScriptEditor", name);
	okButtonEnabled = false;
	cancelButtonEnabled = true;
	UpdateStatusBar();
	scriptEdit.SetFocus();
}

// The text goes to a temporary file that replaces the old one only once complete. Writes
// stay below the development path: with none set, or a name that climbs out, nothing is
// written (the file system would fall back to the save path or refuse late).
bool ScriptEditor::SaveText(const zxStr &text) {
	// The test for ".." looks at the whole name, so "a..b.script" is refused as well as
	// "../b.script".
	if (cvarSystem->GetCVarString("fs_devpath")[0] == '\0' || fileName.IsEmpty() || fileName.Find("..") >= 0) {
		return false;
	}
	zxFileReplacement out(fileSystem, fileName.c_str(), "fs_devpath");
	if (out.File() == nullptr || out.File()->Write(text.c_str(), text.Length()) != text.Length()) {
		return false;
	}
	return out.Commit();
}

void ScriptEditor::OnBnClickedOk() {
	common->Printf("Writing '%s'...\n", fileName.c_str());
	zxStr text;
	scriptEdit.GetText(text);
	if (!SaveText(text)) {
		errorText = zxStr::Format("Couldn't save: %s", fileName.c_str());
		return;
	}
	okButtonEnabled = false;
}

void ScriptEditor::Draw() {
	// showTool starts each frame equal to isShown; the title bar's close box, Cancel or the Exit
	// item then clears it, and the difference after End triggers Exit.
	showTool = isShown;
	if (ImGui::Begin(windowText.c_str(), &showTool, ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_AlwaysAutoResize)) {
		impl::SetReleaseToolMouse(true);
		bool save = false;
		bool exit = false;
		if (ImGui::BeginMenuBar()) {
			if (ImGui::BeginMenu("File")) {
				ImGui::MenuItem("New", "Ctrl+N");
				ImGui::MenuItem("Open..", "Ctrl+O");
				if (ImGui::MenuItem("Save", "Ctrl+S")) {
					save = true;
				}
				if (ImGui::MenuItem("Exit")) {
					exit = true;
				}
				ImGui::EndMenu();
			}
			ImGui::EndMenuBar();
		}

		scriptEdit.Draw();
		okButtonEnabled = scriptEdit.IsEdited();
		UpdateStatusBar();

		ImGui::BeginDisabled(!okButtonEnabled);
		if (ImGui::Button("OK")) {
			save = true;
		}
		ImGui::EndDisabled();
		ImGui::SameLine();
		ImGui::BeginDisabled(!cancelButtonEnabled);
		if (ImGui::Button("Cancel")) {
			OnBnClickedCancel();
			showTool = false;
		}
		ImGui::EndDisabled();

		if (!errorText.IsEmpty()) {
			// Passed through "%s" because a file name in the message may contain percent signs.
			ImGui::TextColored(ERROR_TEXT_RED, "%s", errorText.c_str());
		}
		ImGui::TextUnformatted(statusBarText.c_str());

		// Runs after scriptEdit.Draw, so the saved text includes what was typed in this frame.
		if (save) {
			OnBnClickedOk();
		}
		if (exit) {
			showTool = false;
		}
	}
	// Dear ImGui requires End even when Begin returned false for a collapsed window.
	ImGui::End();
	if (isShown && !showTool) {
		Exit();
	}
}

void ScriptEditor::Exit() {
	showTool = false;
	isShown = false;
	impl::SetReleaseToolMouse(false);
	Q8::ImGuiHooks::CloseWindow(Q8_ImGuiWin_ScriptEditor);
	com_editors &= ~EDITOR_SCRIPT;
}

} // namespace ImGuiTools
