// GUI state in saved games and demos: the window tree's record read back into a GUI parsed
// again from its file (every window kind, transitions, time lines, focus, versions 16 to
// 18), the GUI object's record, refused lengths and records of a changed file; and the GUI
// object's demo record with the manager's demo GUIs.

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "framework/DemoFile.h"
#include "framework/File.h"
#include "renderer/Material.h"
#include "tests/gui/GuiTest.h"
#include "tests/support/SaveVersionSession.h"

namespace {

// With NORV_GUI_FUZZ_SEEDS set, records of the tests become seeds of the fuzz targets:
// a saved-game record behind its version byte (0 for 16, 1 for 17, 2 for 18) for
// gui_savegame, a demo file's body for gui_object_demo.
void DumpSeed(const char *target, const std::string &name, const std::string &bytes) {
	// Without the variable nothing is written, so an ordinary run leaves no files behind. The
	// target's directory must already exist: it is not created here, and a file that can't be
	// opened is passed over silently.
	const char *dir = getenv("NORV_GUI_FUZZ_SEEDS");
	if (dir == nullptr) {
		return;
	}
	const std::string path = std::string(dir) + "/" + target + "/" + name;
	FILE *f = fopen(path.c_str(), "wb");
	if (f != nullptr) {
		fwrite(bytes.data(), 1, bytes.size(), f);
		fclose(f);
	}
}

void DumpSaveSeed(const std::string &name, const std::string &bytes, int version = 18) {
	// The version byte belongs to the seed, not to the record, so bytes cut down by AsVersion have
	// to come with the same version they were cut for.
	DumpSeed("gui_savegame", name, std::string(1, static_cast<char>(version - 16)) + bytes);
}

std::string Save(zxUserInterfaceLocal *gui) {
	zxFile_Memory f("save");
	EXPECT_TRUE(gui->WriteToSaveGame(&f));
	// Built with an explicit length because a record holds zero bytes, at which a plain C string
	// would end.
	return std::string(f.GetDataPtr(), f.Length());
}

bool Load(zxUserInterfaceLocal *gui, const std::string &bytes) {
	// The bytes carry no version of their own. The reader takes it from the session double, so a
	// test that loads an older layout must set saveGameVersion first.
	zxFile_Memory f("save", bytes.data(), static_cast<int>(bytes.size()));
	return gui->ReadFromSaveGame(&f);
}

std::string WindowRecord(zxWindow *win) {
	// Writes the window's part again on its own; its size serves to find offsets in a full record.
	// That works only while the window is unchanged since the full record was saved.
	zxFile_Memory f("window");
	win->WriteToSaveGame(&f);
	return std::string(f.GetDataPtr(), f.Length());
}

std::string SimpleRecord(zxSimpleWindow *win) {
	zxFile_Memory f("simple");
	win->WriteToSaveGame(&f);
	return std::string(f.GetDataPtr(), f.Length());
}

int32_t IntAt(const std::string &b, size_t at) {
	int32_t v = 0;
	// Copied bytewise because a field can start at any offset, where reading through an int
	// pointer would be misaligned. The caller makes sure that four bytes remain at this offset.
	memcpy(&v, b.data() + at, 4);
	return v;
}

void PutInt(std::string &b, size_t at, int32_t v) {
	memcpy(&b[at], &v, 4);
}

// Where the window tree begins in a GUI's record.
size_t DesktopStart(zxUserInterfaceLocal *gui, const std::string &bytes) {
	// The window tree comes last in the record, so its start is found by counting back from the
	// end, whatever the length of the state in front of it.
	return bytes.size() - WindowRecord(gui->GetDesktop()).size();
}

// After a desktop's hideCursor: the anchors (15), noClipBackground, textRect, the three
// child numbers, the transition count and the registers, for a desktop without defined
// variables, scripts, events or transitions.
size_t DesktopTailAfterHideCursor(zxWindow *d) {
	zxFile_Memory f("registers");
	d->regList.WriteToSaveGame(&f);
	// The leading 2 is hideCursor itself, so counting this result back from the end of the
	// desktop's own part lands on the first byte of hideCursor. The fixed part adds up to 50
	// bytes; the registers vary and are therefore written out and measured.
	return 2 + 15 + 1 + 16 + 12 + 4 + f.Length();
}

// The record of a GUI whose desktop has at most one child, a simple window, as an older
// version writes it: without the anchors (below 18) and the hideCursor (below 17).
std::string AsVersion(zxUserInterfaceLocal *gui, std::string bytes, int version) {
	// Offsets are taken from the end because strings of varying length stand in front. This
	// becomes the end of the desktop's own part once the child's record, which follows it, is
	// subtracted.
	size_t end = bytes.size();
	zxWindow *d = gui->GetDesktop();
	if (d->drawWindows.Num() == 1) {
		// The union member is read unchecked, so the caller must make sure that the one child is a
		// simple window.
		zxSimpleWindow *simple = d->drawWindows[0].simp;
		end -= SimpleRecord(simple).size();
		// The simple window's anchors and noClipBackground come right before its material name.
		const size_t mat = 4 + (simple->background != nullptr ? strlen(simple->background->GetName()) : 0);
		if (version < 18) {
			// The 16 bytes are 15 of anchors and one of noClipBackground. With no material, mat is
			// just the 4-byte length, so the cut runs from 20 to 4 bytes before the end.
			bytes.erase(bytes.size() - mat - 16, 16);
		}
	}
	// Still right after the cut above, because the bytes removed there lie behind the desktop's
	// part and end was taken from the full size.
	const size_t hide = end - DesktopTailAfterHideCursor(d);
	if (version < 17) {
		// 18 is hideCursor's 2 bytes plus the 16 of the anchors and noClipBackground. Version 17
		// has hideCursor already, so its branch skips those 2 and removes the 16.
		bytes.erase(hide, 18);
	} else if (version < 18) {
		bytes.erase(hide + 2, 16);
	}
	return bytes;
}

class GuiSaveTest : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		sessionDouble.reset(new zxSaveVersionSession);
	}
	void TearDown() override {
		// Taken away before the base class tears down, the reverse of the order in SetUp.
		sessionDouble.reset();
		zxGuiTest::TearDown();
	}
	void Run(zxUserInterfaceLocal *gui, int time) {
		// Moves the GUI one step without drawing: the clock is set first, then due time line
		// blocks run and transitions advance to that time.
		gui->SetTime(time);
		gui->GetDesktop()->RunTimeEvents(time);
	}
	zxUserInterfaceLocal *Fresh(const std::string &name) {
		// The two flags ask for the file to be loaded and for an instance of its own, so the
		// result is parsed from the current file text and is a different object from the GUI that
		// was saved.
		return static_cast<zxUserInterfaceLocal *>(uiManager->FindGui(name.c_str(), true, true));
	}
	std::unique_ptr<zxSaveVersionSession> sessionDouble;
};

