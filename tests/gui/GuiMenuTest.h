#ifndef NORV_TESTS_GUI_GUIMENUTEST_H
#define NORV_TESTS_GUI_GUIMENUTEST_H

// Menu control tests: GUIs drawn through the CPU side of the renderer (GuiDrawTest.h), with
// keys, characters and clicks given to the GUI or straight to one window.

#include "framework/KeyInput.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"
#include "tests/gui/GuiDrawTest.h"

// The platform's mouse presses, which windows generate to run their action scripts.
class zxClickingSys : public zxTestSys {
public:
	sysEvent_t GenerateMouseButtonEvent(int button, bool down) override {
		sysEvent_t ev = {};
		ev.evType = SE_KEY;
		ev.evValue = K_MOUSE1 + button - 1;
		ev.evValue2 = down ? 1 : 0;
		return ev;
	}
};

class zxGuiMenuTest : public zxGuiDrawTest {
protected:
	void SetUp() override {
		zxGuiDrawTest::SetUp();
		hostSys = sys;
		sys = &clickingSys;
	}
	void TearDown() override {
		sys = hostSys;
		zxKeyInput::PreliminaryKeyEvent(K_CTRL, false);
		zxGuiDrawTest::TearDown();
	}
	static sysEvent_t KeyEvent(int key, bool down = true) {
		sysEvent_t ev = {};
		ev.evType = SE_KEY;
		ev.evValue = key;
		ev.evValue2 = down ? 1 : 0;
		return ev;
	}
	static sysEvent_t CharEvent(int c) {
		sysEvent_t ev = {};
		ev.evType = SE_CHAR;
		ev.evValue = c;
		return ev;
	}
	// Through the desktop, at the GUI time.
	std::string Key(zxUserInterfaceLocal *gui, int key, bool down = true, int time = 1000) {
		const sysEvent_t ev = KeyEvent(key, down);
		return gui->HandleEvent(&ev, time);
	}
	std::string Char(zxUserInterfaceLocal *gui, int c, int time = 1000) {
		const sysEvent_t ev = CharEvent(c);
		return gui->HandleEvent(&ev, time);
	}
	std::string Click(zxUserInterfaceLocal *gui, float x, float y, int time = 1000) {
		gui->SetCursor(x, y);
		const std::string answer = Key(gui, K_MOUSE1, true, time);
		Key(gui, K_MOUSE1, false, time);
		return answer;
	}
	// The glyph quads of one character in the colour; a glyph cut by a window's edge has
	// other texture corners and is left out.
	std::vector<drawnQuad_t> Glyphs(const zxVec4 &color, char c) const {
		std::vector<drawnQuad_t> out;
		for (const drawnQuad_t &q : Quads(color)) {
			if (q.material.find("page") != std::string::npos && q.w > 0.0f && q.Glyph() == c) {
				out.push_back(q);
			}
		}
		return out;
	}
	// The edit cursor's glyphs: '|', or '_' in overstrike mode. It blinks with the tic
	// counter, shown while bit 4 is clear.
	std::vector<drawnQuad_t> EditCursors(const zxVec4 &color) const {
		std::vector<drawnQuad_t> out = Glyphs(color, '|');
		for (const drawnQuad_t &q : Glyphs(color, '_')) {
			out.push_back(q);
		}
		return out;
	}
	// A window's own answer to a key press.
	static std::string Press(zxWindow *win, int key) {
		const sysEvent_t ev = KeyEvent(key);
		return win->HandleEvent(&ev, nullptr);
	}

private:
	zxClickingSys clickingSys;
	zxSys *hostSys = nullptr;
};

#endif
