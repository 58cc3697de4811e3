// The liquid model: its file's keys and refusals (with file and line), the three filters and
// the drops against liquid_oracle.py beside this file, the catch-up after a long absence,
// pressing the surface down, Reset, and grids too wide for their drops.

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/ProceduralTest.h"

namespace {

class LiquidModel : public zxProceduralTest {
protected:
	std::unique_ptr<zxRenderModelLiquid> Load(const std::string &name, const std::string &text) {
		decls->fs.Add(name, text);
		std::unique_ptr<zxRenderModelLiquid> m(new zxRenderModelLiquid);
		m->InitFromFile(name.c_str());
		return m;
	}
	// One instantiation at the view time; the snapshot is dropped.
	void Step(zxRenderModelLiquid &m, int time) {
		View(zxVec3(0, 0, 100), mat3_identity, time);
		delete m.InstantiateDynamicModel(nullptr, view.get(), nullptr);
	}
	static std::vector<std::vector<float>> Oracle(const std::string &args) {
		int status = 0;
		const std::string text =
			RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/liquid_oracle.py " + args, &status);
		EXPECT_EQ(status, 0) << text;
		std::vector<std::vector<float>> rows;
		std::istringstream in(text);
		std::string line;
		while (std::getline(in, line)) {
			std::istringstream values(line);
			rows.emplace_back();
			float v;
			while (values >> v) {
				rows.back().push_back(v);
			}
		}
		return rows;
	}
	static void ExpectHeights(const float *got, const std::vector<float> &want, const char *what) {
		for (size_t i = 0; i < want.size(); i++) {
			ASSERT_NEAR(got[i], want[i], 1e-4f) << what << " cell " << i;
		}
	}
};

TEST_F(LiquidModel, KeysAndTheirRefusals) {
	const struct {
		const char *text;
		const char *message; // null: loads
		int tics, type;
		const char *line = "line 2";
	} cases[] = {
		{ "seed 3\nupdate_rate 0\n", "Invalid update_rate.  Must be between 0 and 60.  Using default model.", 0, 0 },
		{ "seed 3\nupdate_rate 61\n", "Invalid update_rate.  Must be between 0 and 60.  Using default model.", 0, 0 },
		{ "seed 3\nupdate_rate 60\n", nullptr, 16, 0 },
		{ "seed 3\nliquid_type 4\n", "Invalid liquid_type.  Using default model.", 0, 0 },
		{ "seed 3\nliquid_type 0\n", "Invalid liquid_type.  Using default model.", 0, 0 },
		{ "seed 3\nLiquid_Type 3\n", nullptr, 33, 2 },
		{ "seed 3\nripple 2\n", "Unknown parameter 'ripple'.  Using default model.", 0, 0 },
		{ "seed 3\nverts_x 1.9\n", "Invalid # of verts.  Using default model.", 0, 0 },
		{ "seed 3\nverts_y 1000 verts_x 1000\n", "Too many verts (1000 x 1000, at most 65536).  Using default model.", 0,
		  0, "line 3" },
		{ "seed 3\nverts_x 2 verts_y 2 drop_delay 0.5 shader pt/a size_x 10 density 0.5 drop_height 2 drop_radius 1\n",
		  nullptr, 33, 0 },
		// a delay no integer holds is kept as the float it is
		{ "seed 3\nverts_x 2 verts_y 2 drop_delay 1e30\n", nullptr, 33, 0 },
	};
	int n = 0;
	for (const auto &c : cases) {
		TestCommon().Reset();
		const std::string name = "models/test/k" + std::to_string(n++) + ".liquid";
		std::unique_ptr<zxRenderModelLiquid> m = Load(name, c.text);
		if (c.message != nullptr) {
			EXPECT_TRUE(m->IsDefaultModel()) << c.text;
			EXPECT_NE(Printed().find(c.message), std::string::npos) << Printed();
			EXPECT_NE(Printed().find(name), std::string::npos) << Printed();
			EXPECT_NE(Printed().find(c.line), std::string::npos) << Printed();
			View(zxVec3(0, 0, 0), mat3_identity, 1000);
			EXPECT_EQ(m->InstantiateDynamicModel(nullptr, view.get(), nullptr), nullptr);
		} else {
			EXPECT_FALSE(m->IsDefaultModel()) << c.text << Printed();
			EXPECT_EQ(Printed().find("WARNING"), std::string::npos) << Printed();
			EXPECT_EQ(m->UpdateTics(), c.tics) << c.text;
			EXPECT_EQ(m->LiquidType(), c.type) << c.text;
		}
	}
	// No file: the default model, nothing said.
	TestCommon().Reset();
	zxRenderModelLiquid missing;
	missing.InitFromFile("models/test/none.liquid");
	EXPECT_TRUE(missing.IsDefaultModel());
	EXPECT_EQ(Printed(), "");
}

TEST_F(LiquidModel, FiltersAndDropsMatchTheOracle) {
	for (int type = 1; type <= 3; type++) {
		std::unique_ptr<zxRenderModelLiquid> m =
			Load("models/test/f" + std::to_string(type) + ".liquid",
				 "verts_x 16 verts_y 12 size_x 150 size_y 110 seed 7 drop_radius 3 drop_delay 0.1 "
				 "update_rate 30 density 0.97 drop_height 4 liquid_type " +
					 std::to_string(type));
		ASSERT_FALSE(m->IsDefaultModel());
		EXPECT_EQ(m->Bounds(), zxBounds(zxVec3(0, 0, -40), zxVec3(150, 110, 40)));
		for (int k = 1; k <= 20; k++) {
			Step(*m, k * 33);
		}
		EXPECT_EQ(m->Time(), 20 * 33);
		const auto rows = Oracle("16 12 " + std::to_string(type - 1) + " 0.97 4 3 100 7 33 20");
		ASSERT_EQ(rows.size(), 1u);
		ASSERT_EQ(rows[0].size(), 16u * 12u);
		ExpectHeights(m->Page1(), rows[0], "after 20 steps");

		// Reset starts the same drops again.
		m->Reset();
		for (int k = 1; k <= 20; k++) {
			Step(*m, k * 33);
		}
		ExpectHeights(m->Page1(), rows[0], "after Reset");
	}
}

TEST_F(LiquidModel, CatchUpRunsFiveStepsAndInterpolates) {
	std::unique_ptr<zxRenderModelLiquid> m =
		Load("models/test/late.liquid", "verts_x 16 verts_y 12 seed 7 drop_radius 3 update_rate 30");
	View(zxVec3(0, 0, 100), mat3_identity, 10 * 33 + 11);
	std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(nullptr, view.get(), nullptr));
	ASSERT_NE(snap, nullptr);
	EXPECT_EQ(m->Time(), 10 * 33);
	const auto rows = Oracle("16 12 0 0.97 4 3 1000 7 33 4 5");
	ASSERT_EQ(rows.size(), 2u);
	ExpectHeights(m->Page1(), rows[1], "five steps");
	const srfTriangles_t *tri = snap->Surface(0)->geometry;
	ASSERT_GE(tri->numVerts, 16 * 12);
	EXPECT_TRUE(tri->deformedSurface);
	const float lerp = 11.0f / 33.0f;
	for (int i = 0; i < 16 * 12; i++) {
		ASSERT_NEAR(tri->verts[i].xyz.z, rows[1][i] * lerp + rows[0][i] * (1 - lerp), 1e-4f) << i;
	}
}