using GuiSaveGame = GuiSaveTest;

// The children of the desktop that stand for a window kind.
std::vector<zxWindow *> KindWindows(zxWindow *desktop) {
	std::vector<zxWindow *> kinds;
	for (int i = 0; i < desktop->children.Num(); i++) {
		// Compares the first five characters without regard to case. The windows keep the
		// desktop's order, so equal indexes in a saved and a loaded GUI mean the same window.
		if (zxStr::Icmpn(desktop->children[i]->GetName(), "kind_", 5) == 0) {
			kinds.push_back(desktop->children[i]);
		}
	}
	return kinds;
}

TEST_F(GuiSaveGame, EveryWindowKindKeepsItsTransitionTimeLineAndFocus) {
	zxUserInterfaceLocal *saved = LoadFixture("save_kinds.gui");
	ASSERT_NE(saved, nullptr);
	zxWindow *d = saved->GetDesktop();
	const std::vector<zxWindow *> kinds = KindWindows(d);
	ASSERT_GE(kinds.size(), 9u);
	saved->SetStateString("player", "one");
	Run(saved, 100);
	Run(saved, 500);
	zxWindow *button = FullChild(d, "kind_button");
	ASSERT_NE(button, nullptr);
	// Set by hand instead of through cursor events. These are pointers into the saved tree, while
	// the record holds child numbers, so the load has to turn them into pointers to the loaded
	// tree's own windows.
	d->focusedChild = button;
	d->overChild = FullChild(d, "kind_list");
	for (zxWindow *k : kinds) {
		SCOPED_TRACE(k->GetName());
		EXPECT_EQ(k->Transitions().Num(), 1);
	}
	const std::string bytes = Save(saved);
	DumpSaveSeed("kinds_midway", bytes);

	zxUserInterfaceLocal *loaded = Fresh("guis/save_kinds.gui");
	ASSERT_NE(loaded, saved);
	ASSERT_TRUE(Load(loaded, bytes));
	// Writing the loaded GUI again must give the same bytes, which checks every written field at
	// once. It can't show a value that is never written, so both GUIs are also run on and compared
	// below.
	EXPECT_EQ(Save(loaded), bytes);
	zxWindow *ld = loaded->GetDesktop();
	EXPECT_EQ(ld->focusedChild, FullChild(ld, "kind_button"));
	EXPECT_EQ(ld->overChild, FullChild(ld, "kind_list"));
	EXPECT_STREQ(loaded->GetStateString("player"), "one");
	EXPECT_EQ(loaded->GetTime(), 500);

	// Both go on alike: the transitions half way, the time line's next block due.
	Run(saved, 700);
	Run(loaded, 700);
	EXPECT_STREQ(loaded->GetStateString("half"), "1");
	const std::vector<zxWindow *> loadedKinds = KindWindows(ld);
	ASSERT_EQ(loadedKinds.size(), kinds.size());
	for (size_t i = 0; i < kinds.size(); i++) {
		SCOPED_TRACE(kinds[i]->GetName());
		EXPECT_STREQ(loadedKinds[i]->GetName(), kinds[i]->GetName());
		EXPECT_EQ(loadedKinds[i]->Transitions().Num(), 1);
		EXPECT_EQ(loadedKinds[i]->backColor.data, kinds[i]->backColor.data);
		// Opaque black has length 1 over its four components, so a greater length means that a
		// colour component has risen.
		EXPECT_GT(loadedKinds[i]->backColor.data.Length(), 1.0f); // moved away from black
	}
	EXPECT_EQ(Save(loaded), Save(saved));
}

