// View matrices, projection, frustum and the transform helpers against a Python reference
// of the formulas; box culling; and the order of rendering one view.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "renderer/Material.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/RendererTest.h"
#include "zxlib/math/Angles.h"

namespace {

// One row of input that goes two ways: Engine() feeds it to the renderer, and the test writes the
// same values to the script's input file. The angles are turned into matrices before they are
// written, so the script reads axis floats. x2 and y2 name the last pixel, 639 for a width of 640.
struct viewCase_t {
	float fovX, fovY;
	zxVec3 origin;
	zxAngles angles;
	short x1, y1, x2, y2;
	bool cram;
	float znear;
	bool jitter;
	zxAngles modelAngles;
	zxVec3 modelOrigin;
	zxVec3 point;
	zxPlane plane;
	float eyeZ;
};

// Rows are filled by position, so a new field needs the same place in the struct and in each row.
// The order of the jittered rows matters too: they draw from one running sequence, two draws a
// row, so swapping or inserting one shifts the draws of those after it.
const viewCase_t viewCases[] = {
	{ 90, 73.74f, zxVec3(0, 0, 0), zxAngles(0, 0, 0), 0, 0, 639, 479, false, 3, false, zxAngles(0, 0, 0),
	  zxVec3(0, 0, 0), zxVec3(100, 20, -5), zxPlane(1, 0, 0, -64), -10 },
	{ 75, 60, zxVec3(100, -50, 20), zxAngles(10, 30, 0), 0, 0, 319, 239, true, 3, false, zxAngles(0, 90, 0),
	  zxVec3(300, 10, 0), zxVec3(40, -8, 16), zxPlane(0, 0.6f, 0.8f, 12), -250 },
	{ 110, 90, zxVec3(-1000, 2000, 64), zxAngles(-20, 200, 15), 10, 20, 809, 619, false, 1.5f, true,
	  zxAngles(30, -45, 60), zxVec3(-900, 1900, 0), zxVec3(5, 6, 7), zxPlane(0.267f, 0.535f, 0.802f, -3), -1.6f },
	{ 110, 90, zxVec3(-1000, 2000, 64), zxAngles(-20, 200, 15), 0, 0, 1023, 767, false, 1.5f, true,
	  zxAngles(0, 0, 90), zxVec3(-990, 2010, 70), zxVec3(1, 2, 3), zxPlane(0, 0, 1, 0), -4000 },
	{ 40, 30, zxVec3(12.5f, 7.25f, -3), zxAngles(45, -120, 45), 100, 50, 499, 349, true, 8, false,
	  zxAngles(90, 0, 0), zxVec3(0, 0, 100), zxVec3(-30, 40, 50), zxPlane(-1, 0, 0, 200), -0.5f },
};

// The jitter generator lives for the whole process; this many draws were made before.
int jitterDrawsSoFar = 0;

class ViewSetupTest : public zxRendererTest {
protected:
	// Runs one row through the view setup and the transform helpers and returns the results as one
	// flat list of 92 floats. The order of the put calls is the format: it has to agree with names
	// and sizes in the test and with the output of the script.
	static std::vector<float> Engine(const viewCase_t &c) {
		viewDef_t view;
		// Only some fields are filled in below; the clear keeps the rest from holding whatever was
		// on the stack.
		memset(&view, 0, sizeof(view));
		view.renderView.fov_x = c.fovX;
		view.renderView.fov_y = c.fovY;
		view.renderView.vieworg = c.origin;
		view.renderView.viewaxis = c.angles.ToMat3();
		view.renderView.cramZNear = c.cram;
		view.viewport.x1 = c.x1;
		view.viewport.y1 = c.y1;
		view.viewport.x2 = c.x2;
		view.viewport.y2 = c.y2;
		r_znear.SetFloat(c.znear);
		r_jitter.SetBool(c.jitter);
		R_SetViewMatrix(&view);
		// Runs once per row. The test counts two jitter draws for each Engine() call on a jittered
		// row, so a second call here would put the generator ahead of that count.
		R_SetupProjection(&view);
		R_SetupViewFrustum(&view);

		std::vector<float> out;
		auto put = [&out](const float *v, int n) { out.insert(out.end(), v, v + n); };
		put(view.worldSpace.modelViewMatrix, 16);
		put(view.projectionMatrix, 16);
		for (const zxPlane &p : view.frustum) {
			put(p.ToFloatPtr(), 4);
		}
		float mm[16];
		R_AxisToModelMatrix(c.modelAngles.ToMat3(), c.modelOrigin, mm);
		zxVec3 v;
		// v is reused by the calls below, so each result has to be put into the list before the
		// next call overwrites it.
		R_LocalPointToGlobal(mm, c.point, v);
		put(v.ToFloatPtr(), 3);
		R_GlobalPointToLocal(mm, c.point, v);
		put(v.ToFloatPtr(), 3);
		R_LocalVectorToGlobal(mm, c.point, v);
		put(v.ToFloatPtr(), 3);
		R_GlobalVectorToLocal(mm, c.point, v);
		put(v.ToFloatPtr(), 3);
		zxPlane pl;
		R_GlobalPlaneToLocal(mm, c.plane, pl);
		put(pl.ToFloatPtr(), 4);
		R_LocalPlaneToGlobal(mm, c.plane, pl);
		put(pl.ToFloatPtr(), 4);
		zxVec4 p4;
		// With w = 1 the translation in mm takes part in the product.
		R_PointTimesMatrix(mm, zxVec4(c.point.x, c.point.y, c.point.z, 1), p4);
		put(p4.ToFloatPtr(), 4);
		// The planes serve here as plain holders of four floats, for x, y, z and w.
		zxPlane eye, clip;
		R_TransformModelToClip(c.point, mm, view.projectionMatrix, eye, clip);
		put(eye.ToFloatPtr(), 4);
		put(clip.ToFloatPtr(), 4);
		// Works on the clip coordinates of the call above, so it has to come after it.
		R_TransformClipToDevice(clip, &view, v);
		put(v.ToFloatPtr(), 3);
		float z;
		R_TransformEyeZToWin(c.eyeZ, view.projectionMatrix, z);
		out.push_back(z);
		// The table's eyeZ values are negative, which is in front of the eye. The negated value
		// tries a depth behind it, where w is negative: eyeZ -10 gives w = 10, and 10 gives w =
		// -10.
		R_TransformEyeZToWin(-c.eyeZ, view.projectionMatrix, z);
		out.push_back(z);
		// The next helper takes no view argument and finds the view through this global. It is
		// cleared straight after, because view is a local and the pointer would dangle once this
		// function returns.
		tr.viewDef = &view;
		R_GlobalToNormalizedDeviceCoordinates(c.point, v);
		tr.viewDef = nullptr;
		put(v.ToFloatPtr(), 3);
		return out;
	}
};

// Nine significant digits are enough to read a float back exactly, so the script starts from the
// same values as the engine. The space after each number lets several calls be chained on one
// line.
std::string Numbers(const float *v, int n) {
	std::ostringstream s;
	s.precision(9);
	for (int i = 0; i < n; i++) {
		s << v[i] << " ";
	}
	return s.str();
}

// Writes all rows to a file, has the Python script compute the expected numbers, then compares
// them with Engine() row by row. A failed ASSERT returns at once, so both temporary files stay
// behind in that case.
TEST_F(ViewSetupTest, MatchesThePythonReferenceOverATableOfViews) {
	Set(r_znear, "3");
	Set(r_jitter, "0");
	// The process id keeps test programs that run at the same time from sharing files.
	const std::string in = testing::TempDir() + "view_oracle_in_" + std::to_string(getpid());
	const std::string outName = testing::TempDir() + "view_oracle_out_" + std::to_string(getpid());
	{
		// The stream lives in its own block so that it is flushed and closed before the script
		// opens the file.
		std::ofstream f(in);
		// Tells the script how many jitter draws earlier runs in this process used up. The table
		// has two jittered rows, so a repeated run of the test starts at 4.
		f << "skip " << jitterDrawsSoFar << "\n";
		for (const viewCase_t &c : viewCases) {
			const zxMat3 axis = c.angles.ToMat3();
			const zxMat3 maxis = c.modelAngles.ToMat3();
			const float vp[4] = { float(c.x1), float(c.y1), float(c.x2), float(c.y2) };
			const float flags[3] = { c.cram ? 1.0f : 0.0f, c.znear, c.jitter ? 1.0f : 0.0f };
			// One line of 41 numbers per row, the switches written as 0 or 1. The script reads
			// them by position, so this order is a contract with it.
			f << Numbers(&c.fovX, 1) << Numbers(&c.fovY, 1) << Numbers(c.origin.ToFloatPtr(), 3)
			  << Numbers(axis.ToFloatPtr(), 9) << Numbers(vp, 4) << Numbers(flags, 3) << Numbers(maxis.ToFloatPtr(), 9)
			  << Numbers(c.modelOrigin.ToFloatPtr(), 3) << Numbers(c.point.ToFloatPtr(), 3)
			  << Numbers(c.plane.ToFloatPtr(), 4) << Numbers(&c.eyeZ, 1) << "\n";
		}
	}
	const std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/renderer/view_oracle.py " + in + " " +
							outName;
	ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
	std::ifstream f(outName);
	const char *names[] = { "view", "projection", "frustum", "local point", "global point", "local vector",
							"global vector", "global plane", "local plane", "point times matrix", "eye", "clip",
							"device", "eye z to window", "normalised device" };
	// Lengths of the groups in names, in the order Engine() puts them. The frustum's 20 are five
	// planes of four floats, and the 2 are the window depths for eyeZ and -eyeZ.
	const int sizes[] = { 16, 16, 20, 3, 3, 3, 3, 4, 4, 4, 4, 4, 3, 2, 3 };
	int caseIndex = 0;
	for (const viewCase_t &c : viewCases) {
		const std::vector<float> engine = Engine(c);
		if (c.jitter) {
			// Counted right after the engine has drawn and before the checks that can leave the
			// test, so the number is still right for a later run in the same process.
			jitterDrawsSoFar += 2;
		}
		std::string line;
		ASSERT_TRUE(std::getline(f, line)) << caseIndex;
		std::istringstream words(line);
		size_t at = 0;
		for (size_t group = 0; group < sizeof(sizes) / sizeof(sizes[0]); group++) {
			for (int k = 0; k < sizes[group]; k++, at++) {
				double want = 0.0;
				ASSERT_TRUE(words >> want);
				// Guards the index below should Engine() return fewer floats than sizes adds up
				// to.
				ASSERT_LT(at, engine.size());
				// The tolerance is relative for large values and absolute below 1: an expected
				// 1000 may be off by 0.2, an expected 0.5 by 0.0002.
				EXPECT_NEAR(engine[at], want, 2e-4 * std::max(1.0, std::fabs(want)))
					<< "case " << caseIndex << " " << names[group] << "[" << k << "]";
			}
		}
		caseIndex++;
	}
	unlink(in.c_str());
	unlink(outName.c_str());
}

TEST_F(ViewSetupTest, ProjectionConstantsAndTheFrustumVolume) {
	Set(r_znear, "3");
	Set(r_jitter, "0");
	for (bool cram : { false, true }) {
		viewDef_t view;
		memset(&view, 0, sizeof(view));
		view.renderView.fov_x = 100;
		view.renderView.fov_y = 80;
		view.renderView.viewaxis.Identity();
		view.renderView.cramZNear = cram;
		view.viewport.x2 = 639;
		view.viewport.y2 = 479;
		R_SetupProjection(&view);
		R_SetupViewFrustum(&view);
		// cramZNear is expected to bring the near plane to a quarter of r_znear: 3 becomes 0.75.
		const float n = cram ? 0.75f : 3.0f;
		// For a point at distance d these entries give clip z = 0.999d - 2n and w = d. With n = 3
		// and d = 1000 that is 993 / 1000 = 0.993; the ratio approaches 0.999 and never reaches 1,
		// so no distance is cut off by a far plane.
		EXPECT_EQ(view.projectionMatrix[10], -0.999f);
		EXPECT_EQ(view.projectionMatrix[14], -2.0f * n);
		EXPECT_EQ(view.projectionMatrix[15], 0.0f);
		EXPECT_EQ(view.projectionMatrix[8], 0.0f); // no jitter
		EXPECT_FLOAT_EQ(view.viewFrustum.GetNearDistance(), n);
		EXPECT_EQ(view.viewFrustum.GetFarDistance(), 262144.0f);
		// Half the width of the volume at its far distance: the 100 degree field of view halves to
		// 50, which gives about 312411 units.
		EXPECT_NEAR(view.viewFrustum.GetLeft(), 262144.0f * tanf(DEG2RAD(50.0f)), 1.0f);
	}
	// Starts at a value the function should not leave, so the 0 checked below proves that it was
	// written.
	float z = -1;
	const float p[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -0.999f, -1, 0, 0, -6, 0 };
	R_TransformEyeZToWin(0.0f, p, z); // w = 0: at the eye
	EXPECT_EQ(z, 0.0f);
}

struct cullCase_t {
	zxBounds local;
	int useCulling;
	bool culled;
	int boxIn, boxOut;
};

// The plane's distance is x - 100 in world space, and positive distances count as outside. With
// the model at x = 100, a box's local x is directly its distance from the plane.
TEST_F(ViewSetupTest, CullLocalBoxUnderEachCullingLevel) {
	// One plane facing +x at x = 100; the model sits at x = 100.
	const zxPlane plane(1, 0, 0, -100);
	float mm[16];
	R_AxisToModelMatrix(mat3_identity, zxVec3(100, 0, 0), mm);
	// Its centre is 150 from the plane and its radius about 52, so the whole sphere is outside.
	const zxBounds far(zxVec3(100, -10, -10), zxVec3(200, 10, 10));   // the sphere test culls it
	// The centre is 1.5 outside but the radius is about 71, so the sphere reaches across the
	// plane. The corners, at distances 1 and 2, are all outside.
	const zxBounds flat(zxVec3(1, -50, -50), zxVec3(2, 50, 50));      // only the corners show it out
	const zxBounds across(zxVec3(-50, -10, -10), zxVec3(50, 10, 10)); // partly inside
	// Level 0 culls nothing, level 1 tries the sphere, level 2 goes on to the corners. The
	// counters belong to the corner test, which is why the far box at level 2 leaves both at 0.
	const cullCase_t cases[] = {
		{ far, 0, false, 0, 0 },
		{ flat, 0, false, 0, 0 },
		{ across, 0, false, 0, 0 },
		{ far, 1, true, 0, 0 },
		{ flat, 1, false, 0, 0 },
		{ across, 1, false, 0, 0 },
		{ far, 2, true, 0, 0 },
		{ flat, 2, true, 0, 1 },
		{ across, 2, false, 1, 0 },
	};
	for (const cullCase_t &c : cases) {
		Set(r_useCulling, std::to_string(c.useCulling).c_str());
		memset(&tr.pc, 0, sizeof(tr.pc));
		EXPECT_EQ(R_CullLocalBox(c.local, mm, 1, &plane), c.culled) << c.useCulling << " " << c.local[0].x;
		EXPECT_EQ(tr.pc.c_box_cull_in, c.boxIn);
		EXPECT_EQ(tr.pc.c_box_cull_out, c.boxOut);
	}
}

// [SECTION] Rendering one view

class RenderViewTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/renderview.mtr"] = "rv/decal { sort decal { map _white } }\n"
											"rv/far { sort far { map _white } }\n"
											"rv/medium { sort medium { map _white } }\n"
											"rv/mirror { mirror { map _white } }\n";
		return files;
	}

	// The world goes first, since its entities still point at the models.
	void TearDown() override {
		tr.FreeRenderWorld(world);
		models.clear();
		zxRendererTest::TearDown();
	}

	void SetUp() override {
		zxRendererTest::SetUp();
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		// A queued draw command keeps a pointer to the view, so the view is placed in zeroed frame
		// memory and not on the test's stack. Nothing here frees it.
		view = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(viewDef_t)));
		view->renderView.width = 640;
		view->renderView.height = 480;
		view->renderView.fov_x = 90;
		view->renderView.fov_y = 73.74f;
		view->renderView.viewaxis.Identity();
		view->viewport.x2 = 639;
		view->viewport.y2 = 479;
		view->renderWorld = world;
		current = this;
	}

	// The draw views queued so far in this frame.
	static std::vector<viewDef_t *> QueuedViews() {
		// Walks the frame's linked command list. Each command begins with its id, followed by the
		// link, so any of them can be read as an emptyCommand_t to find the next.
		std::vector<viewDef_t *> views;
		for (const renderCommand_t *cmd = &frameData->cmdHead->commandId; cmd != nullptr;
			 cmd = reinterpret_cast<const emptyCommand_t *>(cmd)->next) {
			if (*cmd == RC_DRAW_VIEW) {
				views.push_back(reinterpret_cast<const drawSurfsCommand_t *>(cmd)->viewDef);
			}
		}
		return views;
	}

	zxRenderWorldLocal *world = nullptr;
	viewDef_t *view = nullptr;
	// The hook can only clear this, so it also stays true if no seam runs; the test has to check
	// the trace as well.
	bool viewSetBeforeSeams = true;
	// The hook is a plain function without a fixture argument and reaches the running test through
	// this pointer.
	static RenderViewTest *current;

	// Notes whether the view is set up by the time a seam of the pipeline runs.
	static void CheckViewAtSeam(const char *seam) {
		viewDef_t *v = tr.viewDef;
		// The view starts zeroed, so a -1 in the projection and a 1 in the world's model matrix
		// can only be there once setup has filled them in.
		if (v != current->view || v->projectionMatrix[11] != -1.0f || v->worldSpace.modelMatrix[0] != 1.0f) {
			current->viewSetBeforeSeams = false;
		}
	}

	// An entity in front of the view whose model is one triangle drawn with the material.
	const srfTriangles_t *AddTriangleEntity(const zxMaterial *material, float y) {
		models.emplace_back(new zxRenderModelStatic);
		zxRenderModelStatic *m = models.back().get();
		m->InitEmpty(("rv_triangle_" + std::to_string(models.size())).c_str());
		srfTriangles_t *tri = m->AllocSurfaceTriangles(3, 3);
		const zxVec3 corners[3] = { zxVec3(100, y, 0), zxVec3(100, y + 4, 0), zxVec3(100, y, 4) };
		for (int i = 0; i < 3; i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz = corners[i];
			tri->indexes[i] = i;
		}
		tri->numVerts = tri->numIndexes = 3;
		// Needs the vertices and their count in place, as the bounds are computed from them.
		R_BoundTriSurf(tri);
		m->AddSurface(modelSurface_t{ 0, material, tri });
		m->FinishSurfaces();
		renderEntity_t re = {};
		re.hModel = m;
		re.axis.Identity();
		re.shaderParms[0] = re.shaderParms[1] = re.shaderParms[2] = re.shaderParms[3] = 1.0f;
		world->AddEntityDef(&re);
		return m->Surface(0)->geometry;
	}
	std::vector<std::unique_ptr<zxRenderModelStatic>> models;
};
RenderViewTest *RenderViewTest::current = nullptr;