TEST_F(LiquidModel, LoadingAgainStartsFromTheChangedFile) {
	std::unique_ptr<zxRenderModelLiquid> m = Load("models/test/again.liquid", "verts_x 9 verts_y 9 update_rate 20");
	EXPECT_TRUE(m->IsReloadable());
	Step(*m, 200);
	ASSERT_EQ(m->Time(), 200);
	// Keys the new file leaves out take their defaults again; nothing of the old grid leaks.
	decls->fs.Add("models/test/again.liquid", "verts_x 5 verts_y 4 size_x 40\n");
	m->LoadModel();
	EXPECT_TRUE(m->IsLoaded());
	EXPECT_FALSE(m->IsDefaultModel());
	EXPECT_EQ(m->UpdateTics(), 33);
	EXPECT_EQ(m->Time(), 0);
	EXPECT_EQ(m->Bounds(), zxBounds(zxVec3(0, 0, -40), zxVec3(40, 8192, 40)));
	View(zxVec3(0, 0, 100), mat3_identity, 33);
	std::unique_ptr<zxRenderModel> snap(m->InstantiateDynamicModel(nullptr, view.get(), nullptr));
	ASSERT_NE(snap, nullptr);
	EXPECT_GE(snap->Surface(0)->geometry->numVerts, 20);
}

