// A whole frame of the lit test rooms (tests/renderer/make_lit_rooms.py), run under
// tests/support/with-xvfb with LP_NUM_THREADS fixed, on a 320 x 240 window. The view stands in
// room A and looks through the door into room B, so both lights and their shadows are drawn.
//   BM_TestRoomFrame: the render world's RenderScene and the end of the frame (the front end,
//     then the back end's depth pass, shadow volumes and interactions, and the swap).
//   BM_BareGLFrame: the same frame replayed with plain GL calls: the triangles, shadow volumes
//     and interaction parameters of one engine frame copied out once, drawn from buffers made
//     once with the same ARB programs, stencil operations and blend states.
//   BM_TestRoomFrameCPU: BM_TestRoomFrame with r_skipRenderContext 1 (the back end drawing
//     without a current context where the platform releases it; this one does not yet), in
//     processor time against BM_BareGLFrameCPU, the bare frame in processor time.
// Every iteration ends with glFinish, so the driver's work is counted on both sides. The setup
// prints how many pixels of the bare frame differ from the engine's, to show the replay draws
// the same picture.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "framework/DeclManagerLocal.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "renderer/qgl.h"
#include "sys/GLimp.h"
#include "tests/support/TestGL.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/math/Angles.h"

namespace {

const int WIDTH = 320;
const int HEIGHT = 240;

// One draw: a copy of a vertex-cache buffer (the index of its GL copy), the indexes drawn and
// the space's model-view matrix.
struct bareDraw_t {
	int buffer = 0;
	std::vector<glIndex_t> indexes;
	float modelView[16];
};

struct bareShadow_t {
	bareDraw_t draw;
	zxVec4 localLightOrigin;
	bool external = false; // depth-pass operations instead of depth-fail
};

struct bareInteraction_t {
	bareDraw_t draw;
	drawInteraction_t din; // its image pointers stay valid; its surface is not read
};

struct bareLight_t {
	zxScreenRect scissor;
	bool shadowed = false;
	bool ambient = false;
	std::vector<bareShadow_t> globalShadows, localShadows;
	std::vector<bareInteraction_t> localInteractions, globalInteractions;
};

struct SceneBench {
	std::string root;
	zxRenderWorld *world = nullptr;
	renderView_t view = {};
	float projection[16];
	std::vector<GLuint> buffers;
	std::map<const vertCache_t *, int> bufferOf;
	std::vector<bareDraw_t> depth;
	std::vector<bareLight_t> lights;
	std::vector<bareInteraction_t> *collecting = nullptr;
	int stencilIncr = GL_INCR, stencilDecr = GL_DECR;

	SceneBench() {
		if (getenv("DISPLAY") == nullptr) {
			fprintf(stderr, "run under tests/support/with-xvfb\n");
			exit(1);
		}
		MakeBase();
		zxBench::StartFileSystem(root);
		declManagerLocal.Init();
		std::string error;
		if (!StartTestGL(WIDTH, HEIGHT, error)) {
			fprintf(stderr, "%s\n", error.c_str());
			exit(1);
		}
		cvarSystem->SetCVarString("image_useCompression", "0");
		tr.Init();
		R_InitFrameData();
		glConfig.isInitialized = true;
		vertexCache.Init();
		R_ARB2_Init();
		R_ReloadARBPrograms_f(zxCmdArgs());
		MakeScene();
		// Two frames first: the images load and the driver builds its code on first use.
		EngineFrame();
		EngineFrame();
		Capture();
		ComparePictures();
	}

