// The surface drawing helpers over the counting OpenGL, without a context: what the counted
// draws add to the frame's counters and where their indexes come from, the depth hacks,
// the texture-coordinate sources of a stage's texgen and their undoing, and the texture
// matrices of both builders.

#include <cmath>
#include <cstring>
#include <limits>

#include "renderer/Material.h"
#include "tests/renderer/RendererTest.h"
#include "tests/renderer/TestView.h"

namespace {

// Points the global backEnd at a hand-filled view and two quads, calls one renderer helper at a
// time and compares what it left behind. Results are read in three ways: from the counters in
// backEnd.pc, from the list of GL calls that qgl recorded, or through the qgl.onCall hook, which
// sees a call while its pointer arguments can still be read. texgenState_t builds on that hook and
// replays the calls into a small model of GL state. The counters and the call list accumulate, so
// loops that expect exact counts clear both before each pass.
class SurfaceDrawTest : public zxRendererTest {
protected:
	void SetUp() override {
		// The base set-up has to run first, because filling the quads looks up a material and
		// allocates from the vertex cache.
		zxRendererTest::SetUp();
		backEnd.pc = backEndCounters_t();
		for (int i = 0; i < 16; i++) {
			// The elements run from 1 to 16, so each differs from the others and element 14, which
			// the depth hacks change, is 15.
			view.projectionMatrix[i] = static_cast<float>(i + 1);
			// Deliberately not symmetric: element 1 is 3 and element 4 is 5, so a matrix that was
			// not transposed cannot pass for one that was.
			view.worldSpace.modelViewMatrix[i] = static_cast<float>(i * 3 % 7);
		}
		backEnd.viewDef = &view;
		for (zxTestQuad *q : { &quad, &other }) {
			zxFillTestQuad(*q, declManager->FindMaterial("_default"), view, space, 0, 0, 1, 1);
		}
	}
	void TearDown() override {
		// backEnd is global while the view is a member of this fixture, so the pointer must not
		// outlive the test.
		backEnd.viewDef = nullptr;
		zxRendererTest::TearDown();
	}

	// The glDrawElements calls: count and index pointer.
	std::vector<std::pair<int, const void *>> Draws() const {
		std::vector<std::pair<int, const void *>> out;
		for (const qglCall_t &c : qgl.Calls("glDrawElements")) {
			// glDrawElements takes mode, count, type and indices, hence arguments 1 and 3. The
			// last is an address for client arrays and a byte offset when an index buffer is
			// bound.
			out.push_back({ static_cast<int>(c.Int(1)), reinterpret_cast<const void *>(c.Int(3)) });
		}
		return out;
	}

