// The event loop on the real event pump: dispatch, key state, command text, the pushed
// ring, and the journal: a scripted run recorded and replayed gives the same events and
// user commands, and an independent reader reads both journal files back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/EventLoop.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/UsercmdGenLocal.h"
#include "tests/input/InputTestSupport.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestFileSystem.h"

namespace {

std::vector<std::string> commandLines;

void RecordCommand(const zxCmdArgs &args) {
	commandLines.push_back(args.Args(0, -1, false));
}

// Checks the key state as the session sees the event.
class KeyStateSession : public zxRecordingSession {
public:
	std::vector<bool> downAtDelivery;
	bool ProcessEvent(const sysEvent_t *event) override {
		if (event->evType == SE_KEY) {
			downAtDelivery.push_back(zxKeyInput::IsDown(event->evValue));
		}
		return zxRecordingSession::ProcessEvent(event);
	}
};

class EventLoopTest : public SdlInputTest {
protected:
	void SetUp() override {
		SdlInputTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			cmdSystem->AddCommand("quit", RecordCommand, 0, "test");
			cmdSystem->AddCommand("vid_restart", RecordCommand, 0, "test");
		}
		// Text an earlier test left in the buffer runs now, not in this test.
		cmdSystem->ExecuteCommandBuffer();
		commandLines.clear();
		previousFileSystem = fileSystem;
		fileSystem = &scoped.fs;
		zxEventLoop::com_journal.SetInteger(0);
	}

	void TearDown() override {
		zxEventLoop::com_journal.SetInteger(0);
		fileSystem = previousFileSystem;
		SdlInputTest::TearDown();
	}

	zxScopedTestFileSystem scoped;
	zxFileSystem *previousFileSystem = nullptr;
};

} // namespace

// [EventLoop] Dispatch
TEST_F(EventLoopTest, KeysUpdateKeyStateBeforeTheSession) {
	KeyStateSession keySession;
	session = &keySession;
	zxEventLoop loop;
	loop.Init();
	PushKey(true, 'k', SDL_SCANCODE_K);
	PushKey(false, 'k', SDL_SCANCODE_K);
	PushText("k");
	EXPECT_EQ(loop.RunEventLoop(), 0);
	session = &recordingSession;
	ASSERT_EQ(keySession.events.size(), 3u);
	EXPECT_EQ(keySession.downAtDelivery, (std::vector<bool>{ true, false }));
	EXPECT_TRUE(IsChar(keySession.events[2], 'k'));
	loop.Shutdown();
}

TEST_F(EventLoopTest, ConsoleLinesRunAtTheNextBufferExecution) {
	zxEventLoop loop;
	loop.Init();
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_QUIT;
	Push(ev);
	// The quit event ends the first frame; "quit" comes in the second.
	loop.RunEventLoop();
	EXPECT_TRUE(commandLines.empty());
	loop.RunEventLoop();
	EXPECT_EQ(commandLines, (std::vector<std::string>{ "quit" }));
	// Console lines go to the command buffer, not to the session.
	EXPECT_TRUE(recordingSession.events.empty());
	loop.Shutdown();
}

TEST_F(EventLoopTest, WithoutCommandExecutionTheBufferWaits) {
	zxEventLoop loop;
	loop.Init();
	PushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_ALT);
	loop.RunEventLoop(false);
	loop.RunEventLoop(false);
	EXPECT_TRUE(commandLines.empty());
	loop.RunEventLoop(true);
	EXPECT_EQ(commandLines, (std::vector<std::string>{ "vid_restart partial" }));
	loop.Shutdown();
}

TEST_F(EventLoopTest, NoJournalPrintsNothing) {
	zxEventLoop loop;
	loop.Init();
	EXPECT_EQ(loop.JournalLevel(), 0);
	EXPECT_EQ(TestCommon().printed, "");
	EXPECT_EQ(loop.com_journalFile, nullptr);
	loop.Shutdown();
}