TEST_F(GuiSaveGame, SimpleWindowAndHoverColorTransitionsContinue) {
	zxUserInterfaceLocal *saved = LoadFixture("save_kinds.gui");
	ASSERT_NE(saved, nullptr);
	Run(saved, 100);
	Run(saved, 400);
	const std::string bytes = Save(saved);
	zxUserInterfaceLocal *loaded = Fresh("guis/save_kinds.gui");
	ASSERT_TRUE(Load(loaded, bytes));
	zxWindow *ld = loaded->GetDesktop();
	ASSERT_EQ(ld->Transitions().Num(), 2);
	zxSimpleWindow *plain = SimpleChild(ld, "plain");
	ASSERT_NE(plain, nullptr);
	// A transition points straight at the variable it changes. The address must be that of the
	// loaded tree's variable, here a member of a simple window and below the hover colour of a
	// full one.
	EXPECT_EQ(ld->Transitions()[0].data, &plain->backColor);
	zxWindow *window = FullChild(ld, "kind_window");
	EXPECT_EQ(ld->Transitions()[1].data, &window->HoverColor());
	Run(saved, 1200);
	Run(loaded, 1200);
	// By 1200 both transitions have run out: the variables stand exactly at their end values and
	// the entries are gone from the list.
	EXPECT_EQ(plain->backColor.data, zxVec4(1, 1, 1, 1));
	EXPECT_EQ(window->HoverColor().data, zxVec4(1, 0, 0, 1));
	EXPECT_EQ(ld->Transitions().Num(), 0);
}

TEST_F(GuiSaveGame, DefinedVariableTransitionIsWrittenAsNoneAndGone) {
	const char *file = "windowDef Desktop { definefloat speed 2\n"
					   " onTime 0 { transition \"speed\" \"0\" \"10\" \"1000\"; } }\n";
	zxUserInterfaceLocal *saved = LoadText(file, "guis/defined.gui");
	ASSERT_NE(saved, nullptr);
	Run(saved, 100);
	ASSERT_EQ(saved->GetDesktop()->Transitions().Num(), 1);
	const std::string bytes = Save(saved);
	zxUserInterfaceLocal *loaded = Fresh("guis/defined.gui");
	ASSERT_TRUE(Load(loaded, bytes));
	// The transition was running when saved, but the record has no way to name a defined variable
	// as its target. The load still succeeds and leaves the entry out.
	EXPECT_EQ(loaded->GetDesktop()->Transitions().Num(), 0);
}

TEST_F(GuiSaveGame, FocusOfNoneKeepsTheParsedFocusAndEmptyTextKeepsTheParsedText) {
	const char *file = "windowDef Desktop { text \"parsed\" windowDef a { rect 0, 0, 10, 10 onAction { x; } }\n"
					   " windowDef b { rect 0, 20, 10, 10 onAction { y; } } }\n";
	zxUserInterfaceLocal *saved = LoadText(file, "guis/focus.gui");
	ASSERT_NE(saved, nullptr);
	saved->GetDesktop()->focusedChild = nullptr;
	saved->GetDesktop()->text = "";
	const std::string bytes = Save(saved);
	zxUserInterfaceLocal *loaded = Fresh("guis/focus.gui");
	zxWindow *b = FullChild(loaded->GetDesktop(), "b");
	// Focus is given to b before the load, so the check below can tell a focus left alone from one
	// set to null. A recorded focus of none changes nothing.
	loaded->GetDesktop()->focusedChild = b;
	ASSERT_TRUE(Load(loaded, bytes));
	EXPECT_EQ(loaded->GetDesktop()->focusedChild, b);
	// An empty recorded text does not overwrite the parsed one, so a text that was cleared before
	// saving comes back as the file has it.
	EXPECT_STREQ(loaded->GetDesktop()->text.c_str(), "parsed");
}

