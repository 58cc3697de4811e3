#ifndef NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONMENUTESTSUPPORT_H
#define NORV_TESTS_FRAMEWORK_SUPPORT_SESSIONMENUTESTSUPPORT_H

// The menu tests' ground: the session ground of SessionTestSupport.h under a common object
// whose quit is recorded and whose GUI frames are whole engine frames with a test's step
// first, and a command system that records what is buffered ("cmd <exec> <text>") into the
// same transcript. The language strings read "<id>" back as "T<id>".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "sys/Sys.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/LangDict.h"

class zxMenuCommon : public zxCommonLocal {
public:
	bool initialized = true;
	int frames = 0;
	// Runs first in every GUI frame, with the frame's number from 1.
	std::function<void(int)> onFrame;
	zxLangDict lang;

	void Quit() override { StandInCalls_Record("common Quit"); }
	bool IsInitialized() const override { return initialized; }
	const zxLangDict *GetLanguageDict() override { return &lang; }
	void GUIFrame(bool execCmd, bool network) override {
		StandInCalls_Record(va("common GUIFrame %d %d", execCmd ? 1 : 0, network ? 1 : 0));
		// A box nobody answers would wait for ever.
		if (++frames > 200) {
			fprintf(stderr, "a waiting box was never answered\n");
			abort();
		}
		if (onFrame) {
			onFrame(frames);
		}
		zxCommonLocal::GUIFrame(execCmd, network);
	}
};

class zxBufferRecordingCmdSystem : public zxRecordingCmdSystem {
public:
	void BufferCommandText(cmdExecution_t exec, const char *text) override {
		StandInCalls_Record(va("cmd %d %s", static_cast<int>(exec), text));
		if (onBuffer) {
			onBuffer(text);
		}
	}
	// Stands for running the text.
	std::function<void(const char *)> onBuffer;
};

// Variables a test changes, set back to what they were before it when it ends.
class zxSavedCVars {
public:
	explicit zxSavedCVars(std::vector<const char *> names) : names(std::move(names)) {}
	void Save() {
		values.clear();
		for (const char *name : names) {
			values.push_back(cvarSystem->GetCVarString(name));
		}
	}
	void Restore() const {
		for (size_t i = 0; i < values.size(); i++) {
			cvarSystem->SetCVarString(names[i], values[i].c_str());
		}
	}

private:
	std::vector<const char *> names;
	std::vector<std::string> values;
};

class zxSessionMenuTest : public zxSessionTest {
public:
	zxMenuCommon menuCommon;
	zxBufferRecordingCmdSystem buffer;
	zxUserInterfaceDouble *mainMenu = nullptr;
	zxUserInterfaceDouble *restartMenu = nullptr;
	zxUserInterfaceDouble *msg = nullptr;
	zxUserInterfaceDouble *other = nullptr;

protected:
	void SetUp() override {
		zxSessionTest::SetUp();
		for (const char *id : { "#str_07212", "#str_04339", "#str_04340", "#str_04341", "#str_04342", "#str_04315",
								"#str_04316", "#str_00625", "#str_00626", "#str_07230", "#str_04141", "#str_07231",
								"#str_07232", "#str_07233", "#str_04137", "#str_09001" }) {
			menuCommon.lang.AddKeyVal(id, (std::string("T") + id).c_str());
		}
		menuCommon.lang.AddKeyVal("#str_04315", "allowed %d");
		Install();
		// The first frame of a program would refresh the menu's key names for the layout.
		if (zxCVar *layout = cvarSystem->Find("joy_gamepadLayout")) {
			layout->ClearModified();
		}
		savedDeveloper = cvarSystem->GetCVarBool("developer");
		cvarSystem->SetCVarBool("developer", true);
	}

	void TearDown() override {
		cvarSystem->SetCVarBool("developer", savedDeveloper);
		Uninstall();
		zxSessionTest::TearDown();
	}

	// The session's GUIs as stand-ins; "guis/other.gui" is a GUI of no menu of its own.
	void Install() {
		savedCmd = cmdSystem;
		cmdSystem = &buffer;
		common = &menuCommon;
		zxLib::common = &menuCommon;
		mainMenu = static_cast<zxUserInterfaceDouble *>(s.guiMainMenu);
		restartMenu = static_cast<zxUserInterfaceDouble *>(s.guiRestartMenu);
		msg = static_cast<zxUserInterfaceDouble *>(s.guiMsg);
		other = UIDouble_Gui("guis/other.gui");
	}

	void Uninstall() {
		s.Shutdown();
		cmdSystem = savedCmd;
		common = &commonLocal;
		zxLib::common = &commonLocal;
	}

	// Starts the session again over these files, as the fixture had it.
	void Restart(const zxDeclFiles &files) {
		cmdSystem = savedCmd;
		common = &commonLocal;
		zxLib::common = &commonLocal;
		Start(files);
		Install();
	}

	// Runs a console line at once through the real command system; returns what it printed.
	std::string Command(const std::string &line) {
		Clear();
		savedCmd->BufferCommandText(CMD_EXEC_NOW, line.c_str());
		return Printed();
	}
	// The first line of the text that starts with the prefix, without its newline; "" for none.
	static std::string LineStarting(const std::string &text, const std::string &prefix) {
		for (size_t at = 0; at < text.size();) {
			const size_t end = std::min(text.find('\n', at), text.size());
			if (text.compare(at, prefix.size(), prefix) == 0) {
				return text.substr(at, end - at);
			}
			at = end + 1;
		}
		return "";
	}
	static void Queue(zxUserInterfaceDouble *gui, std::initializer_list<const char *> commands) {
		for (const char *c : commands) {
			gui->queuedCommands.Append(c);
		}
	}

	zxCmdSystem *savedCmd = nullptr;
	bool savedDeveloper = false;
};

#endif