TEST_F(EventLoopTest, PushedEventsComeFirstAndOverflowDropsTheOldest) {
	zxEventLoop loop;
	loop.Init();
	PushKey(true, 'r', SDL_SCANCODE_R);
	for (int i = 0; i < MAX_PUSHED_EVENTS + 2; i++) {
		sysEvent_t ev;
		memset(&ev, 0, sizeof(ev));
		ev.evType = SE_CONSOLE;
		ev.evValue = i;
		ev.evPtrLength = 8;
		ev.evPtr = Mem_Alloc(8);
		strcpy(static_cast<char *>(ev.evPtr), "quit");
		loop.PushEvent(&ev);
	}
	// One warning for the run of overflows; the two oldest (and their text) are gone.
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "Com_PushEvent overflow\n");
	sysEvent_t first = loop.GetEvent();
	EXPECT_EQ(first.evValue, 2);
	loop.ProcessEvent(first);
	for (int i = 3; i < MAX_PUSHED_EVENTS + 2; i++) {
		loop.ProcessEvent(loop.GetEvent());
	}
	EXPECT_TRUE(IsKey(loop.GetEvent(), 'r', 1));
	loop.Shutdown();
}

// [EventLoop] Configuration files in the journal, through the real file system
TEST_F(EventLoopTest, ConfigReadsAreRecordedAndReplayed) {
	zxScratchFileSystem files;
	files.Add("jt.cfg", "echo recorded\n");
	files.Add("jt.txt", "not a config");
	zxEventLoop::com_journal.SetInteger(1);
	eventLoop->Init();
	void *buffer = nullptr;
	ASSERT_EQ(fileSystem->ReadFile("jt.cfg", &buffer), 14);
	fileSystem->FreeFile(buffer);
	ASSERT_EQ(fileSystem->ReadFile("jt.txt", &buffer), 12);
	fileSystem->FreeFile(buffer);
	EXPECT_EQ(fileSystem->ReadFile("jt.cfg", nullptr), 14); // no contents: nothing recorded
	eventLoop->Shutdown();
	EXPECT_EQ(files.Saved("journaldata.dat"), std::string("\x0e\0\0\0", 4) + "echo recorded\n");

	files.Add("jt.cfg", "echo changed on disk\n");
	zxEventLoop::com_journal.SetInteger(2);
	eventLoop->Init();
	ASSERT_EQ(fileSystem->ReadFile("jt.cfg", &buffer), 14);
	EXPECT_STREQ(static_cast<char *>(buffer), "echo recorded\n");
	fileSystem->FreeFile(buffer);
	// The journal holds no more: the read fails rather than going to the disk.
	EXPECT_EQ(fileSystem->ReadFile("jt.cfg", &buffer), -1);
	EXPECT_EQ(buffer, nullptr);
	eventLoop->Shutdown();
	zxEventLoop::com_journal.SetInteger(0);
}

// [EventLoop] Journal files
TEST_F(EventLoopTest, MissingJournalFilesSwitchJournalingOff) {
	// Only one of the two files exists: the one that opened must be closed again.
	scoped.fs.AddDiskFile("journal.dat", "");
	zxEventLoop::com_journal.SetInteger(2);
	zxEventLoop loop;
	loop.Init();
	EXPECT_EQ(loop.JournalLevel(), 0);
	EXPECT_EQ(loop.com_journalFile, nullptr);
	EXPECT_EQ(loop.com_journalDataFile, nullptr);
	EXPECT_EQ(scoped.fs.openFiles, 0);
	EXPECT_EQ(TestCommon().printed, "Replaying journaled events\nCouldn't open journal files\n");
	loop.Shutdown();
}

