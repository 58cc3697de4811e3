#include "bench/BenchSupport.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProgramServices.h"
#include "tests/support/TestHost.h"

namespace {

struct Ratio {
	std::string ours, baseline;
	const char *group; // null when the pair counts towards no lowest ratio
	bool rate;         // bytes per second of two named runs rather than time per iteration
};

std::vector<Ratio> &Ratios() {
	static std::vector<Ratio> ratios;
	return ratios;
}

class RecordingReporter : public benchmark::ConsoleReporter {
public:
	struct Result {
		// Processor time per iteration, as the machine may be shared; wall time for a benchmark
		// that asks for it (its baseline runs as another process).
		double time = 0.0;
		double bytes = 0.0; // per second
		bool median = false;
	};
	std::map<std::string, Result> results; // run name -> the single run, or the median of repetitions

	void ReportRuns(const std::vector<Run> &runs) override {
		for (const Run &run : runs) {
			if (run.error_occurred) {
				continue;
			}
			const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			if (run.run_type != Run::RT_Iteration && !median) {
				continue;
			}
			Result &r = results[run.run_name.str()];
			if (r.median && !median) {
				continue;
			}
			r.time = run.run_name.time_type == "real_time" ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
			auto bytes = run.counters.find("bytes_per_second");
			r.bytes = bytes != run.counters.end() ? static_cast<double>(bytes->second) : 0.0;
			r.median = median;
		}
		ConsoleReporter::ReportRuns(runs);
	}
};

// "BM_x/16/4" -> ("BM_x", "/16/4")
std::pair<std::string, std::string> SplitName(const std::string &name) {
	size_t slash = name.find('/');
	if (slash == std::string::npos) {
		return { name, "" };
	}
	return { name.substr(0, slash), name.substr(slash) };
}

// Lowest ratio of a group and the pair that gave it.
struct Lowest {
	double ratio = 0.0;
	std::string pair;
};

// A stringized name as the benchmark library spells it: the formatter may have put spaces
// around the '/' and ':' of an argument list.
std::string RunName(const char *text) {
	std::string name;
	for (const char *c = text; *c; c++) {
		if (*c != ' ') {
			name += *c;
		}
	}
	return name;
}

} // namespace

int zxBench::AddRatio(const char *ours, const char *baseline, const char *group) {
	Ratios().push_back({ RunName(ours), RunName(baseline), group, false });
	return 0;
}

int zxBench::AddRateRatio(const char *ours, const char *baseline) {
	Ratios().push_back({ RunName(ours), RunName(baseline), nullptr, true });
	return 0;
}

namespace {
std::vector<std::function<void()>> &Releases() {
	static std::vector<std::function<void()>> releases;
	return releases;
}
} // namespace

void zxBench::AtShutdown(std::function<void()> release) {
	Releases().push_back(std::move(release));
}

int main(int argc, char **argv) {
	InstallProgramServices();
	InstallHostsAsEngine(&TestCommon(), &TestSys());
	zxLib::sys = &TestSys();
	zxLib::common = &TestCommon();
	zxLib::Init();

	benchmark::Initialize(&argc, argv);
	RecordingReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	printf("\n%-72s %12s\n", "ours vs baseline", "speed-up");
	std::map<std::string, Lowest> lowest; // by group
	for (const Ratio &pair : Ratios()) {
		if (pair.rate) {
			auto ours = reporter.results.find(pair.ours);
			auto base = reporter.results.find(pair.baseline);
			if (ours != reporter.results.end() && base != reporter.results.end() && base->second.bytes > 0.0) {
				printf("%-72s %11.2fx\n", (pair.ours + " / " + pair.baseline + " (bytes/s)").c_str(),
					   ours->second.bytes / base->second.bytes);
			}
			continue;
		}
		// a pair named with its arguments compares just those runs
		const bool named = pair.ours.find('/') != std::string::npos;
		for (const auto &entry : reporter.results) {
			auto parts = named ? std::make_pair(entry.first, std::string()) : SplitName(entry.first);
			if (parts.first != pair.ours) {
				continue;
			}
			auto base = reporter.results.find(pair.baseline + parts.second);
			if (base == reporter.results.end() || entry.second.time <= 0.0) {
				continue;
			}
			const std::string name = entry.first + " / " + pair.baseline + parts.second;
			const double ratio = base->second.time / entry.second.time;
			printf("%-72s %11.2fx\n", name.c_str(), ratio);
			if (pair.group) {
				Lowest &l = lowest[pair.group];
				if (l.pair.empty() || ratio < l.ratio) {
					l.ratio = ratio;
					l.pair = name;
				}
			}
		}
	}
	for (const auto &group : lowest) {
		printf("\nlowest %s: %.2fx (%s)\n", group.first.c_str(), group.second.ratio, group.second.pair.c_str());
	}
	benchmark::Shutdown();
	for (auto it = Releases().rbegin(); it != Releases().rend(); ++it) {
		(*it)();
	}
	Releases().clear();
	zxLib::ShutDown();
	return 0;
}
