// The message box: its types, the checks that refuse it, waiting boxes answered by the
// box's buttons in later engine frames, and the answer command run in the GUI restored.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/framework/support/SessionMenuTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// The tests drive the session s directly and read results from the state strings of the box's GUI
// msg, the printed text and the recorded calls. A waiting MessageBox call does not return until
// the box is done, so a test acts during it through menuCommon.onFrame.
class SessionMessageBox : public zxSessionMenuTest {
protected:
	// The variable outlives the fixture, so a dedicated setting left by a test would make later
	// boxes be refused.
	void TearDown() override {
		net_serverDedicated.SetInteger(0);
		zxSessionMenuTest::TearDown();
	}
	// Presses the button in the frame given (and in every frame after, while the box is up).
	void PressIn(int frame, const char *button) {
		// Frames are counted from here, so call this just before the box opens. The lambda keeps
		// only the pointer to the button name, which must outlive the wait.
		menuCommon.frames = 0;
		menuCommon.onFrame = [this, frame, button](int f) {
			// Without the guiActive check a press could stay queued after the box has closed and
			// answer the next one.
			if (f >= frame && s.guiActive == s.guiMsg) {
				msg->queuedCommands.Append(button);
			}
		};
	}
	std::string Keys() {
		std::string keys;
		// The default "-" tells a key never set from one set to empty: MSG_INFO gives "mid=",
		// MSG_OK gives "left=-". The order here must match the expected strings.
		for (const char *k : { "visible_msgbox", "visible_waitbox", "visible_entry", "mid", "left", "right",
							   "visible_mid", "visible_left", "visible_right" }) {
			keys += std::string(k) + "=" + msg->GetStateString(k, "-") + " ";
		}
		return keys;
	}
};

TEST_F(SessionMessageBox, EachTypeSetsItsPanelsAndButtons) {
	// The type is an int so that the table can hold 5, a type the box does not know but still
	// opens with its message.
	const struct {
		int type;
		const char *keys;
	} cases[] = {
		{ MSG_OK, "visible_msgbox=1 visible_waitbox=0 visible_entry=0 mid=T#str_04339 left=- right=- visible_mid=1 "
				  "visible_left=0 visible_right=0 " },
		{ MSG_ABORT, "visible_msgbox=1 visible_waitbox=0 visible_entry=0 mid=T#str_04340 left=- right=- visible_mid=1 "
					 "visible_left=0 visible_right=0 " },
		{ MSG_OKCANCEL, "visible_msgbox=1 visible_waitbox=0 visible_entry=0 mid=- left=T#str_04339 right=T#str_04340 "
						"visible_mid=0 visible_left=1 visible_right=1 " },
		{ MSG_YESNO, "visible_msgbox=1 visible_waitbox=0 visible_entry=0 mid=- left=T#str_04341 right=T#str_04342 "
					 "visible_mid=0 visible_left=1 visible_right=1 " },
		{ MSG_PROMPT, "visible_msgbox=1 visible_waitbox=0 visible_entry=1 mid=- left=T#str_04339 right=T#str_04340 "
					  "visible_mid=0 visible_left=1 visible_right=1 " },
		{ MSG_INFO, "visible_msgbox=1 visible_waitbox=0 visible_entry=0 mid= left=- right=- visible_mid=0 "
					"visible_left=0 visible_right=0 " },
		// The wait panel leaves the buttons as they were.
		{ MSG_WAIT, "visible_msgbox=0 visible_waitbox=1 visible_entry=0 mid=- left=- right=- visible_mid=- "
					"visible_left=- visible_right=- " },
		{ 5, "visible_msgbox=1 visible_waitbox=0 visible_entry=0 mid=- left=- right=- visible_mid=- visible_left=- "
			 "visible_right=- " },
	};
	for (const auto &c : cases) {
		// Buttons left by the previous case would otherwise show where MSG_WAIT and 5 expect "-".
		msg->state.Clear();
		s.SetGUI(other, nullptr);
		Calls();
		Clear();
		EXPECT_EQ(s.MessageBox(static_cast<msgBoxType_t>(c.type), "text", nullptr), nullptr);
		EXPECT_EQ(Keys(), c.keys) << c.type;
		EXPECT_STREQ(msg->GetStateString("title"), "");
		EXPECT_STREQ(msg->GetStateString("message"), "text");
		Lines expected = { "guis/msg.gui SetCursor 325 290", "guis/msg.gui Activate 1" };
		// The prompt event has to come before the cursor is placed and the GUI activated.
		if (c.type == MSG_PROMPT) {
			expected.insert(expected.begin(), "guis/msg.gui HandleNamedEvent Prompt");
		}
		EXPECT_EQ(Calls({ "guis/msg.gui" }), expected) << c.type;
		// Compares two booleans, so the warning must be printed for 5 and absent for the other
		// types.
		EXPECT_EQ(Printed().find("zxSessionLocal::MessageBox: unknown msg box type\n") != std::string::npos, c.type == 5);
		EXPECT_NE(Printed().find("MessageBox:  - text\n"), std::string::npos);
		EXPECT_EQ(s.guiActive, s.guiMsg);
		EXPECT_EQ(s.guiMsgRestore, other);
		EXPECT_TRUE(s.msgRunning);
		// -1 stands for no answer yet.
		EXPECT_EQ(s.msgRetIndex, -1);
		s.StopBox();
		EXPECT_EQ(s.guiActive, other);
	}
}

