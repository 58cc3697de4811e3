#ifndef NORV_GUI_LISTGUI_H
#define NORV_GUI_LISTGUI_H

// The list GUI the manager hands out: rows of text with caller-chosen identifiers, mirrored
// into its GUI's state as "<name>_item_<i>" for a list window to show; the window writes the
// selection back as "<name>_sel_<k>" and "<name>_numsel". Header only, so the programs
// without the GUI system hand out the same.

#include "framework/CommonLocal.h"
#include "gui/UserInterface.h"
#include "zxlib/Dict.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxListGUILocal : public zxListGUI {
public:
	zxListGUILocal() : idHash(1024, 16) {
		rows.SetGranularity(16);
		ids.SetGranularity(16);
		idHash.SetGranularity(16);
	}
	void Config(zxUserInterface *pGUI, const char *name) override {
		gui = pGUI;
		this->name = name;
		itemPrefix = this->name + "_item_";
		selKey = this->name + "_sel_0";
		clean = 0;
	}
	// A known identifier replaces the text of its first row.
	void Add(int id, const zxStr &s) override {
		const int i = RowOf(id);
		if (i >= 0) {
			rows[i] = s;
			clean = i < clean ? i : clean;
		} else {
			idHash.Add(id, rows.Num());
			rows.Append(s);
			ids.Append(id);
		}
		StateChanged();
	}
	void Push(const zxStr &s) override {
		idHash.Add(rows.Num(), rows.Num());
		ids.Append(rows.Num());
		rows.Append(s);
		StateChanged();
	}
	bool Del(int id) override {
		const int i = RowOf(id);
		if (i < 0) {
			return false;
		}
		rows.RemoveIndex(i);
		ids.RemoveIndex(i);
		idHash.RemoveIndex(id, i);
		clean = i < clean ? i : clean;
		StateChanged();
		return true;
	}
	// The rows' memory stays for the refill that usually follows.
	void Clear() override {
		rows.SetNum(0, false);
		ids.SetNum(0, false);
		idHash.Clear();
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
		const int row = gui->GetStateInt(sel == 0 ? selKey.c_str() : va("%s_sel_%i", name.c_str(), sel), "-1");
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
		itemPrefix.Clear();
		selKey.Clear();
		rows.Clear();
		ids.Clear();
		idHash.Free();
		clean = 0;
	}

	const zxStrList &Rows() const { return rows; }
	const char *ListName() const { return name.c_str(); }
	int Water() const { return water; }

private:
	// Writes the rows changed since the last push, empties the rows removed since then, and
	// has the GUI's list windows read them again. Rows below clean are in the state as they
	// are: appending a row to a long list writes one key, not all of them.
	//
	// Row texts are usually the state's only users of their pooled strings, and a string
	// losing its last user renumbers the pool's index. While more than one row is written,
	// every text about to be overwritten keeps one more user until all rows are written,
	// then all are released with one batched free: a re-sorted list releases none, an
	// emptied one compacts the pool once.
	void StateChanged() {
		if (!stateUpdates || gui == nullptr) {
			return;
		}
		const int end = rows.Num() > water ? rows.Num() : water;
		const bool hold = end - clean > 1;
		held.SetNum(0, false);
		for (int i = clean; i < end; i++) {
			const char *key = ItemKey(i);
			const zxKeyValue *kv = hold ? gui->State().FindKey(key) : nullptr;
			if (kv != nullptr) {
				held.Append(zxDict::globalValues.CopyString(&static_cast<const zxPoolStr &>(kv->GetValue())));
			}
			gui->SetStateString(key, i < rows.Num() ? rows[i].c_str() : "");
		}
		zxDict::globalValues.FreeStrings(held.Ptr(), held.Num());
		held.SetNum(0, false);
		water = rows.Num();
		clean = rows.Num();
		gui->StateChanged(com_frameTime);
	}

	// The first row of the identifier, or -1.
	int RowOf(int id) const {
		int row = -1;
		for (int i = idHash.First(id); i != -1; i = idHash.Next(i)) {
			if (ids[i] == id) {
				row = i; // chains run from the last row down
			}
		}
		return row;
	}

	// "<name>_item_<row>" without going through va for every row of a long list.
	const char *ItemKey(int row) {
		itemKey = itemPrefix;
		itemKey += row;
		return itemKey.c_str();
	}

	zxUserInterface *gui = nullptr;
	zxStr name;
	zxStr itemPrefix;
	zxStr selKey;
	zxStr itemKey;
	int water = 0;
	int clean = 0;
	zxStrList rows;
	zxList<int> ids;
	// Rows by identifier, so that a long refill does not search the identifiers row by row.
	zxHashIndex idHash;
	// The texts a push keeps alive while it writes; its storage stays for the next push.
	zxList<const zxPoolStr *> held;
	bool stateUpdates = true;
};

#endif
