#ifndef NORV_TESTS_SOUND_SOUNDTEST_H
#define NORV_TESTS_SOUND_SOUNDTEST_H

// The sound tests' common ground: the real common object with its printed text recorded,
// a test file system holding the files of make_sounds.py asked for, and OpenAL Soft writing
// its mix to a wave file of the test's own (its wave driver, no sound device). The sound
// system is started by the tests that need it and always stopped afterwards; the OpenAL
// table and the clock a test replaced are put back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/SetCVars.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestThreads.h"

// The folder make_sounds.py filled (the build runs it).
inline std::string SoundFixture(const std::string &name) {
	return std::string(NORV_SOUND_FIXTURES_DIR) + name;
}

inline std::string ReadFixture(const std::string &name) {
	std::ifstream in(SoundFixture(name), std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

// What a command printed on its standard output.
inline std::string CommandOutput(const std::string &command) {
	std::string out;
	FILE *p = popen(command.c_str(), "r");
	if (!p) {
		return out;
	}
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0) {
		out.append(buffer, n);
	}
	pclose(p);
	return out;
}

// OpenAL reads its configuration once, at its first call in the process: every test of
// the program shares one wave file, named here before that call, in a folder removed when
// the program ends.
inline const std::string &OpenALWaveFile() {
	static std::string wave;
	if (wave.empty()) {
		static const std::string folder = (std::filesystem::temp_directory_path() /
										   ("norv-sound-" + std::to_string(getpid())))
											  .string();
		std::filesystem::create_directories(folder);
		atexit([] {
			std::error_code ec;
			std::filesystem::remove_all(folder, ec);
		});
		wave = folder + "/out.wav";
		const std::string conf = folder + "/alsoft.conf";
		std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = " << wave << "\n";
		setenv("ALSOFT_CONF", conf.c_str(), 1);
		setenv("ALSOFT_DRIVERS", "wave", 1);
	}
	return wave;
}

namespace {
unsigned fakeNow = 0;
unsigned FakeMilliseconds() {
	return fakeNow;
}
} // namespace

class zxSoundTest : public zxFrameworkTest {
protected:
	zxTestFileSystem fs;
	zxSetCVars setCVars;

	void SetUp() override {
		zxFrameworkTest::SetUp();
		OpenALWaveFile();
		RestartTestThreads();
		savedFileSystem = fileSystem;
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
	}

	void TearDown() override {
		soundSystemLocal.Shutdown();
		for (const char *name :
			 { "listSounds", "listSoundDecoders", "listSubtitles", "reloadSounds", "testSound", "s_restart" }) {
			cmdSystem->RemoveCommand(name);
		}
		openal = OpenAL_ProgramTable();
		Snd_Milliseconds = Sys_Milliseconds;
		setCVars.PutBack();
		const char *const defaults[][2] = { { "s_device", "default" }, { "s_noSound", "0" },
											{ "s_numberOfSpeakers", "2" }, { "s_force22kHz", "0" },
											{ "s_alHRTF", "-1" }, { "s_alOutputLimiter", "-1" },
											{ "s_maxSoundsPerShader", "0" }, { "s_realTimeDecoding", "1" },
											{ "sys_lang", "english" }, { "s_decompressionLimit", "6" },
											{ "com_purgeAll", "0" }, { "com_makingBuild", "0" }, { "s_useEAXReverb", "1" } };
		for (const auto &d : defaults) {
			cvarSystem->SetCVarString(d[0], d[1]);
		}
		fileSystem = savedFileSystem;
		zxLib::fileSystem = savedFileSystem;
		zxFrameworkTest::TearDown();
	}

	// Put back when the test ends.
	void Set(const char *name, const char *value) { setCVars.Set(name, value); }

	// Starts the sound system on the wave device and its hardware.
	void Start() {
		soundSystemLocal.Init();
		soundSystemLocal.InitHW();
	}

	// Puts a fixture file into the test file system under a name of the test's choosing.
	void AddSound(const std::string &fixture, const std::string &as, time_t timestamp = 0) {
		fs.AddFile(as, ReadFixture(fixture), timestamp);
	}

	// Runs the clock the sound system reads by hand.
	void UseFakeClock(unsigned now) {
		fakeNow = now;
		Snd_Milliseconds = FakeMilliseconds;
	}
	void SetClock(unsigned now) { fakeNow = now; }

private:
	zxFileSystem *savedFileSystem = nullptr;
};

#endif