TEST_F(SessionMessageBox, TheSanityCheckRefusesInOrder) {
	const struct {
		const char *name;
		std::function<void()> setup;
		const char *message; // "" for none
	} cases[] = {
		{ "not started", [this] { menuCommon.initialized = false; }, "message box sanity check: !common->IsInitialized()\n" },
		{ "no box", [this] { s.guiMsg = nullptr; }, "" },
		{ "recursed", [this] { s.guiMsgRestore = other; }, "message box sanity check: recursed\n" },
		{ "dedicated", [] { net_serverDedicated.SetInteger(1); },
		  "message box sanity check: not compatible with dedicated server\n" },
	};
	// Each refusal also holds with every later one set up: the order shows.
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		// The "no box" setup clears guiMsg, so the pointer is kept to put it back.
		zxUserInterface *box = s.guiMsg;
		// For i = 1 the box is null, a restore GUI is set and the server is dedicated, yet nothing
		// is printed: the silent check comes before the other two.
		for (size_t j = i; j < sizeof(cases) / sizeof(cases[0]); j++) {
			cases[j].setup();
		}
		Clear();
		EXPECT_FALSE(s.BoxDialogSanityCheck()) << cases[i].name;
		// Developer messages come in their colour.
		const std::string expected = cases[i].message[0] ? std::string("^8") + cases[i].message : "";
		EXPECT_EQ(Printed(), expected) << cases[i].name;
		Clear();
		// Waiting is requested, so a frame count of 0 shows that the refusal comes before any
		// waiting.
		EXPECT_EQ(s.MessageBox(MSG_OK, "m", "t", true), nullptr) << cases[i].name;
		EXPECT_EQ(menuCommon.frames, 0);
		// Everything is undone, since a setup left over from this round would trip an earlier
		// check in the next.
		menuCommon.initialized = true;
		s.guiMsg = box;
		s.guiMsgRestore = nullptr;
		net_serverDedicated.SetInteger(0);
	}
	EXPECT_TRUE(s.BoxDialogSanityCheck());
}