	// The rooms' map, materials and images, the ARB programs and the default material.
	void MakeBase() {
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-sceneframebench-XXXXXX").string();
		root = mkdtemp(&tmpl[0]);
		const std::string base = root + "/base";
		std::filesystem::create_directories(base + "/materials");
		std::ofstream(base + "/default.cfg") << "// defaults\n";
		const std::string source = NORV_SOURCE_ROOT;
		std::filesystem::copy(source + "base/glprogs", base + "/glprogs", std::filesystem::copy_options::recursive);
		std::filesystem::copy(source + "base/materials/default.mtr", base + "/materials/default.mtr");
		const std::string writer = "python3 '" + source + "tests/renderer/make_lit_rooms.py' '" + base + "'";
		if (std::system(writer.c_str()) != 0) {
			fprintf(stderr, "%s failed\n", writer.c_str());
			exit(1);
		}
	}

	// The lights and the view of the lit-room picture tests.
	void MakeScene() {
		world = tr.AllocRenderWorld();
		if (!world->InitFromMap("maps/litrooms")) {
			fprintf(stderr, "maps/litrooms did not load\n");
			exit(1);
		}
		renderLight_t a = {};
		a.axis.Identity();
		a.origin.Set(128, 40, 64);
		a.pointLight = true;
		a.lightRadius.Set(130, 220, 66);
		a.shader = declManager->FindMaterial("lights/litA");
		renderLight_t b = {};
		b.axis.Identity();
		b.origin.Set(384, 128, 120);
		b.target.Set(0, 0, -125);
		b.right.Set(120, 0, 0);
		b.up.Set(0, 120, 0);
		b.end = b.target;
		b.shader = declManager->FindMaterial("lights/litB");
		for (renderLight_t *l : { &a, &b }) {
			for (int i = 0; i < 4; i++) {
				l->shaderParms[i] = 1.0f;
			}
			world->AddLightDef(l);
		}
		view.width = 640;
		view.height = 480;
		view.vieworg.Set(10, 128, 110);
		view.viewaxis = zxAngles(0, 0, 0).ToMat3();
		view.fov_x = 90.0f;
		view.fov_y = 2.0f * RAD2DEG(atanf(tanf(DEG2RAD(45.0f)) * HEIGHT / WIDTH));
	}

	void EngineFrame() {
		tr.BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
		world->RenderScene(&view);
		tr.EndFrame(nullptr, nullptr);
		qglFinish();
	}

	// [SECTION] Copying the last engine frame out

	// The GL copy of a vertex-cache buffer's bytes, made once per buffer.
	int CopyBuffer(vertCache_t *cache) {
		auto found = bufferOf.find(cache);
		if (found != bufferOf.end()) {
			return found->second;
		}
		const intptr_t offset = reinterpret_cast<intptr_t>(vertexCache.Position(cache));
		std::vector<char> bytes(static_cast<size_t>(cache->size));
		qglGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, offset, cache->size, bytes.data());
		GLuint copy = 0;
		qglGenBuffersARB(1, &copy);
		qglBindBufferARB(GL_ARRAY_BUFFER_ARB, copy);
		qglBufferDataARB(GL_ARRAY_BUFFER_ARB, cache->size, bytes.data(), GL_STATIC_DRAW_ARB);
		buffers.push_back(copy);
		bufferOf[cache] = static_cast<int>(buffers.size()) - 1;
		return bufferOf[cache];
	}

	bareDraw_t Draw(const drawSurf_t *surf, vertCache_t *cache, int numIndexes) {
		bareDraw_t d;
		d.buffer = CopyBuffer(cache);
		d.indexes.assign(surf->geo->indexes, surf->geo->indexes + numIndexes);
		memcpy(d.modelView, surf->space->modelViewMatrix, sizeof(d.modelView));
		return d;
	}

	static SceneBench *capturing;

	static void CollectInteraction(const drawInteraction_t *din) {
		bareInteraction_t in;
		in.draw = capturing->Draw(din->surf, din->surf->geo->ambientCache, din->surf->geo->numIndexes);
		in.din = *din;
		capturing->collecting->push_back(in);
	}

	void CollectInteractions(const drawSurf_t *chain, std::vector<bareInteraction_t> &out) {
		capturing = this;
		collecting = &out;
		for (const drawSurf_t *surf = chain; surf != nullptr; surf = surf->nextOnLight) {
			if (surf->geo != nullptr && surf->geo->ambientCache != nullptr) {
				RB_CreateSingleDrawInteractions(surf, CollectInteraction);
			}
		}
	}

