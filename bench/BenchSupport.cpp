#include "bench/BenchSupport.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestHost.h"

namespace {

std::vector<std::pair<std::string, std::string>> &Ratios() {
	static std::vector<std::pair<std::string, std::string>> ratios;
	return ratios;
}

class RecordingReporter : public benchmark::ConsoleReporter {
public:
	std::map<std::string, double> times; // run name -> time per iteration

	void ReportRuns(const std::vector<Run> &runs) override {
		for (const Run &run : runs) {
			if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
				times[run.benchmark_name()] = run.GetAdjustedRealTime();
			}
		}
		ConsoleReporter::ReportRuns(runs);
	}
};

// "BM_x/16/4" -> ("BM_x", "/16/4")
std::pair<std::string, std::string> SplitName(const std::string &name) {
	size_t slash = name.find('/');
	if (slash == std::string::npos) {
		return {name, ""};
	}
	return {name.substr(0, slash), name.substr(slash)};
}

} // namespace

int zxBench::AddRatio(const char *ours, const char *baseline) {
	Ratios().emplace_back(ours, baseline);
	return 0;
}

int main(int argc, char **argv) {
	common = &TestCommon();
	sys = &TestSys();
	zxLib::sys = sys;
	zxLib::common = common;
	zxLib::Init();

	benchmark::Initialize(&argc, argv);
	RecordingReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	printf("\n%-72s %12s\n", "ours vs baseline", "speed-up");
	for (const auto &pair : Ratios()) {
		for (const auto &entry : reporter.times) {
			auto parts = SplitName(entry.first);
			if (parts.first != pair.first) {
				continue;
			}
			auto base = reporter.times.find(pair.second + parts.second);
			if (base == reporter.times.end() || entry.second <= 0.0) {
				continue;
			}
			printf("%-72s %11.2fx\n", (entry.first + " / " + pair.second + parts.second).c_str(),
				   base->second / entry.second);
		}
	}
	benchmark::Shutdown();
	zxLib::ShutDown();
	return 0;
}
