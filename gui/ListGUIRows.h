#ifndef NORV_GUI_LISTGUIROWS_H
#define NORV_GUI_LISTGUIROWS_H

// The list GUI the manager hands out: it keeps its rows, their identifiers and the
// selection; writing them into its GUI's state comes with the list GUI itself. Header only,
// so the test programs without the GUI system hand out the same.

#include "gui/UserInterface.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxListGUIRows : public zxListGUI {
public:
	void Config(zxUserInterface *pGUI, const char *name) override {
		gui = pGUI;
		this->name = name;
	}
	// A known identifier replaces its row.
	void Add(int id, const zxStr &s) override {
		const int i = ids.FindIndex(id);
		if (i >= 0) {
			rows[i] = s;
			return;
		}
		ids.Append(id);
		rows.Append(s);
	}
	void Clear() override {
		ids.Clear();
		rows.Clear();
		selection = -1;
	}
	int Num() override { return rows.Num(); }
	int GetSelection(char *s, int size, int sel = 0) const override {
		return selection >= 0 && selection < ids.Num() ? ids[selection] : -1;
	}
	void SetSelection(int sel) override { selection = sel; }
	void Shutdown() override {
		gui = nullptr;
		name.Clear();
		Clear();
	}

	zxUserInterface *gui = nullptr;
	zxStr name;
	zxList<int> ids;
	zxStrList rows;
	int selection = -1;
};

#endif