TEST_F(GuiSaveGame, OlderVersionsLeaveOutHideCursorAndTheAnchors) {
	const char *file = "windowDef Desktop { rect 0, 0, 640, 480\n"
					   " windowDef simple { rect 1, 2, 3, 4 backcolor 1, 0, 0, 1 } }\n";
	zxUserInterfaceLocal *saved = LoadText(file, "guis/versions.gui");
	ASSERT_NE(saved, nullptr);
	zxWindow *d = saved->GetDesktop();
	// AsVersion reads the desktop's only child as a simple window, so the test stops here if the
	// parser made a full one.
	ASSERT_NE(SimpleChild(d, "simple"), nullptr);
	// The values set here differ from the parsed ones (-1 and 0 for the anchors), so each check
	// can tell a field that was read from one the version leaves out.
	d->MutableHideCursor() = true;
	d->MutableAnchorTo() = 2;
	d->MutableAnchorFactor() = 0.25f;
	SimpleChild(d, "simple")->anchorTo = 3;
	SimpleChild(d, "simple")->anchorFactor = 0.75f;
	SimpleChild(d, "simple")->noClipBackground = true;
	const std::string bytes = Save(saved);
	const struct {
		int version;
		bool hideCursor;
		int anchorTo, simpleAnchorTo;
		float anchorFactor;
	} cases[] = { // older versions keep the parsed anchors
				  { 18, true, 2, 3, 0.25f },
				  { 17, true, -1, -1, 0.0f },
				  { 16, false, -1, -1, 0.0f }
	};
	for (const auto &c : cases) {
		SCOPED_TRACE("version " + std::to_string(c.version));
		// Has to agree with the version the bytes are cut to below, since the reader decides by
		// this number which fields to expect.
		sessionDouble->saveGameVersion = c.version;
		DumpSaveSeed("versions_" + std::to_string(c.version), AsVersion(saved, bytes, c.version), c.version);
		zxUserInterfaceLocal *loaded = Fresh("guis/versions.gui");
		ASSERT_TRUE(Load(loaded, AsVersion(saved, bytes, c.version)));
		zxWindow *ld = loaded->GetDesktop();
		EXPECT_EQ(ld->HidesCursor(), c.hideCursor);
		EXPECT_EQ(ld->AnchorTo().data, c.anchorTo);
		EXPECT_EQ(ld->AnchorFactor().data, c.anchorFactor);
		zxSimpleWindow *simple = SimpleChild(ld, "simple");
		ASSERT_NE(simple, nullptr);
		EXPECT_EQ(simple->anchorTo.data, c.simpleAnchorTo);
		EXPECT_EQ(simple->noClipBackground, c.version >= 18);
		// The child's record lies behind the bytes cut from the desktop, so a cut of the wrong
		// size would shift it and spoil this colour.
		EXPECT_EQ(simple->backColor.data, zxVec4(1, 0, 0, 1));
		uiManager->DeAlloc(loaded);
	}
}

TEST_F(GuiSaveGame, GuiObjectKeepsStateFlagsCommandsAndCursor) {
	zxUserInterfaceLocal *saved = LoadText("windowDef Desktop { rect 0, 0, 640, 480 }\n", "guis/object.gui");
	ASSERT_NE(saved, nullptr);
	saved->SetStateString("health", "75");
	saved->SetStateString("empty", "");
	saved->SetCursor(12.5f, 300.0f);
	saved->Activate(true, 250);
	const std::string bytes = Save(saved);
	zxUserInterfaceLocal *loaded = Fresh("guis/object.gui");
	// A key the record lacks: it must be gone afterwards, which shows that the load replaces the
	// state instead of merging into it.
	loaded->SetStateString("stale", "1");
	ASSERT_TRUE(Load(loaded, bytes));
	ASSERT_EQ(loaded->State().GetNumKeyVals(), saved->State().GetNumKeyVals());
	for (int i = 0; i < saved->State().GetNumKeyVals(); i++) {
		const zxKeyValue *kv = saved->State().GetKeyVal(i);
		// The default tells a lost key from one with an empty value: "empty" must come back as an
		// empty string, not as "missing".
		EXPECT_STREQ(loaded->GetStateString(kv->GetKey().c_str(), "missing"), kv->GetValue().c_str());
	}
	EXPECT_FALSE(loaded->State().FindKey("stale"));
	EXPECT_TRUE(loaded->Active());
	EXPECT_EQ(loaded->GetTime(), 250);
	EXPECT_EQ(loaded->CursorX(), 12.5f);
	EXPECT_EQ(loaded->CursorY(), 300.0f);
}

