#ifndef NORV_BENCH_SOUNDBENCH_H
#define NORV_BENCH_SOUNDBENCH_H

// The sound benchmarks' common ground: the sound system on OpenAL Soft's wave driver,
// writing to /dev/null, and ten seconds of mono PCM to play.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"

// Starts the sound system once; its OpenAL configuration goes into a folder of the name.
inline void StartBenchSound(const char *folderName) {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	const std::string folder = (std::filesystem::temp_directory_path() / folderName).string();
	std::filesystem::create_directories(folder);
	const std::string conf = folder + "/alsoft.conf";
	std::ofstream(conf) << "[general]\ndrivers = wave\n[wave]\nfile = /dev/null\n";
	setenv("ALSOFT_CONF", conf.c_str(), 1);
	setenv("ALSOFT_DRIVERS", "wave", 1);
	Sys_InitThreads();
	cmdSystem->Init();
	cvarSystem->Init();
	zxCVar::RegisterStaticVars();
	soundSystemLocal.Init();
	soundSystemLocal.InitHW();
	zxBench::AtShutdown([] { soundSystemLocal.Shutdown(); });
}

const int BENCH_PCM_SECONDS = 10;

// Ten seconds of mono PCM at 44.1 kHz, each value different.
inline const std::vector<short> &BenchPcm() {
	static std::vector<short> values;
	if (values.empty()) {
		values.resize(BENCH_PCM_SECONDS * PRIMARYFREQ);
		for (size_t i = 0; i < values.size(); i++) {
			values[i] = static_cast<short>((i * 37) % 30000 - 15000);
		}
	}
	return values;
}

// Makes a sample play the PCM above from its memory, without a file.
inline void UseBenchPcm(zxSoundSample &sample) {
	const std::vector<short> &values = BenchPcm();
	sample.objectInfo.wFormatTag = WAVE_FORMAT_TAG_PCM;
	sample.objectInfo.nChannels = 1;
	sample.objectInfo.nSamplesPerSec = PRIMARYFREQ;
	sample.objectInfo.wBitsPerSample = 16;
	sample.objectSize = static_cast<int>(values.size());
	sample.objectMemSize = sample.objectSize * 2;
	sample.nonCacheData = reinterpret_cast<unsigned char *>(const_cast<short *>(values.data()));
}

#endif