	viewDef_t view = {};
	viewEntity_t space = {};
	zxTestQuad quad, other;
};

// [SECTION] Counted draws

TEST_F(SurfaceDrawTest, CountersAddSharedArraysOnlyWhereTheyAreShared) {
	// other shares the quad's indexes, its vertices, both or neither.
	struct {
		bool shareIndexes, shareVerts;
		// What the reference counters should gain: all 6 indexes or all 4 vertexes when that array
		// is shared, otherwise nothing.
		int refIndexes, refVerts;
	} cases[] = { { false, false, 0, 0 }, { true, false, 6, 0 }, { false, true, 0, 4 }, { true, true, 6, 4 } };
	for (const auto &c : cases) {
		for (bool immediate : { false, true }) {
			SCOPED_TRACE(testing::Message() << c.shareIndexes << c.shareVerts << " immediate " << immediate);
			// The copy still points at the quad's own arrays, so sharing is decided below purely
			// by which pointers the ambient surface holds.
			srfTriangles_t tri = quad.tri;
			tri.ambientSurface = &other.tri;
			other.tri.indexes = c.shareIndexes ? quad.indexes : other.indexes;
			other.tri.verts = c.shareVerts ? quad.verts : other.verts;
			backEnd.pc = backEndCounters_t();
			qgl.Clear();
			if (immediate) {
				RB_DrawElementsImmediate(&tri);
				EXPECT_EQ(qgl.Count("glBegin"), 1);
				// Immediate mode sends one vertex per index, so the quad's 4 vertexes go out as 6
				// calls, while c_drawVertexes still counts 4.
				EXPECT_EQ(qgl.Count("glVertex3fv"), 6);
				EXPECT_EQ(qgl.Count("glTexCoord2fv"), 6);
			} else {
				RB_DrawElementsWithCounters(&tri);
				EXPECT_EQ(Draws(), (std::vector<std::pair<int, const void *>>{ { 6, quad.indexes } }));
			}
			EXPECT_EQ(backEnd.pc.c_drawElements, 1);
			EXPECT_EQ(backEnd.pc.c_drawIndexes, 6);
			EXPECT_EQ(backEnd.pc.c_drawVertexes, 4);
			EXPECT_EQ(backEnd.pc.c_drawRefIndexes, c.refIndexes);
			EXPECT_EQ(backEnd.pc.c_drawRefVertexes, c.refVerts);
		}
	}

	// The counters were last reset before the final immediate pass, which draws no shadows, so the
	// shadow counters start from zero here. The count passed in decides the indexes, but the
	// surface's full 4 vertexes are counted.
	RB_DrawShadowElementsWithCounters(&quad.tri, 3);
	EXPECT_EQ(backEnd.pc.c_shadowElements, 1);
	EXPECT_EQ(backEnd.pc.c_shadowIndexes, 3);
	EXPECT_EQ(backEnd.pc.c_shadowVertexes, 4);
	EXPECT_EQ(Draws().back().first, 3);
}

TEST_F(SurfaceDrawTest, ASingleTriangleIsDrawnButTheWholeListCounted) {
	Set(r_singleTriangle, "1");
	RB_DrawElementsWithCounters(&quad.tri);
	RB_DrawShadowElementsWithCounters(&quad.tri, 2); // shorter than a triangle: never read past it
	// The draw count is the smaller of 3 and the list's length: 6 indexes become 3, and 2 stay 2.
	// The counters below keep the undiminished 6 and 2.
	EXPECT_EQ(Draws(), (std::vector<std::pair<int, const void *>>{ { 3, quad.indexes }, { 2, quad.indexes } }));
	EXPECT_EQ(backEnd.pc.c_drawIndexes, 6);
	EXPECT_EQ(backEnd.pc.c_shadowIndexes, 2);
}

TEST_F(SurfaceDrawTest, IndexBuffersServeOnlyWhenAskedForAndPresent) {
	srfTriangles_t cached = quad.tri;
	// The cache clears the handle it was given when it shuts down, so the handle lives in a
	// fixture member and not in the local copy, which is gone by then.
	vertexCache.Alloc(quad.indexes, sizeof(quad.indexes), &other.tri.indexCache, true);
	cached.indexCache = other.tri.indexCache;
	struct {
		const char *setting;
		bool hasCache;
		bool fromBuffer;
		// Only a draw that wants buffers but has none unbinds: with a buffer left bound, GL would
		// take the client address as an offset into it. With the setting off, no unbinding is
		// expected.
		int unbinds;
	} cases[] = { { "0", true, false, 0 }, { "1", true, true, 0 }, { "1", false, false, 1 }, { "0", false, false, 0 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.setting << " " << c.hasCache);
		Set(r_useIndexBuffers, c.setting);
		backEnd.pc = backEndCounters_t();
		qgl.Clear();
		RB_DrawElementsWithCounters(c.hasCache ? &cached : &quad.tri);
		ASSERT_EQ(Draws().size(), 1u);
		// A buffer's indexes start at its offset, never at the client array.
		EXPECT_EQ(Draws()[0].second == quad.indexes, !c.fromBuffer);
		EXPECT_EQ(backEnd.pc.c_vboIndexes, c.fromBuffer ? 6 : 0);
		int unbinds = 0;
		for (const qglCall_t &b : qgl.Calls("glBindBufferARB")) {
			// Binding buffer 0 to the index target is what counts as an unbind; the comparison
			// adds 1 or 0.
			unbinds += b.Int(0) == GL_ELEMENT_ARRAY_BUFFER_ARB && b.Int(1) == 0;
		}
		EXPECT_EQ(unbinds, c.unbinds);
	}
}

// [SECTION] Depth hacks

TEST_F(SurfaceDrawTest, DepthHacksMoveTheRangeAndTheProjectionsDepthElement) {
	std::vector<std::vector<float>> projections;
	// glLoadMatrixf acts on whichever matrix mode is current, so the mode is followed to pick out
	// the projection loads.
	GLenum mode = GL_MODELVIEW;
	qgl.onCall = [&](const qglCall_t &c) {
		if (!strcmp(c.name, "glMatrixMode")) {
			mode = static_cast<GLenum>(c.Int(0));
		} else if (!strcmp(c.name, "glLoadMatrixf") && mode == GL_PROJECTION) {
			const float *m = static_cast<const float *>(c.pointers[0]);
			// Copies the 16 floats during the call, since the log keeps only the pointer and the
			// caller may reuse that memory.
			projections.emplace_back(m, m + 16);
		}
	};
	std::vector<float> expected(view.projectionMatrix, view.projectionMatrix + 16);
	struct {
		void (*enter)();
		double far;
		// The weapon hack scales the element, 15 * 0.25 = 3.75, and halves the depth range. The
		// model hack subtracts its argument, 15 - 0.75 = 14.25, and keeps the full range.
		float element14;
	} cases[] = { { [] { RB_EnterWeaponDepthHack(); }, 0.5, 15.0f * 0.25f },
				  { [] { RB_EnterModelDepthHack(0.75f); }, 1.0, 15.0f - 0.75f } };
	for (const auto &c : cases) {
		projections.clear();
		qgl.Clear();
		c.enter();
		RB_LeaveDepthHack();
		const std::vector<qglCall_t> ranges = qgl.Calls("glDepthRange");
		ASSERT_EQ(ranges.size(), 2u);
		EXPECT_EQ(ranges[0].args, (std::vector<double>{ 0, c.far }));
		EXPECT_EQ(ranges[1].args, (std::vector<double>{ 0, 1 }));
		ASSERT_EQ(projections.size(), 2u);
		std::vector<float> hacked = expected;
		hacked[14] = c.element14;
		EXPECT_EQ(projections[0], hacked);
		// Leaving must load the view's own projection again, with all 16 elements exactly as they
		// were.
		EXPECT_EQ(projections[1], expected);
		EXPECT_EQ(mode, static_cast<GLenum>(GL_MODELVIEW));
	}
}

// [SECTION] Stage textures

// The fixed-function state a stage's texgen touches, kept from the calls that set it.
struct texgenState_t {
	struct pointer_t {
		// The buffer is part of the comparison because the same offset means different data in
		// another buffer.
		int64_t size, stride, offset, buffer;
		bool operator==(const pointer_t &o) const {
			return size == o.size && stride == o.stride && offset == o.offset && buffer == o.buffer;
		}
	};
	bool gen[3] = {};                                                 // S, T, R enabled
	// Starts at object linear, the mode finishing must restore, although GL's own default is eye
	// linear.
	int64_t genMode[3] = { GL_OBJECT_LINEAR, GL_OBJECT_LINEAR, GL_OBJECT_LINEAR };
	bool normalArray = false;
	pointer_t normals = {};
	pointer_t texCoords = {};
	std::vector<float> textureMatrix = std::vector<float>{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
	GLenum matrixMode = GL_MODELVIEW;
	int64_t arrayBuffer = 0;

	void Apply(const qglCall_t &c) {
		const std::string name = c.name;
		auto genIndex = [](int64_t e) {
			// Other capabilities give -1 and are ignored, so enabling a texture target does not
			// disturb the generation flags.
			return e == GL_TEXTURE_GEN_S ? 0 : e == GL_TEXTURE_GEN_T ? 1 : e == GL_TEXTURE_GEN_R ? 2 : -1;
		};
		if (name == "glEnable" || name == "glDisable") {
			const int i = genIndex(c.Int(0));
			if (i >= 0) {
				gen[i] = name == "glEnable";
			}
		} else if (name == "glTexGenf" || name == "glTexGeni") {
			const int i = c.Int(0) == GL_S ? 0 : c.Int(0) == GL_T ? 1 : c.Int(0) == GL_R ? 2 : -1;
			if (i >= 0 && c.Int(1) == GL_TEXTURE_GEN_MODE) {
				genMode[i] = c.Int(2);
			}
		} else if ((name == "glEnableClientState" || name == "glDisableClientState") && c.Int(0) == GL_NORMAL_ARRAY) {
			normalArray = name == "glEnableClientState";
		} else if (name == "glNormalPointer") {
			// glNormalPointer has no size argument, as normals have three components, so its
			// stride and pointer come one place earlier than in glTexCoordPointer. As in GL, the
			// array buffer bound at this moment is stored with the pointer.
			normals = { 3, c.Int(1), c.Int(2), arrayBuffer };
		} else if (name == "glTexCoordPointer") {
			texCoords = { c.Int(0), c.Int(2), c.Int(3), arrayBuffer };
		} else if (name == "glMatrixMode") {
			matrixMode = static_cast<GLenum>(c.Int(0));
		} else if (name == "glLoadMatrixf" && matrixMode == GL_TEXTURE) {
			const float *m = static_cast<const float *>(c.pointers[0]);
			textureMatrix.assign(m, m + 16);
		} else if (name == "glLoadIdentity" && matrixMode == GL_TEXTURE) {
			// A freshly made state holds the identity matrix.
			textureMatrix = texgenState_t().textureMatrix;
		} else if (name == "glBindBufferARB" && c.Int(0) == GL_ARRAY_BUFFER_ARB) {
			arrayBuffer = c.Int(1);
		}
	}
};

TEST_F(SurfaceDrawTest, EachTexgenBindsItsCoordinatesAndFinishingUndoesThem) {
	// Both arrays are frame-temporary: one buffer, told apart by their offsets in it.
	const int64_t ambient = quad.tri.ambientCache->vbo;
	const int64_t base = quad.tri.ambientCache->offset;
	// Three floats for each of the 4 vertexes. Their values do not matter, as only the buffer and
	// offset are checked.
	float sky[12] = {};
	drawSurf_t surf = {};
	surf.geo = &quad.tri;
	surf.dynamicTexCoords = vertexCache.AllocFrameTemp(sky, sizeof(sky));
	const int64_t skyBuffer = surf.dynamicTexCoords->vbo;
	const int64_t skyOffset = surf.dynamicTexCoords->offset;
	ASSERT_NE(skyOffset, base);

	const float regs[6] = { 2, 0.5f, 0.25f, 3, 0, 1 };
	// Column by column, as GL stores it. The registers give s' = 2s + 0.5t + 0.25 and t' = 3s + 0t
	// + 1, so the scales and shears fill elements 0, 1, 4 and 5 and the scrolls land in 12 and 13.
	const std::vector<float> stageMatrix = { 2, 3, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, 0, 0.25f, 1, 0, 1 };
	float transposed[16];
	R_TransposeGLMatrix(view.worldSpace.modelViewMatrix, transposed);

	texgenState_t start;
	// Vertexes are 60 bytes apart. The two texture coordinates follow the 12 bytes of position,
	// and the normal follows them at 12 + 8 = 20.
	start.texCoords = { 2, 60, base + 12, ambient };
	const texgenState_t::pointer_t normals = { 3, 60, base + 20, ambient };
	struct {
		texgen_t texgen;
		bool hasMatrix;
		// The diffuse cube reads the normals as three-component coordinates, the sky cubes read
		// the tightly packed dynamic array, and the rest leave the usual pointer alone.
		texgenState_t::pointer_t texCoords; // while bound
		bool reflect;
	} cases[] = {
		{ TG_EXPLICIT, false, start.texCoords, false },       { TG_EXPLICIT, true, start.texCoords, false },
		{ TG_DIFFUSE_CUBE, false, { 3, 60, base + 20, ambient }, false }, { TG_SKYBOX_CUBE, true, { 3, 0, skyOffset, skyBuffer }, false },
		{ TG_WOBBLESKY_CUBE, false, { 3, 0, skyOffset, skyBuffer }, false }, { TG_REFLECT_CUBE, false, start.texCoords, true },
		{ TG_REFLECT_CUBE, true, start.texCoords, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "texgen " << c.texgen << " matrix " << c.hasMatrix);
		textureStage_t ts = {};
		ts.texgen = c.texgen;
		ts.hasMatrix = c.hasMatrix;
		// Each entry is an index into regs, not a value: row 0 makes s and row 1 makes t.
		const int m[2][3] = { { 0, 1, 2 }, { 3, 4, 5 } };
		memcpy(ts.matrix, m, sizeof(m));

		// Each pass begins from the ordinary state, so anything a texgen should leave alone must
		// still match it.
		texgenState_t state = start;
		qgl.onCall = [&](const qglCall_t &call) { state.Apply(call); };
		RB_BindStageTexture(regs, &ts, &surf);
		EXPECT_TRUE(state.texCoords == c.texCoords);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(state.gen[i], c.reflect) << i;
			EXPECT_EQ(state.genMode[i], c.reflect ? GL_REFLECTION_MAP : GL_OBJECT_LINEAR) << i;
		}
		EXPECT_EQ(state.normalArray, c.reflect);
		if (c.reflect) {
			EXPECT_TRUE(state.normals == normals);
		}
		// A stage's own matrix wins over the reflection's view rotation.
		const std::vector<float> matrix = c.hasMatrix ? stageMatrix
										  : c.reflect ? std::vector<float>(transposed, transposed + 16)
													  : start.textureMatrix;
		EXPECT_EQ(state.textureMatrix, matrix);
		EXPECT_EQ(state.matrixMode, static_cast<GLenum>(GL_MODELVIEW));

		RB_FinishStageTexture(&ts, &surf);
		EXPECT_TRUE(state.texCoords == start.texCoords);
		for (int i = 0; i < 3; i++) {
			EXPECT_FALSE(state.gen[i]) << i;
			EXPECT_EQ(state.genMode[i], GL_OBJECT_LINEAR) << i;
		}
		// Finishing has to switch the normal array off; where its pointer is left is not compared.
		EXPECT_FALSE(state.normalArray);
		EXPECT_EQ(state.textureMatrix, start.textureMatrix);
		EXPECT_EQ(state.matrixMode, static_cast<GLenum>(GL_MODELVIEW));
		// The hook refers to this pass's local state, so it is dropped before that state goes out
		// of scope.
		qgl.onCall = nullptr;
	}
}

class NanCinematic : public zxCinematic {
public:
	// Starts at -1 so that never being asked cannot be mistaken for being asked for time 0.
	int asked = -1;
	cinData_t ImageForTime(int milliseconds) override {
		asked = milliseconds;
		return cinData_t();
	}
};

TEST_F(SurfaceDrawTest, ACinematicAtATimeThatIsNotANumberPlaysFromTheStart) {
	// Converting a NaN to an integer is undefined in C++, so it must be caught before a time in
	// milliseconds is made from it.
	view.renderView.shaderParms[11] = std::numeric_limits<float>::quiet_NaN();
	NanCinematic cin;
	textureStage_t ts = {};
	ts.cinematic = &cin;
	const float regs[1] = { 0 };
	RB_BindVariableStageImage(&ts, regs);
	EXPECT_EQ(cin.asked, 0);
}

// [SECTION] Texture matrices

class TextureMatrixTest : public SurfaceDrawTest {};

// Both builders reduce a far scroll to its fraction in floating point, and drop one that is
// infinite or not a number.
TEST_F(TextureMatrixTest, BothBuildersKeepTheFractionOfFarScrollsAndDropNonFiniteOnes) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct {
		// Scrolls up to and including 40 either way are kept whole, and beyond that only the
		// fraction remains, with its sign: 40 stays 40, 40.5 gives 0.5 and -41.25 gives -0.25.
		// Values such as 3e9 do not fit a 32-bit int, and floats that large have no fraction, so
		// they give 0.
		float scroll, expected;
	} cases[] = { { 41.25f, 0.25f }, { -41.25f, -0.25f }, { 40.0f, 40.0f }, { -40.0f, -40.0f }, { 40.5f, 0.5f },
				  { 12.75f, 12.75f }, { 3e9f, 0.0f },     { -3e9f, 0.0f },  { 1e30f, 0.0f },   { inf, 0.0f },
				  { -inf, 0.0f },     { nan, 0.0f } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.scroll);
		// s scales by 2 and shears by 0.5 and scrolls; t scales by 3 and scrolls the other way.
		const float regs[6] = { 2, 0.5f, c.scroll, 0, 3, -c.scroll };
		shaderStage_t stage = {};
		stage.texture.hasMatrix = true;
		const int m[2][3] = { { 0, 1, 2 }, { 3, 4, 5 } };
		memcpy(stage.texture.matrix, m, sizeof(m));

