// Material registers: EvaluateRegisters over materials of 10, 50 and 200 operations of mixed
// kinds with one table lookup, against a bare loop with a switch over the same operations
// (no fill of the predefined registers).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/DeclTable.h"
#include "renderer/Material.h"

namespace {

// An expression of exactly numOps operations: one lookup, then operators over parameters
// (never constants, so nothing folds away).
std::string Expression(int numOps) {
	static const char *const ops[] = { "+", "*", "-", "/", "%", ">", "<", "&&", "||", "==" };
	std::string text = "sinTable[ time ]";
	for (int i = 1; i < numOps; i++) {
		text += std::string(" ") + ops[i % 10] + " parm" + std::to_string(i % 12);
	}
	return text;
}

struct Data {
	std::string root;
	Data() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-materialbench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		std::filesystem::create_directories(root + "/base/materials");
		std::ofstream(root + "/base/default.cfg") << "// defaults\n";
		std::ofstream out(root + "/base/materials/bench.mtr");
		out << "table sinTable { { 0, 1, 0, -1 } }\n";
		for (int n : { 10, 50, 200 }) {
			out << "bench/" << n << " { { map a red " << Expression(n) << " } }\n";
		}
		out.close();
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

const zxMaterial *Material(int numOps) {
	static Data data;
	const zxMaterial *m = declManager->FindMaterial(("bench/" + std::to_string(numOps)).c_str());
	if (m->GetNumOps() != numOps) {
		abort();
	}
	return m;
}

void BM_EvaluateRegisters(benchmark::State &state) {
	const zxMaterial *m = Material(static_cast<int>(state.range(0)));
	std::vector<float> registers(static_cast<size_t>(m->GetNumRegisters()));
	float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
	viewDef_t view = {};
	view.floatTime = 1.5f;
	for (auto _ : state) {
		m->EvaluateRegisters(registers.data(), parms, &view, nullptr);
		benchmark::DoNotOptimize(registers.data());
		benchmark::ClobberMemory();
	}
}

void BM_BareOpLoop(benchmark::State &state) {
	const zxMaterial *m = Material(static_cast<int>(state.range(0)));
	// The same inputs as the evaluation, filled once.
	std::vector<float> registers(static_cast<size_t>(m->GetNumRegisters()));
	float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
	viewDef_t view = {};
	view.floatTime = 1.5f;
	m->EvaluateRegisters(registers.data(), parms, &view, nullptr);
	const std::vector<expOp_t> ops(m->GetOps(), m->GetOps() + m->GetNumOps());
	const zxDeclTable *table = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "sinTable"));
	float *r = registers.data();
	for (auto _ : state) {
		for (const expOp_t &op : ops) {
			const float a = r[op.a], b = r[op.b];
			float v = 0;
			switch (op.opType) {
				case OP_TYPE_ADD: v = a + b; break;
				case OP_TYPE_SUBTRACT: v = a - b; break;
				case OP_TYPE_MULTIPLY: v = a * b; break;
				case OP_TYPE_DIVIDE: v = a / b; break;
				case OP_TYPE_MOD: {
					int y = static_cast<int>(b);
					v = static_cast<float>(static_cast<int>(a) % (y ? y : 1));
					break;
				}
				case OP_TYPE_TABLE: v = table->TableLookup(b); break;
				case OP_TYPE_GT: v = a > b; break;
				case OP_TYPE_LT: v = a < b; break;
				case OP_TYPE_EQ: v = a == b; break;
				case OP_TYPE_AND: v = a != 0 && b != 0; break;
				case OP_TYPE_OR: v = a != 0 || b != 0; break;
				default: break;
			}
			r[op.c] = v;
		}
		benchmark::DoNotOptimize(r);
		benchmark::ClobberMemory();
	}
}

} // namespace

BENCHMARK(BM_EvaluateRegisters)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(BM_BareOpLoop)->Arg(10)->Arg(50)->Arg(200);
NORV_BENCH_GROUP_RATIO(BM_EvaluateRegisters, BM_BareOpLoop, "registers");