TEST_F(GuiSaveGame, RefusedStringLengthsWarnAndReadEmpty) {
	zxUserInterfaceLocal *saved = LoadText("windowDef Desktop { rect 0, 0, 640, 480 text \"parsed\" }\n",
										   "guis/lengths.gui");
	ASSERT_NE(saved, nullptr);
	// Keeps the length field at zero with no characters behind it, which the overwritten lengths
	// below depend on.
	saved->GetDesktop()->text = "";
	const std::string bytes = Save(saved);
	const size_t cmdAt = DesktopStart(saved, bytes);
	// The text's length: after cmd, the fixed fields, name, comment and ten variables.
	const size_t textAt = cmdAt + 4 + 112 + (4 + 7) + 4 + 2 + 2 + 17 + 5 * 17 + 5 + 2 + 5 + 1;
	// Both offsets are counted by hand from the record's layout, the text's length lying 250 bytes
	// behind cmd's. Both strings are empty, so anything but zero here means that the layout has
	// changed and the sums need updating.
	ASSERT_EQ(IntAt(bytes, cmdAt), 0);
	ASSERT_EQ(IntAt(bytes, textAt), 0);
	// One negative length and three that exceed what is left of the record: its full size, 2 MiB
	// and the largest int.
	for (int32_t len : { -5, static_cast<int32_t>(bytes.size()), (2 << 20), 0x7fffffff }) {
		SCOPED_TRACE(len);
		// The window's cmd reads empty; a variable's text stays as it was.
		for (size_t at : { cmdAt, textAt }) {
			std::string hostile = bytes;
			PutInt(hostile, at, len);
			DumpSaveSeed("length_" + std::to_string(at - cmdAt) + "_" + std::to_string(len), hostile);
			zxUserInterfaceLocal *loaded = Fresh("guis/lengths.gui");
			loaded->GetDesktop()->MutableCmd() = "stale";
			Clear();
			EXPECT_TRUE(Load(loaded, hostile));
			// One warning and no more: reading goes on right behind the refused length. As the
			// real string was empty, the fields that follow are still in place and the load
			// succeeds.
			EXPECT_EQ(CountPrinted("zxWindow::ReadSaveGameString: invalid length"), 1);
			EXPECT_STREQ(loaded->GetDesktop()->Cmd().c_str(), "");
			EXPECT_STREQ(loaded->GetDesktop()->text.c_str(), "parsed");
			uiManager->DeAlloc(loaded);
		}
	}
}

TEST_F(GuiSaveGame, RecordOfAChangedFileStopsAtTheRegistersAndLoadsTheFileAgain) {
	const char *before = "windowDef Desktop { rect 0, 0, 640, 480 matcolor 1, 1, 1, 0.5 * 2 }\n";
	const char *after = "windowDef Desktop { rect 0, 0, 640, 480 matcolor 1, 1, 1, 0.5 * 2\n"
						" forecolor 0.25 * 2, 1, 1, 1 backcolor 0, 0, 0, 1 }\n";
	const char *renamed = "windowDef Desktop { rect 0, 0, 640, 480 forecolor 1, 1, 1, 0.5 * 2 }\n";
	const struct {
		const char *saved, *loaded;
	} cases[] = { { before, after }, { after, before }, { before, renamed } };
	// The second file has more registers than the record, then fewer, then the same number under
	// another name, so comparing counts alone would miss the last case.
	for (const auto &c : cases) {
		zxUserInterfaceLocal *saved = LoadText(c.saved, "guis/changed.gui");
		ASSERT_NE(saved, nullptr);
		// Differs from the file's rectangle, so values from the record that stayed behind after
		// the refused load would show in the checks below.
		saved->GetDesktop()->rect = zxRectangle(5, 6, 7, 8);
		const std::string bytes = Save(saved);
		// Replaces the file's text between saving and loading, so Fresh parses the second version
		// under the name the record was saved from.
		AddFile("guis/changed.gui", c.loaded);
		zxUserInterfaceLocal *loaded = Fresh("guis/changed.gui");
		Clear();
		EXPECT_FALSE(Load(loaded, bytes));
		EXPECT_EQ(CountPrinted("do not match the file"), 1);
		EXPECT_EQ(CountPrinted("is loaded again"), 1);
		// The windows are the file's again.
		EXPECT_EQ(loaded->GetDesktop()->rect.data.w, 640.0f);
		EXPECT_EQ(loaded->GetDesktop()->rect.data.x, 0.0f);
		uiManager->DeAlloc(saved);
		uiManager->DeAlloc(loaded);
	}
}

