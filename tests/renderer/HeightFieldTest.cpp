// FLT height fields: the grid of the island, its texture coordinates and triangles, the grey
// picture beside the model against imported_model_oracle.py, and the small, flat and
// degenerate fields.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "renderer/ModelStatic.h"
#include "tests/renderer/ImportedModelTest.h"

namespace {

// The big-endian float of the file.
void PutBigFloat(std::string &out, float f) {
	// The bits are copied to an integer and shifted out from the top byte, so the result doesn't
	// depend on the machine's byte order: 1.0f is 0x3f800000 and becomes 3f 80 00 00.
	unsigned v;
	memcpy(&v, &f, 4);
	for (int i = 3; i >= 0; i--) {
		out += static_cast<char>((v >> (8 * i)) & 255);
	}
}

class HeightField : public zxImportedModelTest {
protected:
	// The file is bare samples of four bytes each, with no header.
	static std::string Samples(const std::vector<float> &samples) {
		std::string out;
		for (float s : samples) {
			PutBigFloat(out, s);
		}
		return out;
	}
	// Calls the FLT loader directly, so a test sees its result before InitFromFile could put a
	// default model in place of a failed one.
	std::unique_ptr<zxRenderModelStatic> Load(const std::string &name, bool *loaded) {
		std::unique_ptr<zxRenderModelStatic> model(new zxRenderModelStatic);
		model->InitEmpty(name.c_str());
		*loaded = model->LoadFLT(name.c_str());
		return model;
	}
};

TEST_F(HeightField, TheIslandBecomesAGridAndThePictureHoldsTheReferenceGreys) {
	bool loaded = false;
	std::unique_ptr<zxRenderModelStatic> model = Load("models/test/hf.flt", &loaded);
	ASSERT_TRUE(loaded);
	EXPECT_TRUE(model->fastLoad);
	ASSERT_EQ(model->NumSurfaces(), 1);
	EXPECT_EQ(model->Surface(0)->id, 0);
	EXPECT_EQ(model->Surface(0)->shader, tr.defaultMaterial);
	const auto lines = Oracle("flt " + Base() + "models/test/hf.flt");
	ASSERT_EQ(lines.size(), 3u);
	// Field 0 of each line is passed over. The first line gives the size, the second the greys,
	// the third the island's least x and y and greatest x and y. The bounds are inclusive, hence
	// the + 1.
	const int size = std::stoi(lines[0][1]);
	const int minX = std::stoi(lines[2][1]), minY = std::stoi(lines[2][2]);
	const int width = std::stoi(lines[2][3]) - minX + 1, height = std::stoi(lines[2][4]) - minY + 1;
	const srfTriangles_t *tri = model->Surface(0)->geometry;
	// The island is 4 x 4 vertices, so it has 3 x 3 cells of two triangles: 9 * 6 = 54 indexes.
	ASSERT_EQ(tri->numVerts, 16);
	ASSERT_EQ(tri->numIndexes, 54);
	ASSERT_EQ(width * height, 16);
	// Vertex (i, j): 10 units a column, -10 a row, the sample's height; island row 0 col 0 is
	// sample (1, 1) of the file: 2 + 3 + 0.5.
	EXPECT_TRUE(tri->verts[0].xyz.Compare(zxVec3(0, 0, 5.5f)));
	// Vertex 6 is column 2, row 1 of the island, which is column 3, row 2 of the file. The heights
	// there are 2 + 3 * row + 0.5 * column.
	EXPECT_TRUE(tri->verts[width + 2].xyz.Compare(zxVec3(20, -10, 2.0f + 6.0f + 1.5f)));
	EXPECT_TRUE(tri->verts[width + 2].st.Compare(zxVec2(2.0f / 3.0f, 1.0f - 1.0f / 3.0f), 1e-6f));
	// The first cell has corners 0 and 1 in the upper row and 4 and 5 in the next, and is split
	// along the diagonal from 0 to 5.
	const glIndex_t first[6] = { 0, 1, 5, 0, 5, 4 };
	for (int k = 0; k < 6; k++) {
		EXPECT_EQ(tri->indexes[k], first[k]);
	}
	// The last cell has corners 10, 11, 14 and 15, and its second triangle, 10 15 14, ends the
	// list.
	EXPECT_EQ(tri->indexes[53], 14);

	// The picture beside the model, under the save path: size x size, 32 bits.
	const std::string tga = decls->fs.Saved("models/test/hf.tga");
	// A TGA header takes 18 bytes. Byte 12 is the low byte of the width and byte 16 the bits per
	// pixel.
	ASSERT_EQ(tga.size(), 18u + static_cast<size_t>(size * size * 4));
	EXPECT_EQ(static_cast<byte>(tga[12]), size);
	EXPECT_EQ(static_cast<byte>(tga[16]), 32);
	for (int i = 0; i < size * size; i++) {
		const int grey = std::stoi(lines[1][i + 1]);
		for (int c = 0; c < 3; c++) {
			EXPECT_EQ(static_cast<byte>(tga[18 + i * 4 + c]), grey) << i;
		}
		EXPECT_EQ(static_cast<byte>(tga[18 + i * 4 + 3]), 255) << i;
	}
}

TEST_F(HeightField, SmallFlatAndDegenerateFieldsStayInsideTheirGrid) {
	// The greys of the first case fit a scale from 0 to the highest sample: 2 / 4 * 255 = 127.5 is
	// cut to 127, 3 / 4 gives 191, and -9999 gives 0. A flat field has no range to scale and comes
	// out as 0. Two extra bytes at the end make no further sample.
	const struct {
		const char *what;
		std::string bytes;
		bool loads;
		int verts, indexes;
		std::vector<int> greys; // of the picture, when checked
	} cases[] = {
		{ "16 bytes", Samples({ 2, 3, 4, -9999 }), true, 4, 6, { 127, 191, 255, 0 } },
		{ "flat", Samples({ 5, 5, 5, 5, 5, 5, 5, 5, 5 }), true, 9, 24, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ "no island", Samples({ 0.5f, 1.0f, 0.25f, 0 }), false, 0, 0, {} },
		{ "one column", Samples({ 0, 3, 0, 0, 4, 0, 0, 5, 0 }), true, 3, 0, {} },
		{ "one sample", Samples({ 7 }), true, 1, 0, {} },
		{ "a short tail", Samples({ 2, 3, 4, 5 }) + "\x01\x02", true, 4, 6, {} },
		{ "under a sample", "\x01\x02", false, 0, 0, {} },
		{ "empty", "", false, 0, 0, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		decls->fs.Add("models/hf/made.flt", c.bytes);
		bool loaded = false;
		std::unique_ptr<zxRenderModelStatic> model = Load("models/hf/made.flt", &loaded);
		ASSERT_EQ(loaded, c.loads);
		if (!loaded) {
			EXPECT_EQ(model->NumSurfaces(), 0);
			continue;
		}
		const srfTriangles_t *tri = model->Surface(0)->geometry;
		EXPECT_EQ(tri->numVerts, c.verts);
		EXPECT_EQ(tri->numIndexes, c.indexes);
		for (int i = 0; i < tri->numVerts; i++) {
			// With one column or one row there is no span to divide by. A NaN from 0 / 0 would
			// fail these comparisons too, so they also cover that case.
			EXPECT_TRUE(tri->verts[i].st.x >= 0.0f && tri->verts[i].st.x <= 1.0f) << i;
			EXPECT_TRUE(tri->verts[i].st.y >= 0.0f && tri->verts[i].st.y <= 1.0f) << i;
		}
		const std::string tga = decls->fs.Saved("models/hf/made.tga");
		for (size_t i = 0; i < c.greys.size(); i++) {
			EXPECT_EQ(static_cast<byte>(tga[18 + i * 4]), c.greys[i]) << i;
		}
	}
	// Through the static model: finished and bounded.
	zxRenderModelStatic model;
	model.InitFromFile("models/test/hf.flt");
	EXPECT_FALSE(model.IsDefaultModel());
	// Three cells of 10 units reach x = 30, rows run towards negative y so the greatest y is 0,
	// and the highest sample is row 4, column 4: 2 + 12 + 2 = 16.
	EXPECT_TRUE(model.Bounds()[1].Compare(zxVec3(30, 0, 2.0f + 12.0f + 2.0f)));
}

} // namespace
