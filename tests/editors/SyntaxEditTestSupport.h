/*
 * Lets tests read and set members of a control they pass in, through static functions that keep no
 * state of their own. The text widget and the dialogs come back as references to the control's own
 * objects, so a test can change them too, and they last no longer than the control. For the list
 * and the hint, a start position below zero means closed.
 */
#ifndef NORV_TESTS_EDITORS_SYNTAXEDITTESTSUPPORT_H
#define NORV_TESTS_EDITORS_SYNTAXEDITTESTSUPPORT_H

// The code edit control's inner state as its tests and those of its owners read it: the
// completion list, the hint, the keyword table, the dialogs and the list keys' clock.

#include <string>
#include <vector>

#include "libs/texteditor/TextEditor.h"
#include "tools/imgui/util/SyntaxRichEditCtrl.h"

namespace ImGuiTools {

struct SyntaxRichEditCtrlTestAccess {
	static TextEditor &Edit(SyntaxRichEditCtrl &c) { return *c.scriptEdit; }
	static bool Tip(SyntaxRichEditCtrl &c, const char *word, std::string &out, int size = 256) {
		// Filled with 'x' because zeroed memory would hide a tip written without its terminating
		// zero.
		std::vector<char> buffer(size_t(size), 'x');
		const bool r = c.OnToolTipNotify(word, buffer.data(), size);
		out = buffer.data();
		return r;
	}
	static bool ListOpen(const SyntaxRichEditCtrl &c) { return c.autoCompleteStart >= 0; }
	static int ListStart(const SyntaxRichEditCtrl &c) { return c.autoCompleteStart; }
	static std::vector<std::string> Filtered(const SyntaxRichEditCtrl &c) {
		std::vector<std::string> out;
		for (int i = 0; i < c.autoCompleteListBoxFiltered.Num(); i++) {
			// The filtered list holds indices into the full list, so each name is looked up there,
			// in the filter's order.
			out.push_back(c.autoCompleteListBox[c.autoCompleteListBoxFiltered[i]].c_str());
		}
		return out;
	}
	static int Selection(const SyntaxRichEditCtrl &c) { return c.autoCompleteListBoxSel; }
	static bool HintShown(const SyntaxRichEditCtrl &c) { return c.funcParmToolTipStart >= 0; }
	static const char *Hint(const SyntaxRichEditCtrl &c) { return c.funcParmToolTip.c_str(); }
	static const zxVec3 &Color(const SyntaxRichEditCtrl &c, int i) { return c.keyWordColors[i]; }
	static int NumKeyWords(const SyntaxRichEditCtrl &c) { return c.keyWordLengths.Num(); }
	static void SetClock(SyntaxRichEditCtrl &c, unsigned int (*clock)()) { c.milliseconds = clock; }
	static GoToLineDialog &GoTo(SyntaxRichEditCtrl &c) { return c.gotoDlg; }
	static FindReplaceDialog &Find(SyntaxRichEditCtrl &c) { return c.findDlg; }
	static MessageBoxDialog &Message(SyntaxRichEditCtrl &c) { return c.msgBoxDlg; }
};

} // namespace ImGuiTools

#endif