	// The index range the back end draws of a volume, as it chooses it with r_useExternalShadows 1.
	void CollectShadows(const viewLight_t *vLight, const drawSurf_t *chain, std::vector<bareShadow_t> &out) {
		for (const drawSurf_t *surf = chain; surf != nullptr; surf = surf->nextOnLight) {
			const srfTriangles_t *tri = surf->geo;
			if (tri->shadowCache == nullptr) {
				continue;
			}
			int numIndexes = tri->numIndexes;
			bool external = false;
			if (!(surf->dsFlags & DSF_VIEW_INSIDE_SHADOW)) {
				numIndexes = tri->numShadowIndexesNoCaps;
				external = true;
			} else if (!vLight->viewInsideLight && !(tri->shadowCapPlaneBits & SHADOW_CAP_INFINITE)) {
				external = true;
				numIndexes = (tri->shadowCapPlaneBits & vLight->viewSeesShadowPlaneBits) ? tri->numShadowIndexesNoFrontCaps
																						 : tri->numShadowIndexesNoCaps;
			}
			bareShadow_t s;
			s.draw = Draw(surf, tri->shadowCache, numIndexes);
			zxVec3 local;
			R_GlobalPointToLocal(surf->space->modelMatrix, vLight->globalLightOrigin, local);
			s.localLightOrigin.Set(local.x, local.y, local.z, 0.0f);
			s.external = external;
			out.push_back(s);
		}
	}

	// The view of the last frame still stands in its frame memory until the next frame starts.
	void Capture() {
		const viewDef_t *last = tr.primaryView;
		backEnd.viewDef = const_cast<viewDef_t *>(last);
		memcpy(projection, last->projectionMatrix, sizeof(projection));
		stencilIncr = tr.stencilIncr;
		stencilDecr = tr.stencilDecr;
		for (int i = 0; i < last->numDrawSurfs; i++) {
			const drawSurf_t *surf = last->drawSurfs[i];
			if (surf->geo->ambientCache != nullptr && surf->material->Coverage() == MC_OPAQUE) {
				depth.push_back(Draw(surf, surf->geo->ambientCache, surf->geo->numIndexes));
			}
		}
		for (viewLight_t *vLight = last->viewLights; vLight != nullptr; vLight = vLight->next) {
			if (vLight->lightShader->IsFogLight() || vLight->lightShader->IsBlendLight()) {
				continue;
			}
			backEnd.vLight = vLight;
			bareLight_t l;
			l.scissor = vLight->scissorRect;
			l.shadowed = vLight->globalShadows != nullptr || vLight->localShadows != nullptr;
			l.ambient = vLight->lightShader->IsAmbientLight();
			CollectShadows(vLight, vLight->globalShadows, l.globalShadows);
			CollectShadows(vLight, vLight->localShadows, l.localShadows);
			CollectInteractions(vLight->localInteractions, l.localInteractions);
			CollectInteractions(vLight->globalInteractions, l.globalInteractions);
			lights.push_back(l);
		}
		RB_SetDefaultGLState();
	}

	// [SECTION] The bare frame