TEST_F(SessionMessageBox, AWaitingBoxAnswersWithItsButtonsInLaterFrames) {
	// A missing fireNo answers with an empty string, not null. An accepted prompt returns the
	// typed entry instead of "yes", and a declined one returns null.
	const struct {
		int type;
		const char *fireNo;
		const char *button;
		const char *expected; // null for no answer
	} cases[] = {
		{ MSG_YESNO, "said no", "right", "said no" },
		{ MSG_YESNO, nullptr, "right", "" },
		{ MSG_YESNO, nullptr, "left", "yes" },
		{ MSG_OK, nullptr, "mid", "yes" },
		{ MSG_PROMPT, nullptr, "left", "typed" },
		{ MSG_PROMPT, nullptr, "right", nullptr },
		{ MSG_YESNO, "no", "stop", nullptr },
	};
	for (const auto &c : cases) {
		s.SetGUI(restartMenu, nullptr);
		msg->SetStateString("str_entry", "typed");
		// Pressing from frame 1 on covers both the dropped press and the one that counts.
		PressIn(1, c.button);
		Calls();
		Clear();
		const char *answer = s.MessageBox(static_cast<msgBoxType_t>(c.type), "m", "t", true, "yes", c.fireNo);
		if (c.expected) {
			ASSERT_NE(answer, nullptr) << c.button;
			EXPECT_STREQ(answer, c.expected) << c.button;
		} else {
			EXPECT_EQ(answer, nullptr) << c.button;
		}
		// The first frame's press is dropped; the second answers. "stop" closes the box at
		// once, and is then dropped as a button.
		const bool stop = std::string(c.button) == "stop";
		EXPECT_NE(Printed().find("MessageBox HandleMsgCommands 1st frame ignore\n"), std::string::npos);
		EXPECT_EQ(menuCommon.frames, stop ? 1 : 2) << c.button;
		EXPECT_EQ(Calls({ "common GUIFrame" }), Lines(stop ? 1 : 2, "common GUIFrame 1 0"));
		EXPECT_EQ(s.guiActive, s.guiRestartMenu);
		EXPECT_EQ(s.guiMsgRestore, nullptr);
	}
}

TEST_F(SessionMessageBox, TheAnswerRunsInTheRestoredGuiAndASecondBoxIsRefused) {
	s.SetGUI(restartMenu, nullptr);
	EXPECT_EQ(s.MessageBox(MSG_OKCANCEL, "first", "t", false, "exec accepted", "exec declined"), nullptr);
	Calls();
	// Refused because the first box still holds guiMsgRestore; its message and restore GUI must
	// survive.
	EXPECT_EQ(s.MessageBox(MSG_YESNO, "second", "t", true), nullptr);
	EXPECT_STREQ(msg->GetStateString("message"), "first");
	EXPECT_EQ(s.guiMsgRestore, s.guiRestartMenu);
	EXPECT_EQ(Calls({ "common GUIFrame", "guis/msg.gui" }), Lines{});

	// The answer command goes to the restart menu, whose "exec" appends its word.
	Queue(msg, { "right" });
	// The box does not wait, so a single press answers it, with no first frame ignored.
	s.GuiFrameEvents();
	EXPECT_EQ(Calls({ "cmd" }), Lines{ "cmd 2 declined\n" });
	EXPECT_EQ(s.guiActive, s.guiRestartMenu);
	EXPECT_FALSE(s.msgRunning);
	EXPECT_EQ(s.msgRetIndex, 1);

	// Other commands of the box are dropped.
	s.MessageBox(MSG_OK, "again", "t", false, "exec ok");
	s.DispatchCommand(s.guiMsg, "nothing", false);
	EXPECT_TRUE(s.msgRunning);
	EXPECT_EQ(Calls({ "cmd" }), Lines{});
	// Closing the box this way runs neither command and leaves the index at -1.
	s.StopBox();
	EXPECT_EQ(s.msgRetIndex, -1);
	EXPECT_EQ(Calls({ "cmd" }), Lines{});
}

TEST_F(SessionMessageBox, SetGuiWhileAWaitingBoxIsUpKeepsItWaitingUntilAnswered) {
	s.SetGUI(other, nullptr);
	menuCommon.frames = 0;
	menuCommon.onFrame = [this](int f) {
		if (f == 2) {
			s.SetGUI(restartMenu, nullptr);
		}
		if (f == 4) {
			// The restart menu was made active in frame 2, so the command goes straight to the
			// handler instead of through the box's queue.
			s.HandleMsgCommands("stop");
		}
	};
	Clear();
	EXPECT_EQ(s.MessageBox(MSG_OK, "m", "t", true), nullptr);
	// Four frames, not two: the call outlasted the SetGUI and returned only after "stop".
	EXPECT_EQ(menuCommon.frames, 4);
	EXPECT_NE(Printed().find("zxSessionLocal::SetGUI: cleared an active message box\n"), std::string::npos);
}

} // namespace