TEST_F(LiquidModel, DropsOnNarrowGridsAndPressingDown) {
	// Radius 4 on 9 x 9 leaves no choice: every drop at (5, 5), whatever the seed.
	std::vector<float> first;
	for (int seed : { 1, 99 }) {
		std::unique_ptr<zxRenderModelLiquid> m = Load("models/test/n" + std::to_string(seed) + ".liquid",
													  "verts_x 9 verts_y 9 drop_delay 0.05 seed " + std::to_string(seed));
		Step(*m, 33);
		EXPECT_FLOAT_EQ(m->Page2()[5 * 9 + 5], 4.0f) << "the drop's centre";
		for (int k = 2; k <= 20; k++) {
			Step(*m, k * 33);
		}
		std::vector<float> heights(m->Page1(), m->Page1() + 81);
		if (first.empty()) {
			first = heights;
		} else {
			EXPECT_EQ(heights, first);
		}
	}
	// A radius wider than the grid: no draw, and the drop stays off the border.
	std::unique_ptr<zxRenderModelLiquid> wide = Load("models/test/wide.liquid", "verts_x 9 verts_y 9 drop_radius 10");
	Step(*wide, 33);
	for (int i = 0; i < 81; i++) {
		const int x = i % 9, y = i / 9;
		if (x == 0 || y == 0 || x == 8 || y == 8) {
			ASSERT_EQ(wide->Page2()[i], 0.0f) << i;
		}
	}

	// Pressing down: a 9 x 9 grid of 10-unit cells, every interior height 5 to start with.
	std::unique_ptr<zxRenderModelLiquid> m = Load("models/test/press.liquid", "verts_x 9 verts_y 9 size_x 80 size_y 80");
	auto fill = [&]() {
		float *p = const_cast<float *>(m->Page1());
		for (int i = 0; i < 81; i++) {
			p[i] = 5.0f;
		}
	};
	auto pressed = [&]() {
		std::vector<int> cells;
		for (int i = 0; i < 81; i++) {
			if (m->Page1()[i] != 5.0f) {
				cells.push_back(i);
			}
		}
		return cells;
	};
	fill();
	m->IntersectBounds(zxBounds(zxVec3(-50, -50, -1), zxVec3(5, 200, 1)), 0);
	EXPECT_TRUE(pressed().empty()) << "outside the grid";
	fill();
	m->IntersectBounds(zxBounds(zxVec3(65, 72, -1), zxVec3(500, 500, 1)), 0);
	// Cells x 6..7, y 7: the far border row and column are never written.
	EXPECT_EQ(pressed(), (std::vector<int>{ 7 * 9 + 6, 7 * 9 + 7 }));
	EXPECT_EQ(m->Page1()[7 * 9 + 7], -1.0f);

	// A grid of no size has no cells to press.
	std::unique_ptr<zxRenderModelLiquid> flat = Load("models/test/flat.liquid", "verts_x 4 verts_y 4 size_x 0");
	flat->IntersectBounds(zxBounds(zxVec3(0, 0, -1), zxVec3(10, 10, 1)), 0);
}

} // namespace
