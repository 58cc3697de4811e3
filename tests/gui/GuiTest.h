#ifndef NORV_TESTS_GUI_GUITEST_H
#define NORV_TESTS_GUI_GUITEST_H

// The GUI tests' common ground: the real common object with its printed text recorded, the
// declaration manager over a scratch file system that holds the GUI files a test adds, and
// the real GUI manager emptied after every test. Every window stays a candidate for the
// simple-window test (the GUI editor bit of com_editors is off).

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/Common.h"
#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"

// A hand-written fixture of tests/gui/fixtures.
inline std::string GuiFixture(const std::string &name) {
	std::ifstream in(std::string(NORV_SOURCE_ROOT) + "tests/gui/fixtures/" + name, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// A file make_gui.py wrote (the build runs it).
inline std::string GeneratedGui(const std::string &name) {
	std::ifstream in(std::string(NORV_GUI_FIXTURES_DIR) + "guis/gen/" + name, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

class zxGuiTest : public zxFrameworkTest {
protected:
	virtual zxDeclFiles Files() { return zxDeclFiles(); }

	void SetUp() override {
		zxFrameworkTest::SetUp();
		savedEditors = com_editors;
		com_editors = 0;
		decls.reset(new zxRunningDecls(Files()));
		Clear();
	}
	void TearDown() override {
		uiManagerLocal.Shutdown();
		decls.reset();
		com_editors = savedEditors;
		zxFrameworkTest::TearDown();
	}

	// Writes the text as the file name below the game data.
	void AddFile(const std::string &name, const std::string &text) { decls->fs.Add(name, text); }

	// A new GUI of the manager loaded from the text as name (nothing shared).
	zxUserInterfaceLocal *LoadText(const std::string &text, const std::string &name = "guis/test.gui") {
		AddFile(name, text);
		return static_cast<zxUserInterfaceLocal *>(uiManager->FindGui(name.c_str(), true, true));
	}
	zxUserInterfaceLocal *LoadFixture(const std::string &fixture) {
		return LoadText(GuiFixture(fixture), "guis/" + fixture);
	}

	// Counts of a printed text.
	int CountPrinted(const std::string &text) const {
		int n = 0;
		for (size_t at = Printed().find(text); at != std::string::npos; at = Printed().find(text, at + 1)) {
			n++;
		}
		return n;
	}

	std::unique_ptr<zxRunningDecls> decls;

private:
	int savedEditors = 0;
};

// The full child window of that name anywhere below win; null when none is full.
inline zxWindow *FullChild(zxWindow *win, const char *name) {
	drawWin_t *dw = win->FindChildByName(name);
	return dw != nullptr ? dw->win : nullptr;
}

inline zxSimpleWindow *SimpleChild(zxWindow *win, const char *name) {
	drawWin_t *dw = win->FindChildByName(name);
	return dw != nullptr ? dw->simp : nullptr;
}

// A defined variable of the window by name.
inline zxWinVar *DefinedVar(zxWindow *win, const char *name) {
	for (int i = 0; i < win->definedVars.Num(); i++) {
		if (zxStr::Icmp(win->definedVars[i]->GetName(), name) == 0) {
			return win->definedVars[i];
		}
	}
	return nullptr;
}

#endif
