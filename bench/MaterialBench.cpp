// Material registers: EvaluateRegisters over materials of 10, 50 and 200 operations of mixed
// kinds with one table lookup, against a bare loop with a switch over the same operations
// (no fill of the predefined registers).
// Missing pictures: 1000 materials of three stages, each naming a picture that is on no disk,
// parsed again with every stage's picture looked for as a load does (every extension in every
// folder of the search path), against the same parse without the lookups.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/DeclTable.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "zxlib/Heap.h"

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

const int MISSING_MATERIALS = 1000;

std::string MissingName(int i) {
	return "bench/missing/" + std::to_string(i);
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
		// The pictures' folder exists below the base path, holding pictures of other names.
		std::filesystem::create_directories(root + "/base/textures/bench");
		for (int i = 0; i < 50; i++) {
			std::ofstream(root + "/base/textures/bench/present" + std::to_string(i) + ".tga") << "x";
		}
		std::ofstream missing(root + "/base/materials/missing.mtr");
		for (int i = 0; i < MISSING_MATERIALS; i++) {
			const std::string image = "textures/bench/m" + std::to_string(i);
			missing << MissingName(i) << "\n{\n\tmetal\n";
			for (const char *stage : { "diffusemap", "specularmap", "bumpmap" }) {
				missing << "\t{\n\t\tblend " << stage << "\n\t\tmap " << image << "_" << stage << "\n\t}\n";
			}
			missing << "}\n";
		}
		missing.close();
		zxBench::StartFileSystem(root);
		zxImageManager::image_preload.SetBool(false); // the benchmark looks the pictures up itself
		declManagerLocal.Init();
	}
	~Data() {
		std::error_code ec;
		std::filesystem::remove_all(root, ec);
	}
};

Data &D() {
	static Data data;
	return data;
}

const zxMaterial *Material(int numOps) {
	D();
	const zxMaterial *m = declManager->FindMaterial(("bench/" + std::to_string(numOps)).c_str());
	if (m->GetNumOps() != numOps) {
		abort();
	}
	return m;
}

// Every material parsed again from its text; with lookups, each stage's image searched for
// as a load searches for it.
void FindMissingMaterials(benchmark::State &state, bool lookups) {
	D();
	std::vector<const zxMaterial *> materials;
	for (int i = 0; i < MISSING_MATERIALS; i++) {
		materials.push_back(declManager->FindMaterial(MissingName(i).c_str()));
	}
	long long found = 0;
	for (auto _ : state) {
		for (const zxMaterial *m : materials) {
			const_cast<zxMaterial *>(m)->Invalidate();
			if (declManager->FindMaterial(m->GetName()) != m || m->GetNumStages() != 3) {
				abort();
			}
			for (int s = 0; lookups && s < m->GetNumStages(); s++) {
				byte *pic = nullptr;
				int width = 0, height = 0;
				time_t timestamp = 0;
				R_LoadImageProgram(m->GetStage(s)->texture.image->imgName.c_str(), &pic, &width, &height, &timestamp);
				if (pic) {
					R_StaticFree(pic);
					found++;
				}
			}
		}
	}
	if (found) {
		abort();
	}
	state.SetItemsProcessed(state.iterations() * MISSING_MATERIALS);
}

void BM_FindMaterialsMissingImages(benchmark::State &state) {
	FindMissingMaterials(state, true);
}

void BM_ParseMaterialsOnly(benchmark::State &state) {
	FindMissingMaterials(state, false);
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
BENCHMARK(BM_FindMaterialsMissingImages)->Arg(MISSING_MATERIALS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMaterialsOnly)->Arg(MISSING_MATERIALS)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_FindMaterialsMissingImages / 1000, BM_ParseMaterialsOnly / 1000);