TEST_F(GuiSaveGame, TransitionOfAnUnknownWindowOrCodeIsDropped) {
	const char *file = "windowDef Desktop { rect 0, 0, 640, 480\n"
					   " windowDef target { rect 0, 0, 10, 10 onAction { x; } }\n"
					   " windowDef other { rect 0, 20, 10, 10 onAction { y; } }\n"
					   " onTime 0 { transition \"target::backcolor\" \"0 0 0 1\" \"1 1 1 1\" \"1000\";\n"
					   "  transition \"other::backcolor\" \"0 0 0 1\" \"1 1 1 1\" \"1000\"; } }\n";
	zxUserInterfaceLocal *saved = LoadText(file, "guis/drop.gui");
	ASSERT_NE(saved, nullptr);
	Run(saved, 100);
	ASSERT_EQ(saved->GetDesktop()->Transitions().Num(), 2);
	const std::string bytes = Save(saved);
	// The explicit length of 14 covers the code (4), the name's length (4) and the six letters;
	// without it the string would end at the first zero byte.
	const std::string target = std::string("\x88\x01\0\0\x06\0\0\0target", 14); // code 392, then the name
	const size_t at = bytes.find(target);
	ASSERT_NE(at, std::string::npos);

	const struct {
		const char *what;
		int32_t code;
		const char *name;
	} cases[] = { { "unknown code", 400, "target" }, { "unknown window", 392, "nobody" }, { "empty name", 392, "" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::string changed = bytes;
		PutInt(changed, at, c.code);
		if (strlen(c.name) == 0) {
			// Replaces the length and the six letters, 10 bytes, with a zero length, so the record
			// becomes 6 bytes shorter.
			changed.replace(at + 4, 10, std::string("\0\0\0\0", 4));
		} else {
			// The new name must also have six letters, as "nobody" has, because the length in
			// front of it is not changed.
			changed.replace(at + 8, 6, c.name);
		}
		zxUserInterfaceLocal *loaded = Fresh("guis/drop.gui");
		ASSERT_TRUE(Load(loaded, changed));
		const zxList<zxTransitionData> &list = loaded->GetDesktop()->Transitions();
		ASSERT_EQ(list.Num(), 1);
		// The dropped entry is still read to its end, so the transition behind it arrives whole
		// and moves up to index 0.
		EXPECT_EQ(list[0].data, &FullChild(loaded->GetDesktop(), "other")->backColor);
		uiManager->DeAlloc(loaded);
	}
}

TEST_F(GuiSaveGame, TruncatedRecordStopsTheLoad) {
	zxUserInterfaceLocal *saved = LoadFixture("save_kinds.gui");
	ASSERT_NE(saved, nullptr);
	Run(saved, 100);
	const std::string bytes = Save(saved);
	zxUserInterfaceLocal *loaded = Fresh("guis/save_kinds.gui");
	// The cuts go 0, 1, 2, 3, 4, 6, 8, 11 and so on: dense over the first fields, then wider
	// apart, so a long record needs few loads. The added 1 keeps the loop moving from 0, and the
	// full size is never a cut.
	for (size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 4) {
		SCOPED_TRACE(cut);
		if (cut % 3 == 0) {
			DumpSaveSeed("cut_" + std::to_string(cut), bytes.substr(0, cut));
		}
		EXPECT_FALSE(Load(loaded, bytes.substr(0, cut)));
	}
	// The same GUI has been through all the failed loads, so this also shows that they leave
	// nothing behind that spoils a complete record.
	EXPECT_TRUE(Load(loaded, bytes));
	EXPECT_EQ(Save(loaded), bytes);
}

// Written for the Python reader of tests/gui/read_gui_save.py (gui.windows.save_record):
// into NORV_GUI_SAVE_RECORD when set, else into the scratch directory.
TEST_F(GuiSaveGame, RecordForTheReader) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480 text \"desk\"\n"
										 " definefloat speed 2\n"
										 " windowDef a { rect 1, 2, 3, 4 onAction { set \"cmd\" \"go\"; } }\n"
										 " windowDef s { rect 5, 6, 7, 8 backcolor 1, 0, 0, 1 }\n"
										 " onTime 0 { transition \"s::backcolor\" \"0 0 0 1\" \"1 1 1 1\" \"1000\";\n"
										 "  transition \"speed\" \"0\" \"1\" \"1000\"; } }\n",
										 "guis/reader.gui");
	ASSERT_NE(gui, nullptr);
	gui->SetStateString("k", "v");
	Run(gui, 100);
	// No focus and an empty text put the none and empty cases into the record, next to a full
	// child, a simple child, a transition on a simple window and one on a defined variable.
	gui->GetDesktop()->focusedChild = nullptr;
	gui->GetDesktop()->text = "";
	const std::string bytes = Save(gui);
	const char *out = getenv("NORV_GUI_SAVE_RECORD");
	const std::string path = out != nullptr ? std::string(out) : decls->fs.Root() + "/reader.save";
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	// An EXPECT, so that a short write still reaches the fclose below.
	EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
	fclose(f);
}