		float matrix[16];
		RB_GetShaderTextureMatrix(regs, &stage.texture, matrix);
		const float full[16] = { 2, 0, 0, 0, 0.5f, 3, 0, 0, 0, 0, 1, 0, c.expected, -c.expected, 0, 1 };
		for (int i = 0; i < 16; i++) {
			// The comparison is exact, yet a dropped scroll may come out as 0 or -0, because the
			// two compare equal.
			EXPECT_EQ(matrix[i], full[i]) << "element " << i;
		}

		zxImage *image = nullptr;
		zxVec4 rows[2];
		// No colour is wanted here, so null is passed for it.
		R_SetDrawInteraction(&stage, regs, &image, rows, nullptr);
		// The same numbers laid out by row: scale and shear in x and y, nothing in z, and the
		// scroll in w.
		EXPECT_EQ(rows[0], zxVec4(2, 0.5f, 0, c.expected));
		EXPECT_EQ(rows[1], zxVec4(0, 3, 0, -c.expected));
	}
}

TEST_F(TextureMatrixTest, AnInteractionStageGivesItsImageIdentityRowsAndAClampedColour) {
	const float regs[4] = { -1, 0.5f, 2, 1 };
	shaderStage_t stage = {};
	stage.texture.image = globalImages->whiteImage;
	for (int i = 0; i < 4; i++) {
		// Component i reads register i, so regs is the colour before clamping: -1 rises to 0, 2
		// falls to 1, and 0.5 and 1 pass through.
		stage.color.registers[i] = i;
	}
	zxImage *image = nullptr;
	// Filled with 9s so that the identity rows have to be written even though the stage has no
	// matrix.
	zxVec4 rows[2] = { zxVec4(9, 9, 9, 9), zxVec4(9, 9, 9, 9) };
	float color[4] = {};
	R_SetDrawInteraction(&stage, regs, &image, rows, color);
	EXPECT_EQ(image, globalImages->whiteImage);
	EXPECT_EQ(rows[0], zxVec4(1, 0, 0, 0));
	EXPECT_EQ(rows[1], zxVec4(0, 1, 0, 0));
	EXPECT_EQ(std::vector<float>(color, color + 4), (std::vector<float>{ 0, 0.5f, 1, 1 }));
}

} // namespace