	void BindArrays(const bareDraw_t &d, int stride) {
		qglMatrixMode(GL_MODELVIEW);
		qglLoadMatrixf(d.modelView);
		qglBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[static_cast<size_t>(d.buffer)]);
		qglVertexPointer(stride == sizeof(zxDrawVert) ? 3 : 4, GL_FLOAT, stride, nullptr);
	}

	static void DrawIndexes(const bareDraw_t &d) {
		qglDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexes.size()), GL_UNSIGNED_INT, d.indexes.data());
	}

	void BareDepth() {
		qglDisable(GL_BLEND);
		qglDepthFunc(GL_LEQUAL);
		qglDepthMask(GL_TRUE);
		qglColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		qglStencilFunc(GL_ALWAYS, 1, 255);
		qglColor4f(0, 0, 0, 1);
		for (const bareDraw_t &d : depth) {
			BindArrays(d, sizeof(zxDrawVert));
			DrawIndexes(d);
		}
	}

	void BareShadows(const std::vector<bareShadow_t> &shadows) {
		if (shadows.empty()) {
			return;
		}
		qglEnable(GL_VERTEX_PROGRAM_ARB);
		qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, VPROG_STENCIL_SHADOW);
		qglColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
		qglDepthMask(GL_FALSE);
		qglDepthFunc(GL_LEQUAL);
		qglDisable(GL_BLEND);
		qglDisable(GL_CULL_FACE);
		qglStencilFunc(GL_ALWAYS, 1, 255);
		const GLenum incr = static_cast<GLenum>(stencilIncr), decr = static_cast<GLenum>(stencilDecr);
		for (const bareShadow_t &s : shadows) {
			qglProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_ORIGIN, s.localLightOrigin.ToFloatPtr());
			BindArrays(s.draw, sizeof(shadowCache_t));
			if (!s.external) {
				qglStencilOpSeparate(GL_BACK, GL_KEEP, decr, GL_KEEP);
				qglStencilOpSeparate(GL_FRONT, GL_KEEP, incr, GL_KEEP);
			} else {
				qglStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, incr);
				qglStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, decr);
			}
			DrawIndexes(s.draw);
		}
		qglEnable(GL_CULL_FACE);
		qglStencilFunc(GL_GEQUAL, 128, 255);
		qglStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
	}

	static void BindImage(int unit, const zxImage *image) {
		qglActiveTextureARB(GL_TEXTURE0_ARB + unit);
		const GLuint texnum = image != nullptr ? image->texnum : 0;
		qglBindTexture(image != nullptr && image->type == TT_CUBIC ? GL_TEXTURE_CUBE_MAP_EXT : GL_TEXTURE_2D, texnum);
	}

	// A vertex's field in the bound buffer.
	static const void *Offset(intptr_t bytes) { return reinterpret_cast<const void *>(bytes); }

	static void Env(GLenum target, int index, const zxVec4 &v) { qglProgramEnvParameter4fvARB(target, index, v.ToFloatPtr()); }

	void BareInteractions(const bareLight_t &l, const std::vector<bareInteraction_t> &interactions) {
		if (interactions.empty()) {
			return;
		}
		qglEnable(GL_BLEND);
		qglBlendFunc(GL_ONE, GL_ONE);
		qglDepthMask(GL_FALSE);
		qglDepthFunc(GL_EQUAL);
		qglColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		qglBindProgramARB(GL_VERTEX_PROGRAM_ARB, VPROG_INTERACTION);
		qglBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, FPROG_INTERACTION);
		qglEnable(GL_VERTEX_PROGRAM_ARB);
		qglEnable(GL_FRAGMENT_PROGRAM_ARB);
		for (int i = 8; i <= 11; i++) {
			qglEnableVertexAttribArrayARB(static_cast<GLuint>(i));
		}
		qglEnableClientState(GL_COLOR_ARRAY);
		BindImage(0, l.ambient ? globalImages->ambientNormalMap : globalImages->normalCubeMapImage);
		BindImage(6, globalImages->specularTableImage);
		const float b = r_brightness.GetFloat();
		const zxVec4 gamma(b, b, b, 1.0f / r_gamma.GetFloat());
		for (const bareInteraction_t &in : interactions) {
			const drawInteraction_t &d = in.din;
			BindArrays(in.draw, sizeof(zxDrawVert));
			qglColorPointer(4, GL_UNSIGNED_BYTE, sizeof(zxDrawVert), Offset(56));
			qglVertexAttribPointerARB(11, 3, GL_FLOAT, false, sizeof(zxDrawVert), Offset(20));
			qglVertexAttribPointerARB(10, 3, GL_FLOAT, false, sizeof(zxDrawVert), Offset(44));
			qglVertexAttribPointerARB(9, 3, GL_FLOAT, false, sizeof(zxDrawVert), Offset(32));
			qglVertexAttribPointerARB(8, 2, GL_FLOAT, false, sizeof(zxDrawVert), Offset(12));
			const zxVec4 vertexRows[12] = { d.localLightOrigin, d.localViewOrigin, d.lightProjection[0], d.lightProjection[1],
											d.lightProjection[2], d.lightProjection[3], d.bumpMatrix[0], d.bumpMatrix[1],
											d.diffuseMatrix[0], d.diffuseMatrix[1], d.specularMatrix[0], d.specularMatrix[1] };
			for (int i = 0; i < 12; i++) {
				Env(GL_VERTEX_PROGRAM_ARB, PP_LIGHT_ORIGIN + i, vertexRows[i]);
			}
			const zxVec4 modulate = d.vertexColor == SVC_MODULATE           ? zxVec4(1, 0, 0, 0)
									: d.vertexColor == SVC_INVERSE_MODULATE ? zxVec4(-1, 1, 0, 0)
																			: zxVec4(0, 1, 0, 0);
			Env(GL_VERTEX_PROGRAM_ARB, PP_COLOR_MODULATE, modulate);
			Env(GL_VERTEX_PROGRAM_ARB, PP_COLOR_ADD, zxVec4(0, 0, 0, 0));
			Env(GL_FRAGMENT_PROGRAM_ARB, 0, d.diffuseColor);
			Env(GL_FRAGMENT_PROGRAM_ARB, 1, d.specularColor);
			if (r_gammaInShader.GetBool()) {
				Env(GL_FRAGMENT_PROGRAM_ARB, PP_GAMMA_BRIGHTNESS, gamma);
			}
			const zxImage *const images[5] = { d.bumpImage, d.lightFalloffImage, d.lightImage, d.diffuseImage,
											   d.specularImage };
			for (int i = 0; i < 5; i++) {
				BindImage(i + 1, images[i]);
			}
			DrawIndexes(in.draw);
		}
		for (int i = 8; i <= 11; i++) {
			qglDisableVertexAttribArrayARB(static_cast<GLuint>(i));
		}
		qglDisableClientState(GL_COLOR_ARRAY);
		qglDisable(GL_VERTEX_PROGRAM_ARB);
		qglDisable(GL_FRAGMENT_PROGRAM_ARB);
		qglActiveTextureARB(GL_TEXTURE0_ARB);
	}

	void BareFrame(bool swap = true) {
		qglViewport(0, 0, WIDTH, HEIGHT);
		qglScissor(0, 0, WIDTH, HEIGHT);
		qglEnable(GL_SCISSOR_TEST);
		qglMatrixMode(GL_PROJECTION);
		qglLoadMatrixf(projection);
		qglDepthMask(GL_TRUE);
		qglStencilMask(0xff);
		qglClearStencil(128);
		qglClearColor(0, 0, 0, 1);
		qglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
		qglEnable(GL_DEPTH_TEST);
		qglEnable(GL_STENCIL_TEST);
		qglEnable(GL_CULL_FACE);
		qglCullFace(GL_FRONT);
		qglDisable(GL_TEXTURE_2D);
		qglDisableClientState(GL_TEXTURE_COORD_ARRAY);
		qglEnableClientState(GL_VERTEX_ARRAY);
		BareDepth();
		for (const bareLight_t &l : lights) {
			qglScissor(l.scissor.x1, l.scissor.y1, l.scissor.x2 + 1 - l.scissor.x1, l.scissor.y2 + 1 - l.scissor.y1);
			if (l.shadowed) {
				qglClear(GL_STENCIL_BUFFER_BIT);
			} else {
				qglStencilFunc(GL_ALWAYS, 128, 255);
			}
			BareShadows(l.globalShadows);
			BareInteractions(l, l.localInteractions);
			BareShadows(l.localShadows);
			BareInteractions(l, l.globalInteractions);
		}
		qglStencilFunc(GL_ALWAYS, 128, 255);
		qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
		if (swap) {
			GLimp_SwapBuffers();
		}
		qglFinish();
	}

	static std::vector<unsigned char> ReadPixels() {
		std::vector<unsigned char> rgb(static_cast<size_t>(WIDTH * HEIGHT * 3));
		qglPixelStorei(GL_PACK_ALIGNMENT, 1);
		qglReadBuffer(GL_BACK);
		qglReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
		return rgb;
	}

	// Each frame's picture, read before its swap, pixel by pixel.
	void ComparePictures() {
		tr.BeginFrame(glConfig.vidWidth, glConfig.vidHeight);
		world->RenderScene(&view);
		R_IssueRenderCommands();
		const std::vector<unsigned char> engine = ReadPixels();
		tr.EndFrame(nullptr, nullptr);
		BareFrame(false);
		const std::vector<unsigned char> bare = ReadPixels();
		RB_SetDefaultGLState();
		int differ = 0, lit = 0;
		for (size_t p = 0; p < engine.size(); p += 3) {
			bool d = false, l = false;
			for (size_t c = 0; c < 3; c++) {
				d = d || abs(engine[p + c] - bare[p + c]) > 4;
				l = l || engine[p + c] > 4;
			}
			differ += d ? 1 : 0;
			lit += l ? 1 : 0;
		}
		int interactions = 0, shadows = 0;
		for (const bareLight_t &l : lights) {
			interactions += static_cast<int>(l.localInteractions.size() + l.globalInteractions.size());
			shadows += static_cast<int>(l.globalShadows.size() + l.localShadows.size());
		}
		printf("scene: %zu lights, %zu depth surfaces, %i interactions, %i shadow volumes; %i of %i pixels lit, "
			   "%i differ from the bare frame by more than 4 levels\n",
			   lights.size(), depth.size(), interactions, shadows, lit, WIDTH * HEIGHT, differ);
	}
};