TEST_F(GuiSaveGame, ClockReadingsAtTheEndsOfTheRangeRunOn) {
	const char *file = "windowDef Desktop { rect 0, 0, 640, 480 showtime 1 onTime 0 { set \"gui::ran\" \"1\"; } }\n";
	zxUserInterfaceLocal *saved = LoadText(file, "guis/clock.gui");
	ASSERT_NE(saved, nullptr);
	// The distance from INT_MIN to 100 does not fit an int, so the two extremes put the clock
	// arithmetic of the next step under the greatest strain.
	saved->GetDesktop()->lastTimeRun = INT_MIN;
	saved->GetDesktop()->timeLine = INT_MAX;
	const std::string bytes = Save(saved);
	zxUserInterfaceLocal *loaded = Fresh("guis/clock.gui");
	ASSERT_TRUE(Load(loaded, bytes));
	Run(loaded, 100);
	EXPECT_EQ(loaded->GetDesktop()->lastTimeRun, 100);
	EXPECT_STREQ(loaded->GetStateString("ran"), ""); // the time line has not reached 0
	// Nothing is checked after this; the redraw just has to return with these clock values.
	loaded->Redraw(100);
}

TEST_F(GuiSaveGame, UpdateFromDictionaryRebuildsTheProperties) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480 bordersize 3\n"
										 " windowDef child { rect 0, 0, 10, 10 onAction { x; } } }\n",
										 "guis/dict.gui");
	ASSERT_NE(gui, nullptr);
	zxWindow *child = FullChild(gui->GetDesktop(), "child");
	zxDict dict;
	dict.Set("NAME", "renamed");
	// Values are parsed like properties in a file, expressions included, so the width 3 * 2
	// arrives as 6 once the registers are evaluated.
	dict.Set("rect", "1, 2, 3 * 2, 4");
	dict.Set("forecolor", "1, 0.5, 0, 1");
	dict.Set("textscale", "0.5");
	dict.Set("speed", "7");
	EXPECT_TRUE(child->UpdateFromDictionary(dict));
	EXPECT_STREQ(child->GetName(), "renamed");
	EXPECT_EQ(child->rect.data.w, 6.0f);
	EXPECT_EQ(child->rect.data.h, 4.0f);
	EXPECT_EQ(child->foreColor.data, zxVec4(1.0f, 0.5f, 0.0f, 1.0f));
	EXPECT_EQ(child->textScale.data, 0.5f);
	EXPECT_EQ(child->borderSize, 0.0f); // back to the default
	ASSERT_NE(child->regList.FindReg("rect"), nullptr);
	// A key that is no property of the window becomes a defined variable, readable as text.
	ASSERT_NE(DefinedVar(child, "speed"), nullptr);
	EXPECT_STREQ(DefinedVar(child, "speed")->c_str(), "7");
}

// [SECTION] Demos

class GuiDemoRecord : public GuiSaveTest {
protected:
	void WriteDemo(zxUserInterfaceLocal *gui) {
		const int codec = zxDemoFile::com_compressDemos.GetInteger();
		// Switches compression off while recording, so that what follows the header is the plain
		// body, which is the form the seed needs. The previous setting is put back afterwards.
		zxDemoFile::com_compressDemos.SetInteger(0);
		{
			// The inner scope destroys the demo file, and so closes it, before its contents are
			// read back below.
			zxDemoFile demo;
			ASSERT_TRUE(demo.OpenForWriting("demos/gui.demo"));
			gui->WriteToDemoFile(&demo);
		}
		zxDemoFile::com_compressDemos.SetInteger(codec);
		const std::string file = decls->fs.Saved("demos/gui.demo");
		ASSERT_GT(file.size(), DEMO_HEADER_BYTES);
		const std::string name = gui->GetSourceFile();
		// Strips "guis/" (5) in front and ".gui" (4) at the end, so "guis/demo.gui" gives
		// "demo_state". The GUI's name must have that form.
		DumpSeed("gui_object_demo", name.substr(5, name.size() - 9) + "_state", file.substr(DEMO_HEADER_BYTES));
	}
	// The magic with its terminator and the codec number.
	static constexpr size_t DEMO_HEADER_BYTES = 15;
	std::string ReadDemo(zxUserInterfaceLocal *gui) {
		// With logging on, reading writes a text log that says whether the GUI was kept or made.
		// The log starts anew with each opened demo, so the returned text covers this one read.
		zxDemoFile::com_logDemos.SetBool(true);
		{
			zxDemoFile demo;
			EXPECT_TRUE(demo.OpenForReading("demos/gui.demo"));
			gui->ReadFromDemoFile(&demo);
		}
		zxDemoFile::com_logDemos.SetBool(false);
		return decls->fs.Saved("demoread.log");
	}
};