// A width of zero or less makes R_RenderView return before it counts the view, reaches a seam or
// queues a command.
TEST_F(RenderViewTest, AnEmptyViewIsIgnored) {
	for (int size : { 0, -1 }) {
		view->renderView.width = size;
		const int viewCount = tr.viewCount;
		R_RenderView(view);
		EXPECT_EQ(tr.viewCount, viewCount);
		EXPECT_TRUE(QueuedViews().empty());
		EXPECT_TRUE(renderSeamTrace.empty());
	}
}

TEST_F(RenderViewTest, RunsThePipelineInOrderSortsAndQueuesOneView) {
	world->InitFromMap("");
	renderSeamHook = CheckViewAtSeam;
	// Entities added in this order, with these material sorts.
	const char *materials[] = { "rv/medium", "rv/far", "rv/medium", "rv/decal", "rv/far", "rv/medium" };
	std::vector<const srfTriangles_t *> tris;
	for (int i = 0; i < 6; i++) {
		// The triangles start at y = -30, -20 and so on up to 20 and are 4 wide, so they lie apart
		// and well inside the 90 degree view at x = 100.
		tris.push_back(AddTriangleEntity(declManager->FindMaterial(materials[i]), -30.0f + 10.0f * static_cast<float>(i)));
	}
	// Only its address matters: R_RenderView has to put the previous view back when it is done.
	viewDef_t outer;
	tr.viewDef = &outer;
	// A leftover offset that the render has to reset; if it stayed, the sort keys below would be
	// off by about 5.
	tr.sortOffset = 5.0f;
	const int viewCount = tr.viewCount;
	R_RenderView(view);

	const std::vector<const char *> expected = { "R_GenerateSubViews" };
	ASSERT_EQ(renderSeamTrace.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_STREQ(renderSeamTrace[i], expected[i]);
	}
	EXPECT_TRUE(viewSetBeforeSeams);
	EXPECT_EQ(tr.viewCount, viewCount + 1);
	EXPECT_EQ(tr.viewDef, &outer);
	EXPECT_EQ(tr.pc.c_numViews, 1);
	ASSERT_EQ(QueuedViews().size(), 1u);
	EXPECT_EQ(QueuedViews()[0], view);

	// Sorted by material sort, then by the order the surfaces were added (the offset that
	// grows from 0 for each view): the sort keys ascend strictly.
	ASSERT_EQ(view->numDrawSurfs, 6);
	const float wantSorts[] = { SS_DECAL, SS_FAR, SS_FAR, SS_MEDIUM, SS_MEDIUM, SS_MEDIUM };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(view->drawSurfs[i]->material->GetSort(), wantSorts[i]) << i;
		EXPECT_NEAR(view->drawSurfs[i]->sort, wantSorts[i], 0.001f) << i;
		if (i > 0) {
			EXPECT_GT(view->drawSurfs[i]->sort, view->drawSurfs[i - 1]->sort) << i;
		}
	}
	// outer is a local, so the global must not keep pointing at it.
	tr.viewDef = nullptr;
}