SceneBench *SceneBench::capturing = nullptr;

// Made on first use; the renderer, whose triangle memory the core library holds, is stopped
// before the library shuts down.
SceneBench &TheScene() {
	static SceneBench *bench = [] {
		SceneBench *made = new SceneBench;
		zxBench::AtShutdown([made] {
			// The render system frees the frame's deferred surfaces before the vertex cache.
			tr.FreeRenderWorld(made->world);
			tr.Shutdown();
			declManagerLocal.Shutdown();
			std::error_code ec;
			std::filesystem::remove_all(made->root, ec);
		});
		return made;
	}();
	return *bench;
}

void BM_TestRoomFrame(benchmark::State &state) {
	SceneBench &b = TheScene();
	for (auto _ : state) {
		b.EngineFrame();
	}
}

void BM_TestRoomFrameCPU(benchmark::State &state) {
	SceneBench &b = TheScene();
	r_skipRenderContext.SetBool(true);
	b.EngineFrame();
	for (auto _ : state) {
		b.EngineFrame();
	}
	r_skipRenderContext.SetBool(false);
}

void BM_BareGLFrame(benchmark::State &state) {
	SceneBench &b = TheScene();
	b.BareFrame();
	for (auto _ : state) {
		b.BareFrame();
	}
	RB_SetDefaultGLState();
}

void BM_BareGLFrameCPU(benchmark::State &state) { BM_BareGLFrame(state); }

} // namespace

// The whole frames in wall time: the swap waits on the X server, whose work the process's
// processor time leaves out. The CPU shares in the process's processor time, the driver's
// threads included.
BENCHMARK(BM_TestRoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestRoomFrameCPU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGLFrameCPU)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_TestRoomFrame, BM_BareGLFrame);
NORV_BENCH_RATIO(BM_TestRoomFrameCPU, BM_BareGLFrameCPU);