TEST_F(GuiDemoRecord, StateAndCursorReachAnExistingAndANewGui) {
	zxUserInterfaceLocal *recorded = LoadText("windowDef Desktop { rect 0, 0, 640, 480 }\n", "guis/demo.gui");
	ASSERT_NE(recorded, nullptr);
	recorded->SetStateString("score", "12");
	recorded->SetCursor(100.0f, 50.0f);
	WriteDemo(recorded);

	zxUserInterfaceLocal *existing = Fresh("guis/demo.gui");
	zxWindow *desktop = existing->GetDesktop();
	EXPECT_EQ(ReadDemo(existing), "re-using gui\n");
	// A GUI that already has windows keeps its tree: the same desktop pointer remains and just the
	// state and cursor come from the demo.
	EXPECT_EQ(existing->GetDesktop(), desktop);
	EXPECT_STREQ(existing->GetStateString("score"), "12");
	EXPECT_EQ(existing->CursorX(), 100.0f);
	EXPECT_EQ(existing->CursorY(), 50.0f);

	// A GUI straight from Alloc has no desktop yet, so the read must also load the windows, from
	// the source file the demo names.
	zxUserInterfaceLocal *made = static_cast<zxUserInterfaceLocal *>(uiManager->Alloc());
	EXPECT_EQ(ReadDemo(made), "creating new gui\n");
	ASSERT_NE(made->GetDesktop(), nullptr);
	EXPECT_TRUE(made->GetDesktop()->GetFlags() & WIN_DESKTOP);
	EXPECT_STREQ(made->GetSourceFile(), "guis/demo.gui");
	EXPECT_STREQ(made->GetStateString("score"), "12");
	EXPECT_EQ(made->CursorY(), 50.0f);
}

TEST_F(GuiDemoRecord, DemoGuisAreFoundButNeverSharedListedOrDropped) {
	zxUserInterfaceLocal *recorded = LoadText("windowDef Desktop { rect 0, 0, 640, 480 }\n", "guis/hud.gui");
	ASSERT_NE(recorded, nullptr);
	WriteDemo(recorded);
	// Released first, so that the counts below tell about the demo's GUIs alone.
	uiManager->DeAlloc(recorded);
	ASSERT_EQ(uiManagerLocal.NumGuis(), 0);

	zxUserInterfaceLocal *made = static_cast<zxUserInterfaceLocal *>(uiManager->Alloc());
	ReadDemo(made);
	// A second read into the same GUI must not enter it again, so the count stays at 1.
	ReadDemo(made);
	EXPECT_EQ(uiManagerLocal.NumDemoGuis(), 1);
	EXPECT_EQ(uiManager->FindDemoGui("GUIS/HUD.GUI"), made);
	EXPECT_EQ(uiManager->FindDemoGui("guis/other.gui"), nullptr);
	EXPECT_EQ(uiManager->FindGui("guis/hud.gui", false), nullptr);
	Clear();
	uiManager->ListGuis();
	EXPECT_EQ(CountPrinted("guis/hud.gui"), 0);
	// An empty level load and a DeAlloc are the two ways an ordinary GUI would leave the manager;
	// the demo GUI has to survive both as the same object.
	uiManager->BeginLevelLoad();
	uiManager->EndLevelLoad();
	uiManager->DeAlloc(made);
	EXPECT_EQ(uiManager->FindDemoGui("guis/hud.gui"), made);
	// Loading its file again (as a saved game that does not fit does) keeps it apart.
	EXPECT_TRUE(made->InitFromFile("guis/hud.gui"));
	EXPECT_EQ(uiManagerLocal.NumGuis(), 0);

	// A loaded GUI that plays a demo becomes a demo GUI only.
	zxUserInterfaceLocal *loaded = Fresh("guis/hud.gui");
	ReadDemo(loaded);
	// The two demo GUIs share one source file, so they are counted as objects and not by name.
	EXPECT_EQ(uiManagerLocal.NumDemoGuis(), 2);
	EXPECT_EQ(uiManagerLocal.NumGuis(), 0);
}

} // namespace
