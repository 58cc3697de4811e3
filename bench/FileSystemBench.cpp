// The file system over generated archives (tests/support/make_pk4s.py, into a temporary
// folder at start). Lookups: 50 000 names over 10 archives of 5 000 entries through the
// archives' name hashes, against a linear FilenameCompare walk over the same names.
// Reading: every entry of a 200 MB archive, stored and deflated, through ReadFile, against
// "unzip -p" of the archive to /dev/null; and the cost of opening one entry, which gets a
// fresh minizip handle.

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystemLocal.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"

namespace {

struct Data {
	std::string root;
	std::vector<std::string> names; // every entry of the lookup archives, in search order
	std::vector<std::string> benchEntries;
	std::string benchArchive;

	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-fsbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		const std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/support/make_pk4s.py '" + root +
								"' --lookup --bench 200";
		if (system(cmd.c_str()) != 0) {
			fprintf(stderr, "archive script failed\n");
			exit(1);
		}
		Sys_InitThreads();
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxLib::fileSystem = &fileSystemLocal;
		benchArchive = root + "/bench/base/bench.pk4";
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}

	void Start(const char *folder) {
		if (fileSystemLocal.IsInitialized()) {
			fileSystemLocal.Shutdown(false);
		}
		for (const char *name : { "fs_savepath", "fs_configpath", "fs_devpath" }) {
			cvarSystem->SetCVarString(name, (root + "/save").c_str());
		}
		cvarSystem->SetCVarString("fs_basepath", (root + "/" + folder).c_str());
		fileSystemLocal.Init();
	}
};

Data &D() {
	static Data d;
	return d;
}

void StartLookups() {
	D().Start("lookup");
	D().names.clear();
	for (const searchpath_t *sp = fileSystemLocal.GetSearchPaths(); sp; sp = sp->next) {
		if (sp->pack) {
			for (int i = 0; i < sp->pack->numfiles; i++) {
				D().names.push_back(sp->pack->buildBuffer[i].name.c_str());
			}
		}
	}
}

void BM_LookupHashed(benchmark::State &state) {
	StartLookups();
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(fileSystemLocal.FindInPacks(D().names[i].c_str()));
		i = (i + 7919) % D().names.size();
	}
}
BENCHMARK(BM_LookupHashed);

void BM_LookupLinear(benchmark::State &state) {
	StartLookups();
	size_t i = 0;
	const std::vector<std::string> &names = D().names;
	for (auto _ : state) {
		const char *wanted = names[i].c_str();
		size_t found = names.size();
		for (size_t j = 0; j < names.size(); j++) {
			if (!fileSystemLocal.FilenameCompare(names[j].c_str(), wanted)) {
				found = j;
				break;
			}
		}
		benchmark::DoNotOptimize(found);
		i = (i + 7919) % names.size();
	}
}
BENCHMARK(BM_LookupLinear);
NORV_BENCH_RATIO(BM_LookupHashed, BM_LookupLinear);

void StartReads() {
	D().Start("bench");
	D().benchEntries.clear();
	for (const searchpath_t *sp = fileSystemLocal.GetSearchPaths(); sp; sp = sp->next) {
		if (sp->pack) {
			for (int i = 0; i < sp->pack->numfiles; i++) {
				D().benchEntries.push_back(sp->pack->buildBuffer[i].name.c_str());
			}
		}
	}
}

// Processor seconds of this process or of its finished children: the baseline runs in a
// child, whose time the benchmark library does not see.
double CpuSeconds(int who) {
	struct rusage u;
	getrusage(who, &u);
	return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
		   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

int64_t ArchiveBytes() {
	int64_t total = 0;
	for (const std::string &name : D().benchEntries) {
		total += fileSystemLocal.ReadFile(name.c_str(), nullptr);
	}
	return total;
}

void BM_ReadFileAll(benchmark::State &state) {
	StartReads();
	int64_t bytes = 0;
	for (auto _ : state) {
		const double start = CpuSeconds(RUSAGE_SELF);
		for (const std::string &name : D().benchEntries) {
			void *buffer = nullptr;
			const int len = fileSystemLocal.ReadFile(name.c_str(), &buffer);
			if (len < 0) {
				state.SkipWithError("read failed");
				return;
			}
			bytes += len;
			fileSystemLocal.FreeFile(buffer);
		}
		state.SetIterationTime(CpuSeconds(RUSAGE_SELF) - start);
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadFileAll)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UnzipPipe(benchmark::State &state) {
	StartReads();
	const std::string cmd = "unzip -p '" + D().benchArchive + "' > /dev/null";
	const int64_t archiveBytes = ArchiveBytes();
	int64_t bytes = 0;
	for (auto _ : state) {
		const double start = CpuSeconds(RUSAGE_CHILDREN);
		if (system(cmd.c_str()) != 0) {
			state.SkipWithError("unzip failed");
			return;
		}
		state.SetIterationTime(CpuSeconds(RUSAGE_CHILDREN) - start);
		bytes += archiveBytes;
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_UnzipPipe)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
NORV_BENCH_RATE_RATIO(BM_ReadFileAll / iterations : 3 / manual_time, BM_UnzipPipe / iterations : 3 / manual_time);

// One open of an entry: a fresh handle on the archive, positioned and opened for reading.
void BM_EntryOpen(benchmark::State &state) {
	StartReads();
	const char *name = D().benchEntries[D().benchEntries.size() / 2].c_str();
	for (auto _ : state) {
		zxFile *f = fileSystemLocal.OpenFileRead(name);
		fileSystemLocal.CloseFile(f);
	}
}
BENCHMARK(BM_EntryOpen);

} // namespace