namespace {

// One scripted run: per frame, the SDL events of the script (recording only), the event
// loop, then one user command.
struct RunResult {
	std::vector<sysEvent_t> events;
	std::vector<std::string> commands;
	std::vector<usercmd_t> usercmds;
};

const int SCRIPT_FRAMES = 8;

void PushScriptFrame(int frame) {
	switch (frame) {
	case 0:
		PushKey(true, 'w', SDL_SCANCODE_W);
		PushMotion(7, -2);
		break;
	case 1:
		PushText("j\xc3\xa9");
		PushButton(true, SDL_BUTTON_LEFT);
		break;
	case 2:
		PushWheel(0, -1);
		PushKey(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
		break;
	case 3:
		PushKey(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
		PushKey(false, 'w', SDL_SCANCODE_W);
		break;
	case 4:
		PushButton(false, SDL_BUTTON_LEFT);
		PushMotion(-30, 12);
		break;
	case 5:
		PushKey(false, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
		PushKey(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
		break;
	default:
		break;
	}
}

} // namespace

class JournalTest : public EventLoopTest {
protected:
	void SetUp() override {
		EventLoopTest::SetUp();
		zxKeyInput::SetBinding('w', "_forward");
		zxKeyInput::SetBinding(K_MOUSE1, "_attack");
		zxKeyInput::SetBinding(K_MWHEELDOWN, "_impulse4");
		zxKeyInput::SetBinding(K_SHIFT, "_speed");
	}

	void TearDown() override {
		zxKeyInput::SetBinding('w', "");
		zxKeyInput::SetBinding(K_MOUSE1, "");
		zxKeyInput::SetBinding(K_MWHEELDOWN, "");
		zxKeyInput::SetBinding(K_SHIFT, "");
		EventLoopTest::TearDown();
	}

	RunResult Run(int level) {
		RunResult result;
		zxEventLoop::com_journal.SetInteger(level);
		zxEventLoop loop;
		loop.Init();
		EXPECT_EQ(loop.JournalLevel(), level);
		if (level == 1) {
			// Configuration files read while recording land in the data journal.
			for (const char *text : { "bind w _forward", "seta sensitivity 5" }) {
				int len = (int)strlen(text);
				loop.com_journalDataFile->Write(&len, 4);
				loop.com_journalDataFile->Write(text, len);
			}
		}
		zxUsercmdGenLocal gen;
		// The mouse smoothing history is shared by every generator: start from rest.
		for (int i = 0; i < 8; i++) {
			gen.GetDirectUsercmd();
		}
		recordingSession.events.clear();
		commandLines.clear();
		for (int frame = 0; frame < SCRIPT_FRAMES; frame++) {
			Sys_GenerateEvents();
			if (level != 2) {
				PushScriptFrame(frame);
			}
			loop.RunEventLoop();
			result.usercmds.push_back(gen.GetDirectUsercmd());
		}
		result.events = recordingSession.events;
		result.commands = commandLines;
		loop.Shutdown();
		return result;
	}
};

TEST_F(JournalTest, ReplayGivesTheSameEventsAndUserCommands) {
	RunResult live = Run(1);
	ASSERT_EQ(scoped.fs.openFiles, 0);
	RunResult replay = Run(2);

	// The script reached the session and the command buffer as it should.
	ASSERT_GE(live.events.size(), 10u);
	EXPECT_EQ(live.commands, (std::vector<std::string>{ "vid_restart partial" }));

	ASSERT_EQ(replay.events.size(), live.events.size());
	for (size_t i = 0; i < live.events.size(); i++) {
		EXPECT_EQ(replay.events[i].evType, live.events[i].evType) << "event " << i;
		EXPECT_EQ(replay.events[i].evValue, live.events[i].evValue) << "event " << i;
		EXPECT_EQ(replay.events[i].evValue2, live.events[i].evValue2) << "event " << i;
		EXPECT_EQ(replay.events[i].evPtrLength, live.events[i].evPtrLength) << "event " << i;
	}
	EXPECT_EQ(replay.commands, live.commands);

	ASSERT_EQ(replay.usercmds.size(), live.usercmds.size());
	bool moved = false;
	for (size_t i = 0; i < live.usercmds.size(); i++) {
		const usercmd_t &a = live.usercmds[i];
		const usercmd_t &b = replay.usercmds[i];
		EXPECT_EQ(b.gameFrame, a.gameFrame) << "usercmd " << i;
		EXPECT_EQ(b.gameTime, a.gameTime) << "usercmd " << i;
		EXPECT_EQ(b.duplicateCount, a.duplicateCount) << "usercmd " << i;
		EXPECT_EQ(b.buttons, a.buttons) << "usercmd " << i;
		EXPECT_EQ(b.forwardmove, a.forwardmove) << "usercmd " << i;
		EXPECT_EQ(b.rightmove, a.rightmove) << "usercmd " << i;
		EXPECT_EQ(b.upmove, a.upmove) << "usercmd " << i;
		for (int j = 0; j < 3; j++) {
			EXPECT_EQ(b.angles[j], a.angles[j]) << "usercmd " << i << " angle " << j;
		}
		EXPECT_EQ(b.mx, a.mx) << "usercmd " << i;
		EXPECT_EQ(b.my, a.my) << "usercmd " << i;
		EXPECT_EQ(b.impulse, a.impulse) << "usercmd " << i;
		EXPECT_EQ(b.flags, a.flags) << "usercmd " << i;
		EXPECT_EQ(b.sequence, a.sequence) << "usercmd " << i;
		moved = moved || a.forwardmove != 0;
	}
	// The commands carried the scripted input, not just rest.
	EXPECT_TRUE(moved);
	EXPECT_EQ(live.usercmds[0].forwardmove, 127);
	EXPECT_TRUE(live.usercmds[1].buttons & BUTTON_ATTACK);
	EXPECT_EQ(live.usercmds[2].impulse, 4);
	EXPECT_EQ(live.usercmds[0].mx, 7);
}

TEST_F(JournalTest, IndependentReaderReadsBothFiles) {
	RunResult live = Run(1);
	const std::string journal = scoped.fs.Folder() + "/journal.dat";
	const std::string data = scoped.fs.Folder() + "/journaldata.dat";
	const std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/read_journal.py --journal '" +
							journal + "' --data '" + data + "'";
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::vector<std::string> lines;
	char line[4096];
	while (fgets(line, sizeof(line), p)) {
		std::string s(line);
		if (!s.empty() && s.back() == '\n') {
			s.pop_back();
		}
		lines.push_back(s);
	}
	ASSERT_EQ(pclose(p), 0) << cmd;

	// Every event the session saw, plus one SE_NONE per frame and the console line, in
	// order; every pointer field is 0.
	std::vector<std::string> events, dataLines;
	int frameEnds = 0;
	for (const std::string &l : lines) {
		if (l.rfind("event ", 0) == 0) {
			int type, v1, v2, len;
			unsigned long long ptr;
			ASSERT_EQ(sscanf(l.c_str(), "event %d %d %d %d %llu", &type, &v1, &v2, &len, &ptr), 5) << l;
			EXPECT_EQ(ptr, 0u) << l;
			if (type == SE_NONE) {
				frameEnds++;
			} else {
				events.push_back(l);
			}
		} else {
			dataLines.push_back(l);
		}
	}
	// One SE_NONE ends each frame's reading (Alt+Enter ends its frame early: the rest of
	// that frame's events are read in the next).
	EXPECT_EQ(frameEnds, SCRIPT_FRAMES);
	std::vector<std::string> expected;
	for (const sysEvent_t &ev : live.events) {
		expected.push_back("event " + std::to_string(ev.evType) + " " + std::to_string(ev.evValue) + " " +
						   std::to_string(ev.evValue2) + " 0 0 -");
	}
	// The console line sits where it arrived; take it out for the comparison.
	std::vector<std::string> withoutConsole;
	std::string consoleLine;
	for (const std::string &l : events) {
		if (l.rfind("event 6 ", 0) == 0) {
			consoleLine = l;
		} else {
			withoutConsole.push_back(l);
		}
	}
	EXPECT_EQ(withoutConsole, expected);
	// "vid_restart partial" and its terminator, 20 bytes.
	EXPECT_EQ(consoleLine, "event 6 0 0 20 0 7669645f72657374617274207061727469616c00");
	EXPECT_EQ(dataLines, (std::vector<std::string>{ "data 15 62696e642077205f666f7277617264",
													"data 18 736574612073656e73697469766974792035" }));
}

namespace {

struct BadRecord {
	const char *what;
	std::string bytes;
	std::string error;
};

std::string Record(int type, int value, int value2, int length, const std::string &data = "") {
	std::string r(24, '\0');
	memcpy(&r[0], &type, 4);
	memcpy(&r[4], &value, 4);
	memcpy(&r[8], &value2, 4);
	memcpy(&r[12], &length, 4);
	// A recorded pointer field is meaningless: the reader must not use it.
	memset(&r[16], 0xAB, 8);
	return r + data;
}

} // namespace

TEST_F(EventLoopTest, ReplayRefusesBadRecords) {
	const BadRecord rows[] = {
		{ "negative length", Record(SE_CONSOLE, 0, 0, -1), "Error reading from journal file: bad data length -1" },
		{ "longer than a console line", Record(SE_CONSOLE, 0, 0, MAX_JOURNAL_DATA + 1, std::string(300, 'x')),
		  "Error reading from journal file: bad data length 257" },
		{ "huge length", Record(SE_CONSOLE, 0, 0, 0x7fffffff), "Error reading from journal file: bad data length 2147483647" },
		{ "unknown type", Record(9, 0, 0, 0), "Error reading from journal file: bad event type 9" },
		{ "cut record", Record(SE_KEY, 'a', 1, 0).substr(0, 20), "Error reading from journal file" },
		{ "cut data", Record(SE_CONSOLE, 0, 0, 10, "quit"), "Error reading from journal file" },
	};
	for (const BadRecord &row : rows) {
		scoped.fs.AddDiskFile("journal.dat", row.bytes);
		scoped.fs.AddDiskFile("journaldata.dat", "");
		zxEventLoop::com_journal.SetInteger(2);
		zxEventLoop loop;
		loop.Init();
		ASSERT_EQ(loop.JournalLevel(), 2) << row.what;
		try {
			loop.RunEventLoop();
			ADD_FAILURE() << row.what << ": replay went on";
		} catch (const zxTestFatalError &e) {
			EXPECT_EQ(e.message, row.error) << row.what;
		}
		loop.Shutdown();
	}
}

TEST_F(EventLoopTest, ReplayIgnoresRecordedPointersAndTerminatesText) {
	// A longest console line without its terminator, then a key with a stale pointer.
	std::string journal = Record(SE_CONSOLE, 0, 0, MAX_JOURNAL_DATA, "quit" + std::string(MAX_JOURNAL_DATA - 4, ' ')) +
						  Record(SE_KEY, 'z', 1, 0) + Record(SE_NONE, 0, 0, 0);
	scoped.fs.AddDiskFile("journal.dat", journal);
	scoped.fs.AddDiskFile("journaldata.dat", "");
	zxEventLoop::com_journal.SetInteger(2);
	zxEventLoop loop;
	loop.Init();
	loop.RunEventLoop();
	EXPECT_EQ(commandLines, (std::vector<std::string>{ "quit" }));
	ASSERT_EQ(recordingSession.events.size(), 1u);
	EXPECT_TRUE(IsKey(recordingSession.events[0], 'z', 1));
	EXPECT_EQ(recordingSession.events[0].evPtr, nullptr);
	loop.Shutdown();
}

TEST_F(EventLoopTest, ReplayedFrameEndWithDataIsReleased) {
	// Only a journal can give SE_NONE data; the leak checker fails the test if it stays.
	scoped.fs.AddDiskFile("journal.dat", Record(SE_NONE, 0, 0, 4, "data") + Record(SE_KEY, 'z', 1, 0) + Record(SE_NONE, 0, 0, 0));
	scoped.fs.AddDiskFile("journaldata.dat", "");
	zxEventLoop::com_journal.SetInteger(2);
	zxEventLoop loop;
	loop.Init();
	loop.RunEventLoop();
	EXPECT_TRUE(recordingSession.events.empty());
	loop.RunEventLoop();
	ASSERT_EQ(recordingSession.events.size(), 1u);
	loop.Shutdown();
}
