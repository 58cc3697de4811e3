"""Skinned buttons as a new user sees them, on a private Xvfb: "testGUI" shows a 320-wide
button with "edgeWidth" 40 as red, green and blue parts of 40, 240 and 40 units, and a
second button with only its left and middle parts set as red, green and red (the left
part mirrored), each sampled inside its part."""

import unittest

import gui_windows_test as windows
import programs_support as support

CHECK_MTR = """check/red { { blend blend map _white color 1, 0, 0, 1 } }
check/green { { blend blend map _white color 0, 1, 0, 1 } }
check/blue { { blend blend map _white color 0, 0, 1, 1 } }
"""

SKIN_GUI = """windowDef Desktop {
	rect 0, 0, 640, 480
	backcolor 0, 0, 0, 1
	nocursor 1
	buttonDef Full {
		rect 100, 100, 320, 60
		edgeWidth 40
		leftMat "check/red"
		middleMat "check/green"
		rightMat "check/blue"
	}
	buttonDef Half {
		rect 100, 250, 320, 60
		edgeWidth 40
		leftMat "check/red"
		middleMat "check/green"
	}
}
"""


class GuiSkinProgramTest(unittest.TestCase):
    setUp = windows.GuiWindowsProgramTest.setUp
    run_gui = windows.GuiWindowsProgramTest.run_gui

    def test_buttons_show_their_three_parts(self):
        before, _, (x, y), log, _ = self.run_gui(["+testGUI", "guis/check/skin.gui"], "guis/check/skin.gui", SKIN_GUI,
                                                 files={"materials/check.mtr": CHECK_MTR})

        def at(px, py):
            # The 640 x 480 screen in the default 1024 x 768 window.
            return windows.colour_at(before, x + int(px * 1.6), y + int(py * 1.6))

        def near(got, want):
            return all(abs(g - w) <= 8 for g, w in zip(got, want))

        red, green, blue = (255, 0, 0), (0, 255, 0), (0, 0, 255)
        for row, parts in ((130, (red, green, blue)), (280, (red, green, red))):
            for px, want in zip((105, 135, 145, 260, 375, 385, 415), (parts[0], parts[0], parts[1], parts[1],
                                                                       parts[1], parts[2], parts[2])):
                got = at(px, row)
                self.assertTrue(near(got, want), (px, row, got, want, log))
        # Outside the buttons the desktop stays black.
        self.assertTrue(near(at(95, 130), (0, 0, 0)), at(95, 130))


if __name__ == "__main__":
    support.main()