TEST_F(RenderViewTest, SubviewOnlyKeepsTheViewOutOfTheChain) {
	world->InitFromMap("");
	AddTriangleEntity(declManager->FindMaterial("rv/mirror"), 0.0f);
	// SetUp leaves the scissor zeroed; here it covers the whole viewport.
	view->scissor = view->viewport;
	Set(r_subviewOnly, "1");
	R_RenderView(view);
	// Only the view through the mirror is queued.
	ASSERT_EQ(QueuedViews().size(), 1u);
	EXPECT_NE(QueuedViews()[0], view);
	EXPECT_EQ(tr.viewDef, nullptr);

	Set(r_subviewOnly, "0");
	R_RenderView(view);
	// The queue grows over the calls within a frame: one mirror view from the first call, then a
	// mirror view and the main view, which comes last.
	ASSERT_EQ(QueuedViews().size(), 3u);
	EXPECT_EQ(QueuedViews()[2], view);

	// Without subviews the setting changes nothing.
	Set(r_skipSubviews, "1");
	Set(r_subviewOnly, "1");
	R_RenderView(view);
	ASSERT_EQ(QueuedViews().size(), 4u);
	EXPECT_EQ(QueuedViews()[3], view);
}

TEST_F(RenderViewTest, FarDistanceSettingAndSurfaceReport) {
	Set(r_useFrustumFarDistance, "5000");
	Set(r_showSurfaces, "1");
	R_RenderView(view);
	EXPECT_FLOAT_EQ(view->viewFrustum.GetFarDistance(), 5000.0f);
	EXPECT_NEAR(view->viewFrustum.GetLeft(), 5000.0f * tanf(DEG2RAD(45.0f)), 0.05f);
	char line[64];
	// The text of %p depends on the platform, so the expected line is built with the same format
	// instead of being written out.
	snprintf(line, sizeof(line), "view:%p surfs:0\n", static_cast<void *>(view));
	EXPECT_NE(Printed().find(line), std::string::npos) << Printed();
}

} // namespace
