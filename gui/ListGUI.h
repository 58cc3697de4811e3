#ifndef NORV_GUI_LISTGUI_H
#define NORV_GUI_LISTGUI_H

// The list GUI the manager hands out: rows of text with caller-chosen identifiers, mirrored
// into its GUI's state as "<name>_item_<i>" for a list window to show; the window writes the
// selection back as "<name>_sel_<k>" and "<name>_numsel". Header only, so the programs
// without the GUI system hand out the same.

#include "framework/CommonLocal.h"
#include "gui/UserInterface.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxListGUILocal : public zxListGUI {
public:
	zxListGUILocal() {
		rows.SetGranularity(16);
		ids.SetGranularity(16);
	}
	void Config(zxUserInterface *pGUI, const char *name) override {
		gui = pGUI;
		this->name = name;
		clean = 0;
	}
	// A known identifier replaces the text of its first row.
	void Add(int id, const zxStr &s) override {
		const int i = ids.FindIndex(id);
		if (i >= 0) {
			rows[i] = s;
			clean = i < clean ? i : clean;
		} else {
			rows.Append(s);
			ids.Append(id);
		}
		StateChanged();
	}
	void Push(const zxStr &s) override {
		ids.Append(rows.Num());
		rows.Append(s);
		StateChanged();
	}
	bool Del(int id) override {
		const int i = ids.FindIndex(id);
		if (i < 0) {
			return false;
		}
		rows.RemoveIndex(i);
		ids.RemoveIndex(i);
		clean = i < clean ? i : clean;
		StateChanged();
		return true;
	}
	// The rows' memory stays for the refill that usually follows.
	void Clear() override {
		rows.SetNum(0, false);
		ids.SetNum(0, false);
		clean = 0;
		StateChanged();
	}
	int Num() override { return rows.Num(); }
	int GetSelection(char *s, int size, int sel = 0) const override {
		if (s != nullptr && size > 0) {
			s[0] = '\0';
		}
		if (gui == nullptr) {
			return -1;
		}
		const int row = gui->GetStateInt(va("%s_sel_%i", name.c_str(), sel), "-1");
		if (row < 0 || row >= ids.Num()) {
			return -1;
		}
		if (s != nullptr && size > 0) {
			zxStr::Copynz(s, gui->GetStateString(va("%s_item_%i", name.c_str(), row), ""), size);
		}
		gui->SetStateInt(va("%s_selid_0", name.c_str()), ids[row]);
		return ids[row];
	}
	void SetSelection(int sel) override {
		if (gui != nullptr) {
			gui->SetStateInt(va("%s_sel_0", name.c_str()), sel);
		}
		StateChanged();
	}
	int GetNumSelections() override {
		return gui != nullptr ? gui->GetStateInt(va("%s_numsel", name.c_str())) : 0;
	}
	bool IsConfigured() const override { return gui != nullptr; }
	void SetStateChanges(bool enable) override {
		stateUpdates = enable;
		clean = 0;
		StateChanged();
	}
	void Shutdown() override {
		gui = nullptr;
		name.Clear();
		rows.Clear();
		ids.Clear();
		clean = 0;
	}

	const zxStrList &Rows() const { return rows; }
	const char *ListName() const { return name.c_str(); }
	int Water() const { return water; }

private:
	// Writes the rows changed since the last push, empties the rows removed since then, and
	// has the GUI's list windows read them again. Rows below clean are in the state as they
	// are: appending a row to a long list writes one key, not all of them.
	void StateChanged() {
		if (!stateUpdates || gui == nullptr) {
			return;
		}
		for (int i = clean; i < rows.Num(); i++) {
			gui->SetStateString(va("%s_item_%i", name.c_str(), i), rows[i].c_str());
		}
		for (int i = rows.Num(); i < water; i++) {
			gui->SetStateString(va("%s_item_%i", name.c_str(), i), "");
		}
		water = rows.Num();
		clean = rows.Num();
		gui->StateChanged(com_frameTime);
	}

	zxUserInterface *gui = nullptr;
	zxStr name;
	int water = 0;
	int clean = 0;
	zxStrList rows;
	zxList<int> ids;
	bool stateUpdates = true;
};

#endif
